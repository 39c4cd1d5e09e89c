#pragma once
// What the recorder display shows, worked out apart from the window.

#include "sound/RecordingDevice.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace RecorderDisplay {

// The size in KB that a take of lengthMs compresses to with the codec named
// by codecCaption, or nothing for a name that is not one of the codecs
// (the size label then stays as it was). secondsShown tells whether the
// seconds label reads exactly zero seconds, which TrueSpeech's rule asks.
std::optional<qint64> sizeEstimateKB(const QString& codecCaption, qint64 lengthMs, bool secondsShownAreZero);

// The codec that Send uses while none was chosen in the codec dialog.
QString defaultCodec();
// The codec label's caption for the stored codec: the codec itself; while
// none is stored, the default one, marked as the default ("DSP TrueSpeech
// (default)") through the message lookup.
QString codecCaption(const QString& storedCodec);
// The codec that a caption of the codec label stands for, by which the size
// is estimated.
QString codecOfCaption(const QString& caption);

// The playback bar: 100 * position / length, truncated; 0 for an empty take.
int playbackPercent(qint64 positionMs, qint64 lengthMs);

// "12 Sec." style texts, the unit coming from the message lookup.
QString secondsText(qint64 ms);
QString sizeText(qint64 kb);

// What the user is told when a record or play command failed, through the
// message lookup.
QString deviceFailureText(RecordingDevice::Failure failure);

// The text for a sound server without any microphone.
QString noMicrophoneText();

// What the status area says: the state of the take and, each on a line of
// its own under it, the notices that hold for as long as that state stands.
// Each is kept as the message it came from rather than as text, so that a
// change of language shows the same state in the new language.
class StatusArea {
public:
    // A text in the language in use when it is shown.
    using Message = std::function<QString()>;

    StatusArea();

    // A status through the message lookup; the notices go.
    void setStatus(const QString& defaultText, const QString& key);
    // A status that a command gives as text in the language in use: kept as
    // the display status it is the text of ("< Ready >", "Delete > for New
    // File", ...), else as it stands. The notices go.
    void setStatusText(const QString& text);
    // A notice under the status, unless the same one is there already; an
    // empty one adds nothing.
    void addNotice(const Message& notice);

    // The status and its notices as the status label shows them.
    QString text() const;
    bool hasNotices() const { return !notices_.isEmpty(); }

private:
    Message status_;
    QList<Message> notices_;
};

} // namespace RecorderDisplay
