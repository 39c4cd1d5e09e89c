#pragma once
// Speech for audio tests, made at run time: espeak-ng speaks a sentence and
// sox turns it into an 8000 Hz, 16-bit, mono WAVE file at about -6 dBFS
// peak. Also runs other peer programs (ffmpeg, sox) without a shell.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace test_speech {

// Runs a program found on PATH with its output discarded; returns its exit
// status, or -1 when it could not be run.
inline int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

inline const char* DefaultSentence() {
    return "Hello, this is a short voice message. Please call me back when you get home, "
           "the number is five five five, one two three four.";
}

// The speech test set: five voices, male and female, in several languages.
struct Voice {
    const char* voice;
    const char* sentence;
};

inline const std::vector<Voice>& FiveVoices() {
    static const std::vector<Voice> voices = {
        {"en-us", "Hello, this is a short voice message. Please call me back when you get home, the number is five "
                  "five five, one two three four."},
        {"en-gb+f3", "The meeting has moved to Thursday afternoon at half past three, in the small room next to the "
                     "library."},
        {"de+m3", "Guten Morgen, ich rufe wegen der Rechnung vom letzten Monat an. Bitte melden Sie sich bei mir."},
        {"fr+f2", "Bonjour, je voulais simplement vous dire que le colis est bien arrive ce matin. Merci beaucoup."},
        {"es+m5", "Hola, soy yo otra vez. No te olvides de comprar pan y leche cuando vuelvas del trabajo esta tarde."},
    };
    return voices;
}

// Writes `path` with one voice of the set: 8000 Hz, 16-bit, mono, peaks
// near -6 dBFS. Returns false when a peer failed.
inline bool SpeakVoice(const std::string& folder, const std::string& path, const Voice& voice) {
    const std::string spoken = folder + "/espeak-voice.wav";
    const bool ok =
        Run({"espeak-ng", "-v", voice.voice, "-w", spoken, voice.sentence}) == 0 &&
        Run({"sox", "-D", "-v", "0.5", spoken, "-r", "8000", "-c", "1", "-b", "16", path, "norm", "-6"}) == 0;
    unlink(spoken.c_str());
    return ok;
}

// Writes `path` (8000 Hz, 16-bit, mono speech); `extra` are sox output
// options placed before the file name to get other formats (for example
// {"-r", "11025"} replaces the rate). Returns false when a peer failed.
inline bool MakeSpeech(const std::string& folder, const std::string& path,
                       const std::string& sentence = DefaultSentence(),
                       const std::vector<std::string>& format = {"-r", "8000", "-c", "1", "-b", "16"}) {
    const std::string raw = folder + "/espeak-raw.wav";
    if (Run({"espeak-ng", "-w", raw, sentence}) != 0)
        return false;
    std::vector<std::string> sox = {"sox", "-D", "-v", "0.5", raw};
    sox.insert(sox.end(), format.begin(), format.end());
    sox.insert(sox.end(), {path, "norm", "-6"});
    const bool ok = Run(sox) == 0;
    unlink(raw.c_str());
    return ok;
}

} // namespace test_speech
