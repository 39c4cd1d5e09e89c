// The microphone set-up on sound server images built here.

#include "mixer/AMyMixer.h"
#include "mixer/MicSetup.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerImages.h"
#include "support/TestFolder.h"

#include <QFile>

#include <optional>

#include <gtest/gtest.h>

using namespace serverimages;

namespace {

// Server-unit value each channel of a set-up microphone is expected to carry. Deriving it through
// toServerVolume keeps these expectations in step with MicSetup::kMicVolume.
const uint32_t kSetUpVolume = ServerMixer::toServerVolume(MicSetup::kMicVolume);

// Each call constructs a new IniFile over the folder's Config.ini.
IniFile config(const TestFolder& folder) { return IniFile(folder.file(QStringLiteral("Config.ini"))); }

// A muted two-channel source at 10 % with form factor "microphone". A set-up that reaches it shows
// as a cleared mute and both volumes changed.
Device microphone(uint32_t index, const char* name, uint32_t card) {
    Device d = source(index, name, name, card);
    d.formFactor = "microphone";
    d.mute = true;
    d.volumes = {percent(10), percent(10)};
    return d;
}

// RequestedBy accepts only the exact text "0": padding, a leading zero, the empty string and other
// truthy words all read as not requested. Requested on a file treats an absent key as not
// requested.
TEST(MicSetup, RunsOnlyForExactlyZero) {
    const std::pair<const char*, bool> values[] = {{"0", true},   {"0 ", false}, {" 0", false},  {"1", false},
                                                   {"00", false}, {"", false},   {"true", false}};
    for (const auto& [value, runs] : values)
        EXPECT_EQ(MicSetup::RequestedBy(QString::fromUtf8(value)), runs) << '"' << value << '"';

    TestFolder folder(false);
    EXPECT_FALSE(MicSetup::Requested(config(folder))) << "a missing key reads as 1";
    ASSERT_TRUE(config(folder).writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QStringLiteral("0")));
    EXPECT_TRUE(MicSetup::Requested(config(folder)));
}

// With "0" written and an image holding no devices, BuscarMic sends no request but still stores
// "1". The mixer ends with no device open (-1).
TEST(MicSetup, WithoutADeviceOnlyTheKeyChanges) {
    TestFolder folder;
    ASSERT_TRUE(config(folder).writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QStringLiteral("0")));
    ImageMixer m(SoundServer::Image{});
    TMyAudioMixer mixer(m.service);
    MicSetup::BuscarMic(mixer, config(folder));
    EXPECT_TRUE(m.writer.requests.isEmpty());
    EXPECT_EQ(config(folder).readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()),
              QStringLiteral("1"));
    EXPECT_EQ(mixer.MixerId(), -1);
}

// No "0" is written here, yet BuscarMic still runs and stores "1". Requested is not checked inside
// BuscarMic; callers decide. The walk covers all three devices of the laptop image.
TEST(MicSetup, EveryMicrophoneOfEveryDeviceIsSetAndTheMixerStaysOnTheLast) {
    TestFolder folder;
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    MicSetup::BuscarMic(mixer, config(folder));
    const SoundServer::Image& image = m.service.image();

    // The laptop's capture: the internal microphone is the only selected
    // source; the unplugged headset microphone was never made active.
    const Device* capture = image.find(DeviceKind::Source, "alsa_input.pci.analog-stereo");
    // The active port stays the internal one; the set-up does not switch to the unplugged headset
    // port.
    EXPECT_EQ(capture->activePort, QByteArray("analog-input-internal-mic"));
    EXPECT_FALSE(capture->mute);
    EXPECT_EQ(capture->volumes, (QList<uint32_t>{kSetUpVolume, kSetUpVolume}));
    // The webcam's microphone has no list: its own mute is cleared.
    const Device* webcam = image.find(DeviceKind::Source, "alsa_input.usb-Webcam.mono");
    EXPECT_FALSE(webcam->mute);
    EXPECT_EQ(webcam->volumes, QList<uint32_t>{kSetUpVolume});
    // What is no microphone is left alone.
    EXPECT_EQ(image.find(DeviceKind::Source, "virtual_mic")->volumes, QList<uint32_t>{percent(100)});
    EXPECT_EQ(image.find(DeviceKind::Sink, "alsa_output.pci.analog-stereo")->volumes,
              (QList<uint32_t>{percent(100), percent(100)}));
    // Device 2 is the last one counted, "Devices without a card", where the walk ends.
    EXPECT_EQ(mixer.MixerId(), 2);
    EXPECT_EQ(config(folder).readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()),
              QStringLiteral("1"));
}

