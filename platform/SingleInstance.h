#pragma once
// One running program per user and program folder. Two programs on one
// folder would share its settings file and temporary recordings, so the
// first start takes a lock in the user's runtime folder and listens on a
// local socket beside it; a later start on the same folder hands the running
// program its activation request (with the desktop's activation token, so
// that the window may come to the front) and ends.
//
// The lock and the socket are named after a hash of the folder's canonical
// path: one folder reached through two paths is still one folder. The lock
// file records the owner's process id, so the lock of a program that was
// killed is taken over at the next start; the socket is always made anew
// under its full path, so one left behind by a killed program is no
// obstacle either.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Owner,      // this program runs the folder and listens for later starts
        HandedOver, // another program runs it and has taken the request
        NoAnswer,   // another program holds the folder but did not take the request
        Failed,     // the lock or the socket could not be made
    };

    // programFolder: the folder the program works in; runtimeFolder: where
    // the lock and the socket go, the user's runtime folder when empty.
    explicit SingleInstance(const QString& programFolder, const QString& runtimeFolder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder for this program or hands the activation request
    // (the token, possibly empty) to the program that has it. Waits up to
    // answerWaitMs for an owner that is starting or busy.
    Claim claim(const QString& activationToken, int answerWaitMs = 5000);

    // What went wrong, for a claim that failed.
    QString errorText() const { return error_; }

    QString lockPath() const { return lockPath_; }
    QString serverPath() const { return serverPath_; }

    // The desktop's activation token of this start: XDG_ACTIVATION_TOKEN
    // (Wayland) or DESKTOP_STARTUP_ID (X11 startup notification); empty
    // when the desktop gave none.
    static QString activationTokenFromEnvironment();

    // The user's runtime folder ($XDG_RUNTIME_DIR, or Qt's private fallback).
    static QString userRuntimeFolder();

signals:
    // A later start asked for the program's window, with its token.
    void activationRequested(const QString& token);

private:
    bool listen();
    bool handOver(const QString& token, int waitMs);
    void serve(QLocalSocket* socket);

    QString lockPath_;
    QString serverPath_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
