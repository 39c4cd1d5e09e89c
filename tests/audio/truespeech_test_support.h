#pragma once
// Helpers of the TrueSpeech tests: a TrueSpeech WAVE file written by hand
// (the format record of TrueSpeechFormat.h, a "fact" chunk and whole frames),
// raw PCM files, and the ffmpeg and espeak-ng command lines used as peers.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/truespeech/TrueSpeechDecoder.h"
#include "audio/truespeech/TrueSpeechFormat.h"
#include "tests/support/SpeechQuality.h"
#include "tests/support/TestSpeech.h"

namespace truespeech_test {

namespace fs = std::filesystem;

// A private folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "parlora-ts-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr)
            path_ = buffer.data();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool valid() const { return !path_.empty(); }
    std::string folder() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Our decoder's output for whole frames, one frame after the other.
inline std::vector<int16_t> decodeFrames(const std::vector<uint8_t>& frames) {
    using namespace truespeech;
    Decoder decoder;
    std::vector<int16_t> samples(frames.size() / kFrameBytes * kFrameSamples);
    for (size_t i = 0; i < frames.size() / kFrameBytes; ++i)
        decoder.decodeFrame(frames.data() + i * kFrameBytes, samples.data() + i * kFrameSamples);
    return samples;
}

inline void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void putId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// A complete TrueSpeech WAVE file (90-byte header, then the frames).
inline std::vector<uint8_t> trueSpeechWave(const std::vector<uint8_t>& frames, uint32_t sampleCount) {
    using namespace truespeech;
    std::vector<uint8_t> out;
    putId(out, "RIFF");
    putLe(out, uint32_t(82 + frames.size()), 4);
    putId(out, "WAVE");
    putId(out, "fmt ");
    putLe(out, 18 + kExtraBytes, 4);
    putLe(out, kFormatTag, 2);
    putLe(out, kChannels, 2);
    putLe(out, kSampleRate, 4);
    putLe(out, kAvgBytesPerSec, 4);
    putLe(out, kBlockAlign, 2);
    putLe(out, kBitsPerSample, 2);
    putLe(out, kExtraBytes, 2);
    const auto extra = formatExtraBytes();
    out.insert(out.end(), extra.begin(), extra.end());
    putId(out, "fact");
    putLe(out, 4, 4);
    putLe(out, sampleCount, 4);
    putId(out, "data");
    putLe(out, uint32_t(frames.size()), 4);
    out.insert(out.end(), frames.begin(), frames.end());
    return out;
}

inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::vector<int16_t> readRawPcm(const std::string& path) {
    const std::vector<uint8_t> bytes = readBytes(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return samples;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Decodes any file ffmpeg reads into 8000 Hz mono 16-bit samples. Returns
// an empty list when ffmpeg fails.
inline std::vector<int16_t> decodeWithFfmpeg(const std::string& input, const std::string& rawOutput) {
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " + quoted(input) +
                                " -f s16le -ac 1 -ar 8000 " + quoted(rawOutput);
    if (std::system(command.c_str()) != 0)
        return {};
    return readRawPcm(rawOutput);
}

// A take spoken over background noise: pink noise about 22 dB under the
// speech (an office or a car), the mix at peaks near -6 dBFS. sox's
// default random numbers (-R) make the noise the same on every run.
inline bool SpeakOverNoise(const std::string& folder, const std::string& path) {
    const test_speech::Voice voice{
        "it", "Ciao, ti chiamo dalla stazione, il treno e in ritardo di venti minuti, arrivo verso le otto."};
    const std::string speech = folder + "/noise-speech.wav";
    const std::string noise = folder + "/noise.wav";
    const bool ok = test_speech::SpeakVoice(folder, speech, voice) &&
                    test_speech::Run({"sox", "-R", "-D", speech, noise, "synth", "pinknoise", "vol", "0.02"}) == 0 &&
                    test_speech::Run({"sox", "-R", "-D", "-m", speech, noise, "-b", "16", path, "norm", "-6"}) == 0;
    unlink(speech.c_str());
    unlink(noise.c_str());
    return ok;
}

struct SpeechTake {
    std::string name;
    std::vector<int16_t> samples; // 8000 Hz; empty when espeak-ng or sox failed
};

// The speech the encoder's quality is measured on: the five voices of the
// shared set, then the take over background noise.
inline std::vector<SpeechTake> SpeechSet(const std::string& folder) {
    std::vector<SpeechTake> takes;
    const std::string path = folder + "/speech-set.wav";
    for (const test_speech::Voice& v : test_speech::FiveVoices()) {
        const bool ok = test_speech::SpeakVoice(folder, path, v);
        takes.push_back({v.voice, ok ? speech_quality::LoadSamples(path) : std::vector<int16_t>{}});
    }
    const bool ok = SpeakOverNoise(folder, path);
    takes.push_back({"noisy", ok ? speech_quality::LoadSamples(path) : std::vector<int16_t>{}});
    unlink(path.c_str());
    return takes;
}

} // namespace truespeech_test
