// The microphone set-up on sound server images built here.

#include "ServerImages.h"
#include "mixer/AMyMixer.h"
#include "mixer/MicSetup.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QFile>

#include <optional>

#include <gtest/gtest.h>

using namespace serverimages;

namespace {

const uint32_t kSetUpVolume = ServerMixer::toServerVolume(MicSetup::kMicVolume);

IniFile config(const TestFolder& folder) { return IniFile(folder.file(QStringLiteral("Config.ini"))); }

Device microphone(uint32_t index, const char* name, uint32_t card) {
    Device d = source(index, name, name, card);
    d.formFactor = "microphone";
    d.mute = true;
    d.volumes = {percent(10), percent(10)};
    return d;
}

TEST(MicSetup, RunsOnlyForExactlyZero) {
    const std::pair<const char*, bool> values[] = {{"0", true}, {"0 ", false}, {" 0", false}, {"1", false},
                                                    {"00", false}, {"", false}, {"true", false}};
    for (const auto& [value, runs] : values)
        EXPECT_EQ(MicSetup::RequestedBy(QString::fromUtf8(value)), runs) << '"' << value << '"';

    TestFolder folder;
    EXPECT_FALSE(MicSetup::Requested(config(folder))) << "a missing key reads as 1";
    ASSERT_TRUE(config(folder).writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QStringLiteral("0")));
    EXPECT_TRUE(MicSetup::Requested(config(folder)));
}

TEST(MicSetup, WithoutADeviceOnlyTheKeyChanges) {
    TestFolder folder;
    ASSERT_TRUE(config(folder).writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QStringLiteral("0")));
    ImageMixer m(SoundServer::Image{});
    TMyAudioMixer mixer(m.service);
    MicSetup::BuscarMic(mixer, config(folder));
    EXPECT_TRUE(m.writer.requests.isEmpty());
    EXPECT_EQ(config(folder).readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()), QStringLiteral("1"));
    EXPECT_EQ(mixer.MixerId(), -1);
}

TEST(MicSetup, EveryMicrophoneOfEveryDeviceIsSetAndTheMixerStaysOnTheLast) {
    TestFolder folder;
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    MicSetup::BuscarMic(mixer, config(folder));
    const SoundServer::Image& image = m.service.image();

    // The laptop's capture: the internal microphone is the only selected
    // source; the unplugged headset microphone was never made active.
    const Device* capture = image.find(DeviceKind::Source, "alsa_input.pci.analog-stereo");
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
    EXPECT_EQ(mixer.MixerId(), 2);
    EXPECT_EQ(config(folder).readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()), QStringLiteral("1"));
}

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

TEST(MicSetup, TheReselectingCardGetsItsSelectionTwiceButIsNeverMutedAgain) {
    const struct {
        const char* name;
        bool withPorts;
        QStringList requests;
    } cases[] = {
        {"plain mute switch", false,
         {QStringLiteral("volume mic 53001,53001"), QStringLiteral("mute mic 0")}},
        {"recording list", true,
         {QStringLiteral("mute mic 0"), QStringLiteral("volume mic 53001,53001"), QStringLiteral("mute mic 0"),
          QStringLiteral("volume mic 53001,53001")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        SoundServer::Image image;
        image.cards = {{0, "card", QStringLiteral("Conexant AMC AUDIO")}};
        Device mic = microphone(1, "mic", 0);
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
        ASSERT_TRUE(config(folder).writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QStringLiteral("0")));
        const QString path = config(folder).path();
        if (c.readOnly)
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        ImageMixer m(laptop());
        TMyAudioMixer mixer(m.service);
        ASSERT_TRUE(MicSetup::Requested(config(folder)));
        {
            std::optional<FileSizeLimit> fullDisk;
            if (!c.readOnly)
                fullDisk.emplace(8);
            MicSetup::BuscarMic(mixer, config(folder));
        }
        EXPECT_EQ(config(folder).readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()), QStringLiteral("0"))
            << "the file could not be written";
        EXPECT_FALSE(MicSetup::Requested(config(folder))) << "the next activation leaves the microphone alone";
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].contains(path)) << dialogs.shown[0].toStdString();
    }
}

} // namespace
