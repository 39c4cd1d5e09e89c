#pragma once
// Keeps a copy of the take on disk while it is recorded, so that a crash, a
// killed process, a logout or a power cut does not lose the message. The
// copy (the journal, a TakeJournalFile) lives in the user's state folder
// ($XDG_STATE_HOME/parlora/) and follows the take: recording more appends to
// it; a new take, a successful save or send, or a discarded take end it
// (the file goes). A journal left by a run that did not end so is found at
// the next start and offered back to the user.
//
// Two programs running at once never share or take each other's journal:
// each journal is locked (flock) by the program writing or offering it, and
// the lock goes with the process, however it ends. Looking for leftovers
// and making a new journal happen under one lock of the folder, so no
// program finds another's journal in the moment between its creation and
// its lock.
//
// The samples reach the file through a write-behind thread stage: append
// stores what fits in the stage's FIFO (ten seconds of audio by default: a
// busy or sleeping disk can take seconds to sync) and never waits for the
// disk. When the journal cannot be written (a full disk, a
// read-only folder), or the disk is so slow that the FIFO overflowed (the
// journal then lacks audio), the recording goes on in memory;
// isProtected() then says no and problemText() why.

#include "AudioWave.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class TakeJournalFile;
class TDSThreadStream;

class TakeJournal {
public:
    // A journal of an earlier run, locked by this program until it is
    // restored or discarded (or this object goes).
    struct Leftover {
        QString path;
        PcmFormat format;
        QByteArray samples;
        QDateTime lastWritten;
        qint64 lengthMs() const { return format.bytesToMs(samples.size()); }

        std::shared_ptr<int> lock; // the locked descriptor
    };

    static constexpr qint64 kDefaultStageMs = 10000;

    // Journals live in folder ("" for $XDG_STATE_HOME/parlora/); the stage
    // holds stageMs of audio.
    explicit TakeJournal(const QString& folder = QString(), qint64 stageMs = kDefaultStageMs);
    ~TakeJournal();
    TakeJournal(const TakeJournal&) = delete;
    TakeJournal& operator=(const TakeJournal&) = delete;

    static QString defaultFolder();
    QString folder() const { return folder_; }

    // Recording is about to go on with head, the take's samples before the
    // recording position. The running journal goes on when it holds just
    // these; otherwise a new one is made holding them.
    void prepare(const PcmFormat& format, const QByteArray& head);
    // Captured samples, handed over without waiting for the disk.
    void append(const QByteArray& samples);
    // Recording stopped: what was appended, then rest (what followed the
    // recording position in the take), reaches the disk with its sizes.
    // This waits for the disk. Once the journal holds the whole take, the
    // journals it replaced go.
    void settle(const QByteArray& rest = QByteArray());
    // The take ended or was saved: the journal goes, with every journal it
    // replaced.
    void end();

    bool isActive() const { return file_ != nullptr; }
    // False once the running journal could not be written.
    bool isProtected() const;
    QString problemText() const;
    QString path() const;

    // Journals of runs that ended without saving, oldest first, claimed by
    // this program. Empty ones are removed on the way.
    QList<Leftover> claimLeftovers();
    // The leftover becomes the take's journal: a new journal holding its
    // samples, then the old file goes.
    void restore(const Leftover& leftover);
    // The leftover's file goes.
    void discard(const Leftover& leftover);

private:
    // A journal that a newer one replaces, kept (and locked) until the newer
    // one is known to hold the whole take: until then it is the better copy.
    struct Replaced {
        QString path;
        std::shared_ptr<int> lock;
    };

    void start(const PcmFormat& format, const QByteArray& head);
    void startStage();
    void stopStage();
    void closeFile();
    void removeReplaced();

    QString folder_;
    qint64 stageMs_;
    PcmFormat format_;
    std::unique_ptr<TakeJournalFile> file_;
    std::unique_ptr<TDSThreadStream> stage_; // in front of file_ while recording
    std::shared_ptr<int> lock_;
    QList<Replaced> replaced_;
    qint64 fedBytes_ = 0;
    QString problem_;
};
