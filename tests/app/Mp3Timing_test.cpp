// A saved MP3 message plays as the take was spoken: players drop the
// encoder's delay in front and its padding at the end, so ffmpeg's decode
// starts with the take and is as long, within 10 ms.
#include "VoiceMessageFixture.h"
#include "support/Media.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// How far the decode is shifted against the take, in samples: the lag of
// the strongest cross-correlation within maxLag either way (positive: the
// decode is late), over the take's first `window` samples (a second of
// speech tells the lag; the whole take would only cost time).
int lagOf(const std::vector<int16_t>& decoded, const std::vector<int16_t>& take, int maxLag, size_t window) {
    int bestLag = 0;
    double best = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double sum = 0;
        for (size_t i = 0; i < std::min(window, take.size()); ++i) {
            const long long at = static_cast<long long>(i) + lag;
            if (at >= 0 && at < static_cast<long long>(decoded.size()))
                sum += static_cast<double>(take[i]) * decoded[static_cast<size_t>(at)];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

std::vector<int16_t> samplesOf(const QByteArray& pcm16) {
    std::vector<int16_t> samples(static_cast<size_t>(pcm16.size()) / 2);
    std::memcpy(samples.data(), pcm16.constData(), samples.size() * 2);
    return samples;
}

class Mp3Timing : public VoiceMessageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Mp3Timing, DecodeLinesUpWithTheTake) {
    ASSERT_TRUE(window->MediaPlayer1->open(speech));
    const PcmFormat format = window->MediaPlayer1->format();
    ASSERT_EQ(format.channels, 1);
    ASSERT_EQ(format.bitsPerSample, 16);
    window->MediaPlayer1->seekToEnd();
    window->HasTake = true;
    const std::vector<int16_t> take = samplesOf(window->MediaPlayer1->samples());

    const QString saved = saveAs(GetParam(), "timing.mp3");
    const std::optional<std::vector<int16_t>> decoded = DecodeWithFfmpeg(saved, static_cast<int>(format.sampleRate));
    ASSERT_TRUE(decoded.has_value()) << "ffmpeg could not decode " << saved.toStdString();

    const int tenMs = static_cast<int>(format.sampleRate / 100);
    EXPECT_LE(std::abs(static_cast<long long>(decoded->size()) - static_cast<long long>(take.size())), tenMs)
        << "decoded " << decoded->size() << " samples, the take has " << take.size();
    // The fault this guards against is a shift of 50 to 100 ms; 150 ms covers it.
    const int lag = lagOf(*decoded, take, 15 * tenMs, format.sampleRate);
    EXPECT_LE(std::abs(lag), tenMs) << "the decode is shifted by " << lag << " samples";
}

INSTANTIATE_TEST_SUITE_P(Mp3Codecs, Mp3Timing, ::testing::Values("MP3 LQ", "MP3 MQ", "MP3 HQ"),
                         [](const auto& info) { return QString::fromUtf8(info.param).remove(u' ').toStdString(); });

} // namespace
