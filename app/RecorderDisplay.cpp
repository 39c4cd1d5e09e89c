/*
 * Works out what the recorder display shows, apart from the window: size estimates per codec, the
 * codec label's caption and the codec it stands for, the playback percentage, unit texts and
 * failure messages, all worded through LookupMessage. StatusArea keeps the status and its notices
 * as callables that look their text up each time text() runs, so a language change rewords the
 * same state. setStatus and setStatusText replace the status and drop the notices, and addNotice
 * appends a line under it.
 */
#include "app/RecorderDisplay.h"

#include "i18n/IniLang.h"

namespace RecorderDisplay {

// Matches the codec name exactly, letter case included. Each branch divides whole milliseconds and
// truncates: 10 000 ms gives 16 KB for GSM 6.10 and 20 KB for MP3 MQ.
std::optional<qint64> sizeEstimateKB(const QString& codec, qint64 lengthMs, bool secondsShownAreZero) {
    // TrueSpeech adds one whole KB, so 4 500 ms gives 4 + 1 = 5 KB. It gives 0 while the seconds
    // label reads zero.
    if (codec == u"DSP TrueSpeech")
        return secondsShownAreZero ? 0 : lengthMs / 1000 + 1;
    if (codec == u"GSM 6.10")
        return lengthMs / 625;
    if (codec == u"MP3 LQ")
        return lengthMs / 1000;
    if (codec == u"MP3 MQ")
        return lengthMs / 500;
    if (codec == u"MP3 HQ")
        return lengthMs / 333;
    if (codec == u"Opus (voice)")
        return lengthMs / 727; // 11 kbit/s
    return std::nullopt;
}

QString defaultCodec() { return QStringLiteral("DSP TrueSpeech"); }

namespace {
QString defaultCodecCaption() {
    // Built from the lookup in the language in use now, so codecOfCaption recognises the default
    // caption only in that same language.
    return LookupMessage(QStringLiteral("%1 (default)"), QStringLiteral("CodecDefault")).arg(defaultCodec());
}
} // namespace

// An empty stored codec means none was chosen. It gives "DSP TrueSpeech (default)" with the
// default text, and codecOfCaption maps that back to "DSP TrueSpeech".
QString codecCaption(const QString& storedCodec) { return storedCodec.isEmpty() ? defaultCodecCaption() : storedCodec; }

QString codecOfCaption(const QString& caption) { return caption == defaultCodecCaption() ? defaultCodec() : caption; }

// The position is clamped into 0..length before dividing: 3 000 of 7 000 ms gives 300 000 / 7 000
// = 42, and a position past the end gives 100.
int playbackPercent(qint64 positionMs, qint64 lengthMs) {
    if (lengthMs <= 0)
        return 0;
    // Whole numbers: 100.0 / length * position in floating point falls just
    // short of 100 for many lengths, and a finished playback showed 99 %.
    return static_cast<int>(100 * qBound<qint64>(0, positionMs, lengthMs) / lengthMs);
}

QString secondsText(qint64 ms) {
    return QString::number(ms / 1000) + u' ' + LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec"));
}

QString sizeText(qint64 kb) {
    return QString::number(kb) + u' ' + LookupMessage(QStringLiteral("KB"), QStringLiteral("KB"));
}

QString noMicrophoneText() {
    return LookupMessage(
        QStringLiteral("No microphone can be used: the sound server is not running or has no input device."),
        QStringLiteral("NoMic"));
}

QString deviceFailureText(RecordingDevice::Failure failure) {
    using Failure = RecordingDevice::Failure;
    // NotOpen and None both leave the switch and get the DevClosed text below.
    switch (failure) {
    case Failure::NoMicrophone: return noMicrophoneText();
    case Failure::MicrophoneLost:
        return LookupMessage(
            QStringLiteral(
                "Recording stopped: the microphone or the sound server is gone. What was recorded until then is kept."),
            QStringLiteral("MicLost"));
    case Failure::NoOutput:
        return LookupMessage(
            QStringLiteral("The message cannot be played: the sound server is not running or has no output device."),
            QStringLiteral("NoOutput"));
    case Failure::OutputLost:
        return LookupMessage(QStringLiteral("Playing stopped: the sound output or the sound server is gone."),
                             QStringLiteral("OutputLost"));
    case Failure::NotOpen:
    case Failure::None: break;
    }
    return LookupMessage(
        QStringLiteral(
            "The recording device is not open: the file 00.Wav in the program folder is missing or damaged."),
        QStringLiteral("DevClosed"));
}

namespace {

struct StatusKey {
    const char* defaultText;
    const char* key;
};

// Every status the display shows, with its message key.
constexpr StatusKey kStatuses[] = {
    {"New File -> Rec", "NewF"}, {"Recording...", "Recg"},    {"Playing...", "Palyg"},
    {"< Ready >", "Ready"},      {"Compressing...", "Comp1"}, {"Delete > for New File", "DelXNewF"},
};

// Captures copies of both strings, so the Message looks its text up anew each time it is called.
StatusArea::Message lookedUp(const QString& defaultText, const QString& key) {
    return [defaultText, key] { return LookupMessage(defaultText, key); };
}

} // namespace

StatusArea::StatusArea() : status_(lookedUp(QStringLiteral("New File -> Rec"), QStringLiteral("NewF"))) {}

void StatusArea::setStatus(const QString& defaultText, const QString& key) {
    status_ = lookedUp(defaultText, key);
    notices_.clear();
}

void StatusArea::setStatusText(const QString& text) {
    notices_.clear();
    // Compares the text with each known status in the current language, and the first match wins.
    // An empty text never matches. Any other unmatched text is kept fixed and does not follow a
    // language change.
    for (const StatusKey& known : kStatuses) {
        const QString defaultText = QString::fromUtf8(known.defaultText);
        const QString key = QString::fromUtf8(known.key);
        if (!text.isEmpty() && LookupMessage(defaultText, key) == text) {
            status_ = lookedUp(defaultText, key);
            return;
        }
    }
    status_ = [text] { return text; };
}

void StatusArea::addNotice(const Message& notice) {
    // Duplicates are judged by the texts shown now, so each kept notice is called for the
    // comparison.
    const QString shown = notice();
    if (shown.isEmpty())
        return;
    for (const Message& present : notices_)
        if (present() == shown)
            return;
    notices_.append(notice);
}

QString StatusArea::text() const {
    // Each call looks up the status and every notice anew, with the notices in the order they were
    // added.
    QString shown = status_();
    for (const Message& notice : notices_)
        shown += u'\n' + notice();
    return shown;
}

} // namespace RecorderDisplay
