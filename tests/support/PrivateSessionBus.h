#pragma once
// A private D-Bus session bus for one test: DBUS_SESSION_BUS_ADDRESS points
// at it while the object lives, and the daemon ends with it. Qt connects to
// the session bus once per process, so a test binary makes one such bus
// before its first use of the bus.

#include "support/ScopedEnvironment.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--nopidfile"),
                      QStringLiteral("--address=unix:path=") + dir_.path() + QStringLiteral("/bus"),
                      QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
            return;
        const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() < 2)
            return;
        pid_ = lines[1].trimmed().toInt();
        address_ = lines[0].trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
    ~PrivateSessionBus() {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool running() const { return pid_ > 0; }
    const QString& address() const { return address_; }

private:
    ScopedEnvironment environment_{"DBUS_SESSION_BUS_ADDRESS"};
    QTemporaryDir dir_;
    qint64 pid_ = 0;
    QString address_;
};

// A stand-in for the desktop's file manager on the session bus: it owns
// org.freedesktop.FileManager1 and writes each file address that ShowItems
// is asked to show, one a line, to its record file.
class FileManagerStandIn {
public:
    explicit FileManagerStandIn(const QString& recordFile) {
        // The system's Python, which has the D-Bus bindings of the packages.
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QString::fromUtf8(kService), recordFile});
        process_.waitForReadyRead(30000); // Python and its bindings start slowly on a busy machine
        ready_ = process_.readAllStandardOutput().contains("ready");
    }
    ~FileManagerStandIn() { stop(); }
    FileManagerStandIn(const FileManagerStandIn&) = delete;
    FileManagerStandIn& operator=(const FileManagerStandIn&) = delete;

    bool ready() const { return ready_; }
    // Leaves the bus, as a file manager that quits.
    void stop() {
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    static constexpr const char* kService = R"(
import sys
import dbus, dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
DBusGMainLoop(set_as_default=True)
record = sys.argv[1]
class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        with open(record, "a") as out:
            for uri in uris:
                out.write(uri + "\n")
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.FileManager1", bus)
FileManager(bus, "/org/freedesktop/FileManager1")
print("ready", flush=True)
GLib.MainLoop().run()
)";
    QProcess process_;
    bool ready_ = false;
};