// Two sources on one card, each its own recording line. Each comes from microphone(), so each has
// two channels to set.
TEST(MicSetup, TwoRecordingLinesWithAMicrophoneEachAreBothSet) {
    TestFolder folder;
    SoundServer::Image image;
    image.cards = {{0, "card", QStringLiteral("Dual Capture")}};
    image.sources = {microphone(1, "front_mic", 0), microphone(2, "rear_mic", 0)};
    ImageMixer m(image);
    TMyAudioMixer mixer(m.service);
    MicSetup::BuscarMic(mixer, config(folder));
    for (const char* name : {"front_mic", "rear_mic"}) {
        const Device* mic = m.service.image().find(DeviceKind::Source, name);
        EXPECT_FALSE(mic->mute) << name;
        EXPECT_EQ(mic->volumes, (QList<uint32_t>{kSetUpVolume, kSetUpVolume})) << name;
    }
}

// The request lists are the exact server writes expected, in order. With ports, the
// unmute-and-volume pair is written twice. In both cases no "mute mic 1" ever appears.
TEST(MicSetup, TheReselectingCardGetsItsSelectionTwiceButIsNeverMutedAgain) {
    const struct {
        const char* name;
        bool withPorts;
        QStringList requests;
    } cases[] = {
        {"plain mute switch", false, {QStringLiteral("volume mic 53001,53001"), QStringLiteral("mute mic 0")}},
        {"recording list",
         true,
         {QStringLiteral("mute mic 0"), QStringLiteral("volume mic 53001,53001"), QStringLiteral("mute mic 0"),
          QStringLiteral("volume mic 53001,53001")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        SoundServer::Image image;
        image.cards = {{0, "card", QStringLiteral("Conexant AMC AUDIO")}};
        Device mic = microphone(1, "mic", 0);
        // Two ports (microphone and line-in) give the source a recording list, so its selection
        // goes through the list rather than a plain mute switch.
        if (c.withPorts) {
            mic.ports = {{"front", QStringLiteral("Front Microphone"), PortType::Mic, true},
                         {"line", QStringLiteral("Line In"), PortType::Line, true}};
            mic.activePort = "front";
        }
        image.sources = {mic};
        ImageMixer m(image);
        TMyAudioMixer mixer(m.service);
        MicSetup::BuscarMic(mixer, config(folder));
        EXPECT_EQ(m.writer.requests, c.requests);
        EXPECT_FALSE(m.service.image().find(DeviceKind::Source, "mic")->mute);
    }
}

// A Config.ini that cannot take the "1" (a read-only file, a full disk):
// the set-up still counts as done for the rest of the run, so the next
// activation of the window does not put the user's microphone level back
// to the set-up's; the user is told once that the settings are not kept.
TEST(MicSetup, ASettingsFileThatCannotBeWrittenStillRunsItOncePerRun) {
    const struct {
        const char* what;
        bool readOnly;
    } cases[] = {{"read-only file", true}, {"full disk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        ScriptedDialogs dialogs;
        // "0" is written before the file is made read-only, so there is a request to read.
        ASSERT_TRUE(config(folder).writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QStringLiteral("0")));
        const QString path = config(folder).path();
        if (c.readOnly)
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        ImageMixer m(laptop());
        TMyAudioMixer mixer(m.service);
        ASSERT_TRUE(MicSetup::Requested(config(folder)));
        {
            // The limit is an object scoped to this block, so it is destroyed before the reads
            // below.
            std::optional<FileSizeLimit> fullDisk;
            if (!c.readOnly)
                fullDisk.emplace(8);
            MicSetup::BuscarMic(mixer, config(folder));
        }
        // The file still holds "0", yet Requested turns false on the next line. The done state for
        // this run is kept outside the file.
        EXPECT_EQ(config(folder).readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()),
                  QStringLiteral("0"))
            << "the file could not be written";
        EXPECT_FALSE(MicSetup::Requested(config(folder))) << "the next activation leaves the microphone alone";
        // Exactly one dialog is expected, and its text must name the settings file's path.
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].contains(path)) << dialogs.shown[0].toStdString();
    }
}

// Every user's first start runs the set-up once: the settings the program
// ships (in the source tree and as laid out beside the program) ask for it.
TEST(MicSetup, TheShippedSettingsAskForItAtEachUsersFirstStart) {
    // Both macros come from the build: the data folder in the source tree and the runtime layout.
    for (const char* path : {PARLORA_SOURCE_DIR "/data/Config.ini", PARLORA_RUNTIME_DIR "/Config.ini"})
        EXPECT_TRUE(MicSetup::Requested(IniFile(QString::fromUtf8(path)))) << path;
}

