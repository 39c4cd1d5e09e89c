#pragma once
// The parts of the machine and the desktop session that decide a first
// run's language: the machine-wide settings store (found through
// XDG_CONFIG_DIRS) and the locale variables. Set for one test, restored
// afterwards.

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

class DesktopSession {
public:
    DesktopSession() {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            qunsetenv(name);
        // The machine-wide store is looked for in the second folder, after
        // one that has none.
        qputenv("XDG_CONFIG_DIRS",
                (dir_.path() + QStringLiteral("/empty:") + dir_.path() + QStringLiteral("/xdg")).toUtf8());
    }

    // Sets a locale variable; nothing unsets it.
    static void set(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    // Writes the machine-wide store with these lines under [SOFTWARE\Parlora].
    bool writeMachineStore(const QByteArray& lines) const {
        QDir().mkpath(dir_.path() + QStringLiteral("/xdg/parlora"));
        QFile file(dir_.path() + QStringLiteral("/xdg/parlora/registry.ini"));
        const QByteArray content = "[SOFTWARE\\Parlora]\n" + lines;
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

private:
    ScopedEnvironment environment_{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "XDG_CONFIG_DIRS"};
    QTemporaryDir dir_;
};
