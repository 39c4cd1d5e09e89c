#pragma once
// What keeps a recorded message from being lost: the journal that copies
// the take to disk while it is recorded, the offer of a take left by a run
// that did not end cleanly, the question before a window closes over an
// unsaved take, and the warning when the microphone gives no sound.
//
// The main window tells it what happens to the take; it answers with the
// texts to show and the decisions, and asks the user through UserDialogs.

#include "sound/TakeJournal.h"

#include <QString>

class QWidget;
class RecordingDevice;

// Watches the level of the first seconds of a recording: when it stays at
// or below 1 % for all of the first 3 seconds, the microphone gives no
// sound (muted, switched off, the wrong input).
class SilenceWatch {
public:
    static constexpr int kQuietPercent = 1;
    static constexpr int kWatchedMs = 3000;

    // A recording starts: the watch begins anew.
    void start();
    // The recording ended before the watch did.
    void stop();
    // One level reading covering bufferMs of sound. True exactly once per
    // recording: at the reading that completes 3 quiet seconds.
    bool level(int percent, int bufferMs);

private:
    bool watching_ = false;
    int quietMs_ = 0;
};

class TakeKeeper {
public:
    // The journal feeds on the device's recording from now on.
    TakeKeeper(RecordingDevice& device, QWidget* parent, const QString& journalFolder = QString());
    ~TakeKeeper();

    // The take changes.
    void recordingStarts();
    void recordingStops();
    // Saved: the take is safe elsewhere and its journal goes.
    void takeSaved();
    // Handed to the mail client: the take counts as sent, but its journal
    // stays until a new take starts, since the client may still fail to
    // send it after it took it.
    void takeSent();
    // The client that took the sent take failed with it after all: while
    // that take is still here (its journal kept), it is unsent again.
    void sendFailed();
    // A new take (or the old one discarded): the journal goes.
    void takeEnded();

    // Whether the take holds audio that was neither saved nor sent since it
    // was recorded (or brought back).
    bool isUnsaved() const;

    // Before the take is dropped (New, Delete): true when it may go. With an
    // unsaved take the user is asked; Discard ends the take, Cancel keeps it.
    bool mayDiscard();
    // Closing the window: as mayDiscard; a take that was sent ends with it.
    bool mayClose();

    // Once the main window is on screen: offers the takes left by runs that
    // did not end cleanly, one after the other. True when one was restored
    // into the device (it is then the current, unsaved take).
    bool offerRecovery();

    // A level reading during a recording: the warning to show when the
    // microphone has given no sound for the first seconds, else empty.
    QString levelReading(int percent, int bufferMs);
    // What the status strip must say beside the state of the take: that the
    // take is not protected when its journal cannot be written; else empty.
    QString protectionNotice() const;

    TakeJournal& journal() { return journal_; }

    // The texts, through the message lookup.
    static QString recoveryQuestion(qint64 lengthMs, const QDateTime& when);
    static QString closeQuestion();
    static QString notProtectedText();
    static QString silentMicrophoneText(const QString& microphone);

private:
    RecordingDevice& device_;
    QWidget* parent_;
    TakeJournal journal_;
    SilenceWatch silence_;
    bool unsaved_ = false;
    bool sent_ = false; // handed to a client, and no new take since
};