// Replaces any ports with a single port of the given type and makes it the active one.
Device withPort(Device d, PortType type) {
    d.ports = {{"active", QStringLiteral("Active"), type, true}};
    d.activePort = "active";
    return d;
}

// Overrides only the form factor; ports and description stay as given.
Device withForm(Device d, const char* formFactor) {
    d.formFactor = formFactor;
    return d;
}

// The cases fix the precedence. Form factor microphone, headset or webcam settles true, and tv or
// hifi settles false even over a microphone port or description. "internal" or none defers to the
// active port's type. An Unknown port type defers to the description, which must hold "Mic" as a
// whole word. A monitor never counts.
TEST(MicSetup, AMicrophoneIsToldByItsFormThenItsActivePortThenItsDescription) {
    const Device plain = source(1, "s", "Capture", 0);
    const Device described = source(2, "m", "USB PnP Mic", 0);
    struct Case {
        const char* what;
        Device source;
        bool microphone;
    };
    const Case cases[] = {
        {"form factor microphone", withForm(plain, "microphone"), true},
        {"form factor headset", withForm(plain, "headset"), true},
        {"form factor webcam", withForm(plain, "webcam"), true},
        {"form factor tv, even described as a microphone", withForm(described, "tv"), false},
        {"form factor hifi over a microphone port", withPort(withForm(plain, "hifi"), PortType::Mic), false},
        {"built-in capture on its microphone port", withPort(withForm(plain, "internal"), PortType::Mic), true},
        {"built-in capture on its line-in port", withPort(withForm(plain, "internal"), PortType::Line), false},
        {"headset port", withPort(plain, PortType::Headset), true},
        {"HDMI port, described as a microphone", withPort(described, PortType::Hdmi), false},
        {"unknown port type, described as a microphone", withPort(described, PortType::Unknown), true},
        {"nothing but a description naming a microphone", described, true},
        {"description \"Microphone\"", source(3, "mic", "Microphone", 0), true},
        {"description naming no microphone", plain, false},
        {"\"Mic\" only inside a word", source(4, "x", "Micro Line Dynamics", 0), false},
        {"monitor of an output", monitorOf(sink(5, "out", "Mic Speakers", 0), 6), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MicSetup::IsMicrophone(c.source), c.microphone) << c.what;
}

// A choice is made only when the named default exists, is not a microphone, and a microphone
// exists. With usbmic listed before headset, usbmic is the expected pick.
TEST(MicSetup, TheDefaultInputBecomesAMicrophoneOnlyWhenItIsNone) {
    const Device line = withPort(source(1, "line", "Line In", 0), PortType::Line);
    const Device hdmi = source(2, "hdmi", "HDMI Capture", 0);
    const Device mic = withForm(source(3, "usbmic", "USB Audio", 0), "microphone");
    const Device headset = withForm(source(4, "headset", "Headset", 0), "headset");
    struct Case {
        const char* what;
        QList<Device> sources;
        QByteArray defaultSource;
        QByteArray chosen;
    };
    const Case cases[] = {
        {"line-in default, a microphone exists", {line, hdmi, mic, headset}, "line", "usbmic"},
        {"default already a microphone", {line, mic, headset}, "headset", ""},
        {"no microphone at all", {line, hdmi}, "line", ""},
        {"no default named", {line, mic}, "", ""},
        {"the default is gone", {line, mic}, "unplugged", ""},
    };
    for (const Case& c : cases) {
        SoundServer::Image image;
        image.cards = {{0, "card", QStringLiteral("Card")}};
        image.sources = c.sources;
        image.defaultSource = c.defaultSource;
        EXPECT_EQ(MicSetup::MicrophoneForDefault(image), c.chosen) << c.what;

        TestFolder folder;
        ImageMixer m(image);
        TMyAudioMixer mixer(m.service);
        MicSetup::BuscarMic(mixer, config(folder));
        // After BuscarMic the default is the chosen source, or else the one the image named,
        // unchanged.
        const QByteArray expected = c.chosen.isEmpty() ? c.defaultSource : c.chosen;
        EXPECT_EQ(m.service.image().defaultSource, expected) << c.what;
        // A "default-source" request is expected exactly when MicrophoneForDefault chose a source.
        EXPECT_EQ(m.writer.requests.contains(QStringLiteral("default-source ") + QString::fromUtf8(c.chosen)),
                  !c.chosen.isEmpty())
            << c.what;
    }
}

} // namespace
