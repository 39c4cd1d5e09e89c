/*
 * Tracks what happens to the current take and decides what the user must be asked or told.
 * SilenceWatch adds up quiet milliseconds from the start of each recording and fires once.
 * TakeKeeper pairs it with a TakeJournal, which it hands to the RecordingDevice for its whole
 * lifetime, and with two flags, unsaved_ and sent_, that the take events set. mayDiscard, mayClose
 * and offerRecovery ask through UserDialogs, then end, discard or restore the journal to match the
 * answer.
 */
#include "app/TakeKeeper.h"

#include "i18n/IniLang.h"
#include "platform/widgets/UserDialogs.h"
#include "sound/RecordingDevice.h"
#include "sound/pulse/AudioServer.h"

#include <QLocale>

// --- SilenceWatch -------------------------------------------------------------

void SilenceWatch::start() {
    watching_ = true;
    quietMs_ = 0;
}

void SilenceWatch::stop() { watching_ = false; }

// Quiet readings count only while watching. With 100 ms buffers at 0 %, the 30th reading reaches 3
// 000 ms, returns true and ends the watch. Later readings return false until start() runs again.
bool SilenceWatch::level(int percent, int bufferMs) {
    if (!watching_)
        return false;
    if (percent > kQuietPercent) {
        // A sound in the first seconds: the microphone works.
        watching_ = false;
        return false;
    }
    quietMs_ += bufferMs;
    if (quietMs_ < kWatchedMs)
        return false;
    watching_ = false;
    return true;
}

// --- TakeKeeper ---------------------------------------------------------------

TakeKeeper::TakeKeeper(RecordingDevice& device, QWidget* parent, const QString& journalFolder)
    : device_(device), parent_(parent), journal_(journalFolder) {
    // The device keeps this pointer, and the destructor sets it back to null so the device never
    // points at a destroyed journal.
    device_.setJournal(&journal_);
}

TakeKeeper::~TakeKeeper() { device_.setJournal(nullptr); }

void TakeKeeper::recordingStarts() {
    unsaved_ = true;
    silence_.start();
}

void TakeKeeper::recordingStops() { silence_.stop(); }

void TakeKeeper::takeSaved() {
    unsaved_ = false;
    sent_ = false;
    journal_.end();
}

// The journal is kept here, so that sendFailed can still turn the take back into an unsaved one.
void TakeKeeper::takeSent() {
    unsaved_ = false;
    sent_ = true;
}

// Only a take still marked sent becomes unsaved again. After takeSaved or takeEnded, sent_ is
// false and this call only clears the flag.
void TakeKeeper::sendFailed() {
    if (sent_)
        unsaved_ = true;
    sent_ = false;
}

void TakeKeeper::takeEnded() {
    unsaved_ = false;
    sent_ = false;
    silence_.stop();
    journal_.end();
}

// An empty device counts as saved, whatever the flag says.
bool TakeKeeper::isUnsaved() const { return unsaved_ && device_.length() > 0; }

bool TakeKeeper::mayClose() {
    if (!mayDiscard())
        return false;
    // The user closes over a take that was sent (or has none): its journal
    // would otherwise be offered back at the next start.
    journal_.end();
    return true;
}

bool TakeKeeper::mayDiscard() {
    if (!isUnsaved())
        return true;
    const QStringList buttons = {LookupMessage(QStringLiteral("Discard"), QStringLiteral("CloseDiscard")),
                                 LookupMessage(QStringLiteral("Cancel"), QStringLiteral("CloseCancel"))};
    constexpr int discard = 0, cancel = 1;
    // Cancel is the default button, and any answer but Discard keeps the take and refuses.
    if (UserDialogs::current().askChoice(parent_, closeQuestion(), buttons, cancel) != discard)
        return false;
    takeEnded();
    return true;
}

bool TakeKeeper::offerRecovery() {
    const QList<TakeJournal::Leftover> leftovers = journal_.claimLeftovers();
    const QStringList buttons = {LookupMessage(QStringLiteral("Restore it"), QStringLiteral("RecoverKeep")),
                                 LookupMessage(QStringLiteral("Discard it"), QStringLiteral("RecoverDrop"))};
    constexpr int restore = 0, discard = 1;
    bool restored = false;
    for (const TakeJournal::Leftover& leftover : leftovers) {
        // One take at a time: once one is restored, the others wait for the
        // next start rather than replace it.
        if (restored)
            break;
        const QString question = recoveryQuestion(leftover.lengthMs(), leftover.lastWritten);
        // Restore is the default button, so only an explicit Discard drops the leftover's journal.
        if (UserDialogs::current().askChoice(parent_, question, buttons, restore) == discard) {
            journal_.discard(leftover);
            continue;
        }
        if (!device_.openSamples(leftover.format, leftover.samples))
            continue; // a format the device cannot take: the journal stays for later
        journal_.restore(leftover);
        unsaved_ = true;
        restored = true;
    }
    // Leftovers after the restored one are neither restored nor discarded here.
    return restored;
}

QString TakeKeeper::levelReading(int percent, int bufferMs) {
    if (!silence_.level(percent, bufferMs))
        return {};
    return silentMicrophoneText(AudioServer::defaultInput().description);
}

QString TakeKeeper::protectionNotice() const {
    // The notice is given only for a take with unsaved audio whose journal cannot be written.
    return isUnsaved() && !journal_.isProtected() ? notProtectedText() : QString();
}

QString TakeKeeper::recoveryQuestion(qint64 lengthMs, const QDateTime& when) {
    // Seconds are truncated, so 45 900 ms reads as 45 seconds. The time uses the default locale's
    // short format.
    return LookupMessage(QStringLiteral("Recovered an unsaved message of %1 seconds from %2."),
                         QStringLiteral("RecoverAsk"))
        .arg(lengthMs / 1000)
        .arg(QLocale().toString(when, QLocale::ShortFormat));
}

QString TakeKeeper::closeQuestion() {
    return LookupMessage(QStringLiteral("The message you recorded has not been saved or sent. Discard it?"),
                         QStringLiteral("CloseAsk"));
}

QString TakeKeeper::notProtectedText() {
    return LookupMessage(QStringLiteral("This take is not protected: its copy on disk cannot be written."),
                         QStringLiteral("NotProtected"));
}

QString TakeKeeper::silentMicrophoneText(const QString& microphone) {
    return LookupMessage(QStringLiteral("No sound comes from the microphone \"%1\"."), QStringLiteral("SilentMic"))
        .arg(microphone);
}
