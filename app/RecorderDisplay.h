#pragma once
// What the recorder display shows, worked out apart from the window.

#include "sound/RecordingDevice.h"

#include <QString>

#include <optional>

namespace RecorderDisplay {

// The size in KB that a take of lengthMs compresses to with the codec named
// by codecCaption, or nothing for a name that is not one of the codecs
// (the size label then stays as it was). secondsShown tells whether the
// seconds label reads exactly zero seconds, which TrueSpeech's rule asks.
std::optional<qint64> sizeEstimateKB(const QString& codecCaption, qint64 lengthMs, bool secondsShownAreZero);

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

} // namespace RecorderDisplay
