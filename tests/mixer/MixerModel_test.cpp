// The mixer component over sound server images built here: how the
// server's cards, sinks, sources and ports appear as mixer lines and
// controls, and reading and setting lines with the -1 conventions.

#include "mixer/AMyMixer.h"
#include "mixer/MicSetup.h"
#include "support/ServerImages.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

using namespace serverimages;

namespace {

// Destination indexes on the laptop image's first card, device 0.
constexpr int kSpeakers = 0, kCapture = 1;                    // destinations of the laptop's card
constexpr int kInternalMic = 0, kHeadsetMic = 1, kLineIn = 2; // connections of its capture

// Only for images that hold this source, as the laptop's does.
const Device& captureOf(ServerMixer& service) {
    return *service.image().find(DeviceKind::Source, "alsa_input.pci.analog-stereo");
}

// Collects control types in index order, so a test can compare a line's whole control layout at
// once.
std::vector<uint32_t> controlTypes(const TMixerControls& controls) {
    std::vector<uint32_t> types;
    for (int k = 0; k < controls.Count(); ++k)
        types.push_back(controls.Items(k)->dwControlType);
    return types;
}

// The two cards come first in image order. The sources without a card are grouped into a third
// device. Manufacturer is the same fixed text for every device. DriverVersion is (16 << 8) | 1 =
// 4097.
TEST(MixerModel, CardsComeFirstThenTheDevicesWithoutACard) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    ASSERT_EQ(mixer.DeviceCount(), 3);
    const struct {
        int device;
        const char* product;
        int lines;
    } expected[] = {{0, "Built-in Audio", 2}, {1, "HD Webcam C270", 1}, {2, "Devices without a card", 1}};
    for (const auto& e : expected) {
        // SetMixerId must come before each check, since every property below reads the open
        // device.
        mixer.SetMixerId(e.device);
        SCOPED_TRACE(e.product);
        EXPECT_EQ(mixer.MixerId(), e.device);
        EXPECT_EQ(mixer.ProductName(), QString::fromUtf8(e.product));
        EXPECT_EQ(mixer.NumberOfLine(), e.lines);
        EXPECT_EQ(mixer.Destinations().Count(), e.lines);
        EXPECT_EQ(mixer.Manufacturer(), QStringLiteral("0 = Unknown"));
        EXPECT_EQ(mixer.DriverVersion(), (16u << 8) | 1u);
    }
}

// A new mixer opens device 0, the first card.
TEST(MixerModel, ALaptopCardHasSpeakersAndARecordingLineWithItsPortsAsConnections) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    ASSERT_EQ(mixer.MixerId(), 0);

    const TMixerDestination* speakers = mixer.Destinations().Items(kSpeakers);
    ASSERT_NE(speakers, nullptr);
    // The speakers line carries a single wave-out connection. The monitor of the speakers adds no
    // recording line.
    EXPECT_EQ(speakers->Line().dwComponentType, Mixer::kDstSpeakers);
    EXPECT_EQ(speakers->Line().target.dwType, Mixer::kTargetWaveOut);
    ASSERT_EQ(speakers->Connections().Count(), 1);
    EXPECT_EQ(speakers->Connections().Items(0)->Line().dwComponentType, Mixer::kSrcWaveOut);

    // The monitor of the speakers is no recording line.
    const TMixerDestination* capture = mixer.Destinations().Items(kCapture);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->Line().dwComponentType, Mixer::kDstWaveIn);
    EXPECT_EQ(capture->Line().szName, QStringLiteral("Built-in Audio Analog Stereo"));
    EXPECT_EQ(capture->Line().target.szPname, QStringLiteral("Built-in Audio"));
    EXPECT_EQ(capture->Line().cChannels, 2u);
    // MUX is the third control because the capture has several ports. cMultipleItems 3 counts all
    // three, the unplugged headset port included.
    EXPECT_EQ(controlTypes(capture->Controls()),
              (std::vector<uint32_t>{Mixer::kControlVolume, Mixer::kControlMute, Mixer::kControlMux}));
    EXPECT_EQ(capture->Controls().Items(2)->cMultipleItems, 3u);
    EXPECT_EQ(capture->Controls().Items(3), nullptr);

    const struct {
        int connection;
        const char* name;
        uint32_t type;
    } ports[] = {{kInternalMic, "Internal Microphone", Mixer::kSrcMicrophone},
                 {kHeadsetMic, "Headset Microphone", Mixer::kSrcMicrophone},
                 {kLineIn, "Line In", Mixer::kSrcLine}};
    // Connections follow the port order of the capture source, and the unplugged headset port is
    // still listed.
    ASSERT_EQ(capture->Connections().Count(), 3);
    for (const auto& port : ports) {
        const TMixerConnection* connection = capture->Connections().Items(port.connection);
        SCOPED_TRACE(port.name);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->Line().szName, QString::fromUtf8(port.name));
        EXPECT_EQ(connection->Line().dwComponentType, port.type);
        EXPECT_EQ(controlTypes(connection->Controls()),
                  (std::vector<uint32_t>{Mixer::kControlVolume, Mixer::kControlMute}));
    }
    EXPECT_EQ(capture->Connections().Items(3), nullptr);
}

// Device 1's source has form factor microphone; device 2's has none and stays undefined. A single
// connection takes the line's own name.
TEST(MixerModel, SourcesWithoutPortsHaveOneConnectionTypedByTheirFormFactor) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    const struct {
        int device;
        uint32_t type;
    } cases[] = {{1, Mixer::kSrcMicrophone}, {2, Mixer::kSrcUndefined}};
    for (const auto& c : cases) {
        mixer.SetMixerId(c.device);
        const TMixerDestination* line = mixer.Destinations().Items(0);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Line().dwComponentType, Mixer::kDstWaveIn);
        ASSERT_EQ(line->Connections().Count(), 1);
        EXPECT_EQ(line->Connections().Items(0)->Line().dwComponentType, c.type);
        EXPECT_EQ(line->Connections().Items(0)->Line().szName, line->Line().szName);
        // One port is nothing to choose from: no MUX.
        EXPECT_EQ(controlTypes(line->Controls()), (std::vector<uint32_t>{Mixer::kControlVolume, Mixer::kControlMute}));
    }
}

// Covers both no server (nullopt) and a server with no devices. Reads and writes fail,
// SetMixerId(0) is ignored and nothing is sent.
TEST(MixerModel, WithoutAServerOrADeviceTheMixerIsEmpty) {
    std::optional<SoundServer::Image> noDevices = SoundServer::Image{};
    for (const auto& image : {std::optional<SoundServer::Image>{}, noDevices}) {
        ImageMixer m(image);
        TMyAudioMixer mixer(m.service);
        LineVolume state;
        EXPECT_EQ(mixer.DeviceCount(), 0);
        EXPECT_EQ(mixer.MixerId(), -1);
        EXPECT_EQ(mixer.Destinations().Count(), 0);
        EXPECT_FALSE(mixer.QueryLineVolume(0, -1, state));
        EXPECT_FALSE(mixer.ApplyLineVolume(0, -1, 100, -1, 0));
        mixer.SetMixerId(0);
        EXPECT_EQ(mixer.MixerId(), -1);
        EXPECT_TRUE(m.writer.requests.isEmpty());
    }
}

// 3 equals the device count, so it is already outside; the device opened before stays open.
TEST(MixerModel, OpeningADeviceNumberOutsideTheCountChangesNothing) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    mixer.SetMixerId(1);
    for (int outside : {3, -1, 99}) {
        mixer.SetMixerId(outside);
        EXPECT_EQ(mixer.MixerId(), 1);
        EXPECT_EQ(mixer.ProductName(), QStringLiteral("HD Webcam C270"));
        EXPECT_EQ(mixer.Destinations().Count(), 1);
    }
}

// The first three reads return the full laptop image and every later read lacks the last card. The
// open below therefore meets a server with two devices.
TEST(MixerModel, ADeviceThatCannotBeOpenedLeavesTheOtherPropertiesAsTheyWere) {
    // The server loses the webcam between counting and opening: after the
    // reads of the mixer's first count and open, and of the count before
    // the open below (the service reads nothing before its first use).
    int reads = 0;
    ServerMixer service(
        [&reads]() -> std::optional<SoundServer::Image> {
            SoundServer::Image image = laptop();
            if (++reads > 3)
                image.cards.removeLast();
            return image;
        },
        nullptr);
    TMyAudioMixer mixer(service);
    ASSERT_EQ(mixer.DeviceCount(), 3);
    mixer.SetMixerId(2);
    // The failed open clears the device and its lines, but ProductName and NumberOfLine keep
    // device 0's values.
    EXPECT_EQ(mixer.MixerId(), -1);
    EXPECT_EQ(mixer.Destinations().Count(), 0);
    EXPECT_EQ(mixer.ProductName(), QStringLiteral("Built-in Audio"));
    EXPECT_EQ(mixer.NumberOfLine(), 2);
}

// The mono source copies its one channel to both sides. Line (-1) and its single connection read
// alike, and Mute 1 is the source's own mute.
TEST(MixerModel, AMonoLineReadsTheSameVolumeOnBothSides) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    mixer.SetMixerId(1);
    for (int connection : {-1, 0}) {
        LineVolume state;
        ASSERT_TRUE(mixer.QueryLineVolume(0, connection, state));
        EXPECT_EQ(state.LeftVolume, 65535);
        EXPECT_EQ(state.RightVolume, 65535);
        EXPECT_FALSE(state.Stereo);
        EXPECT_FALSE(state.Disabled);
        EXPECT_EQ(state.Mute, 1);
        EXPECT_FALSE(state.MuteIsSelect);
    }
}

TEST(MixerModel, APortInTheRecordingListReportsAndSetsItsSelection) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    LineVolume state;
    // The internal microphone is the active port, but the capture is muted:
    // nothing is recorded, so it is not selected.
    ASSERT_TRUE(mixer.QueryLineVolume(kCapture, kInternalMic, state));
    EXPECT_TRUE(state.MuteIsSelect);
    EXPECT_EQ(state.Mute, 0);
    EXPECT_FALSE(state.MuteDisabled);
    EXPECT_TRUE(state.Stereo);
    EXPECT_EQ(state.LeftVolume, 19660); // 30 %

    // Selecting writes the list only: the port's own MUTE control is not
    // written as well.
    ASSERT_TRUE(mixer.ApplyLineVolume(kCapture, kInternalMic, -1, -1, 1));
    // Only an unmute of the capture source is sent; no port request, since the internal port is
    // already active.
    EXPECT_EQ(m.writer.requests, QStringList{QStringLiteral("mute alsa_input.pci.analog-stereo 0")});
    ASSERT_TRUE(mixer.QueryLineVolume(kCapture, kInternalMic, state));
    EXPECT_EQ(state.Mute, 1);

    m.writer.requests.clear();
    // Selecting another port sends the port switch before the unmute.
    ASSERT_TRUE(mixer.ApplyLineVolume(kCapture, kLineIn, -1, -1, 1));
    EXPECT_EQ(m.writer.requests, (QStringList{QStringLiteral("port alsa_input.pci.analog-stereo analog-input-linein"),
                                              QStringLiteral("mute alsa_input.pci.analog-stereo 0")}));
    // The port switch moved the selection: the internal microphone now reads as not selected.
    ASSERT_TRUE(mixer.QueryLineVolume(kCapture, kInternalMic, state));
    EXPECT_EQ(state.Mute, 0);
    ASSERT_TRUE(mixer.QueryLineVolume(kCapture, kLineIn, state));
    EXPECT_EQ(state.Mute, 1);

    // Mute 0 leaves no source selected: the capture is muted.
    m.writer.requests.clear();
    ASSERT_TRUE(mixer.ApplyLineVolume(kCapture, kLineIn, -1, -1, 0));
    EXPECT_EQ(m.writer.requests, QStringList{QStringLiteral("mute alsa_input.pci.analog-stereo 1")});
    EXPECT_TRUE(captureOf(m.service).mute);
}

TEST(MixerModel, AnUnpluggedPortIsNeverSelected) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    // The call still returns true, but nothing is sent and the active port stays.
    ASSERT_TRUE(mixer.ApplyLineVolume(kCapture, kHeadsetMic, -1, -1, 1));
    EXPECT_TRUE(m.writer.requests.isEmpty());
    EXPECT_EQ(captureOf(m.service).activePort, QByteArray("analog-input-internal-mic"));
    LineVolume state;
    ASSERT_TRUE(mixer.QueryLineVolume(kCapture, kHeadsetMic, state));
    EXPECT_EQ(state.Mute, 0);
}

TEST(MixerModel, WithoutARecordingListMuteZeroClearsTheSourcesOwnMute) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    mixer.SetMixerId(1);
    // On a source without a list, mute 0 is sent as "mute … 0": clearing the mute rather than
    // leaving it muted.
    ASSERT_TRUE(mixer.ApplyLineVolume(0, 0, -1, -1, 0));
    EXPECT_EQ(m.writer.requests, QStringList{QStringLiteral("mute alsa_input.usb-Webcam.mono 0")});
}

// Traces: right -1 copies left, so 53000 goes out as 53001 on both channels. 65535,0 becomes
// 65536,0. A mono line sends one value, 32768 → 32769, ignores right, and reads back 32768 on both
// sides.
TEST(MixerModel, VolumesAreWrittenToEveryChannelInTheServersUnits) {
    const struct {
        const char* name;
        int device, destination, connection, left, right;
        const char* request;
        int readLeft, readRight;
    } cases[] = {
        {"right -1 takes left", 0, kCapture, kInternalMic, 53000, -1, "volume alsa_input.pci.analog-stereo 53001,53001",
         53000, 53000},
        {"left and right", 0, kSpeakers, -1, 65535, 0, "volume alsa_output.pci.analog-stereo 65536,0", 65535, 0},
        {"mono line", 1, 0, 0, 32768, 100, "volume alsa_input.usb-Webcam.mono 32769", 32768, 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageMixer m(laptop());
        TMyAudioMixer mixer(m.service);
        mixer.SetMixerId(c.device);
        ASSERT_TRUE(mixer.ApplyLineVolume(c.destination, c.connection, c.left, c.right, -1));
        EXPECT_EQ(m.writer.requests, QStringList{QString::fromUtf8(c.request)});
        LineVolume state;
        ASSERT_TRUE(mixer.QueryLineVolume(c.destination, c.connection, state));
        EXPECT_EQ(state.LeftVolume, c.readLeft);
        EXPECT_EQ(state.RightVolume, c.readRight);
    }
}

TEST(MixerModel, IndexesOutsideTheImage) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    LineVolume state;
    // Connection 3 lies past the capture's three ports. The query succeeds but reports -1 values
    // and Disabled, and the write succeeds without sending anything.
    EXPECT_TRUE(mixer.QueryLineVolume(kCapture, 3, state));
    EXPECT_EQ(state.LeftVolume, -1);
    EXPECT_EQ(state.RightVolume, -1);
    EXPECT_EQ(state.Mute, -1);
    EXPECT_TRUE(state.Disabled);
    EXPECT_TRUE(mixer.ApplyLineVolume(kCapture, 3, 100, 100, 1));
    EXPECT_TRUE(m.writer.requests.isEmpty());
    // Destination 2 lies past the card's two lines, and -1 names no destination; both fail.
    EXPECT_FALSE(mixer.QueryLineVolume(2, -1, state));
    EXPECT_FALSE(mixer.ApplyLineVolume(2, -1, 100, -1, -1));
    EXPECT_FALSE(mixer.QueryLineVolume(-1, -1, state));
}

TEST(MixerModel, ServerChangesReachTheCallbacks) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    QStringList heard;
    mixer.OnControlChange = [&](QObject* sender, int mixerH, int id) {
        EXPECT_EQ(sender, &mixer);
        heard << QStringLiteral("control %1 %2").arg(mixerH).arg(id);
    };
    mixer.OnLineChange = [&](QObject*, int mixerH, int id) {
        heard << QStringLiteral("line %1 %2").arg(mixerH).arg(id);
    };
    // Ids are read before any change so the expected strings can name them.
    const uint32_t captureVolume = mixer.Destinations().Items(kCapture)->Controls().Items(0)->dwControlID;
    const uint32_t captureLine = mixer.Destinations().Items(kCapture)->Line().dwLineID;
    // The true and false calls for the capture source (index 2) give a control change and a line
    // change. The webcam's source, on another device, gives nothing. The new sink gives a line
    // change with id 0.
    m.service.serverChanged(DeviceKind::Source, 2, true);
    m.service.serverChanged(DeviceKind::Source, 2, false);
    m.service.serverChanged(DeviceKind::Source, 7, true); // the webcam: another device
    m.service.serverChanged(DeviceKind::Sink, 42, false); // a new sink
    EXPECT_EQ(heard, (QStringList{QStringLiteral("control 0 %1").arg(captureVolume),
                                  QStringLiteral("line 0 %1").arg(static_cast<int>(captureLine)),
                                  QStringLiteral("line 0 0")}));
}

TEST(MixerModel, UnitsAndTypes) {
    // Mixer 0..65535 maps onto server 0..65536 (53000 → 53001), and values above the mixer's top
    // clamp to 65536.
    const std::pair<uint32_t, uint32_t> toServer[] = {{0, 0}, {53000, 53001}, {65535, 65536}, {70000, 65536}};
    for (const auto& [mixerVolume, serverVolume] : toServer)
        EXPECT_EQ(ServerMixer::toServerVolume(mixerVolume), serverVolume) << mixerVolume;
    // The reverse clamps too: 98304 gives 65535.
    const std::pair<uint32_t, uint32_t> toMixer[] = {{0, 0}, {53001, 53000}, {65536, 65535}, {98304, 65535}};
    for (const auto& [serverVolume, mixerVolume] : toMixer)
        EXPECT_EQ(ServerMixer::toMixerVolume(serverVolume), mixerVolume) << serverVolume;

    // Known port types decide alone; Unknown falls back to words in the port name.
    const struct {
        PortType type;
        const char* name;
        uint32_t component;
    } ports[] = {
        {PortType::Mic, "x", Mixer::kSrcMicrophone},
        {PortType::Headset, "x", Mixer::kSrcMicrophone},
        {PortType::Line, "x", Mixer::kSrcLine},
        {PortType::Hdmi, "x", Mixer::kSrcDigital},
        {PortType::Unknown, "analog-input-mic", Mixer::kSrcMicrophone},
        {PortType::Unknown, "analog-input-linein", Mixer::kSrcLine},
        {PortType::Unknown, "analog-input", Mixer::kSrcUndefined},
    };
    for (const auto& p : ports)
        EXPECT_EQ(ServerMixer::portComponentType(Port{p.name, {}, p.type, true}), p.component) << p.name;
    // Only microphone, headset and webcam give kSrcMicrophone; other or empty form factors stay
    // undefined.
    const std::pair<const char*, uint32_t> formFactors[] = {{"microphone", Mixer::kSrcMicrophone},
                                                            {"headset", Mixer::kSrcMicrophone},
                                                            {"webcam", Mixer::kSrcMicrophone},
                                                            {"internal", Mixer::kSrcUndefined},
                                                            {"", Mixer::kSrcUndefined}};
    for (const auto& [formFactor, component] : formFactors)
        EXPECT_EQ(ServerMixer::formFactorComponentType(formFactor), component) << formFactor;
}

// FreeItem turns a list into an owner: Clear frees the two items, and the end of the scope frees
// the re-added one, 3 in all. The referring list has no FreeItem, so it frees nothing. Items
// outside 0..Count-1 give nullptr.
TEST(MixerModel, PointerListsOwnTheirItemsOnlyWithFreeItem) {
    int freed = 0;
    int a = 1, b = 2;
    {
        TPointerList<int> owning;
        owning.FreeItem = [&freed](int*) { ++freed; };
        owning.Add(&a);
        owning.Add(&b);
        TPointerList<int> referring;
        referring.Add(&a);
        EXPECT_EQ(owning.Items(1), &b);
        EXPECT_EQ(owning.Items(2), nullptr);
        EXPECT_EQ(owning.Items(-1), nullptr);
        owning.Clear();
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(owning.Count(), 0);
        owning.Add(&a);
    }
    EXPECT_EQ(freed, 3);
}

// A USB headset plugged in or taken away while the program runs: the next
// walk over the devices (the microphone set-up, the bug report) finds the
// devices the server has then, neither skipping the new one nor opening
// one that is gone.
TEST(MixerModel, DevicesThatComeOrGoAreCountedAtTheNextOpen) {
    // The source without a card (the last device) is a muted microphone
    // here, so that a walk that stops early shows.
    SoundServer::Image withWebcam = laptop();
    // Makes the source without a card a muted microphone, so a walk that stops early leaves it
    // muted.
    withWebcam.sources.last().formFactor = "microphone";
    withWebcam.sources.last().mute = true;
    SoundServer::Image withoutWebcam = withWebcam;
    withoutWebcam.cards.removeLast();
    // Drops the webcam's card and its source at index 2 together, so no source is left pointing at
    // a card that is gone.
    withoutWebcam.sources.removeAt(2);
    SoundServer::Image server = withoutWebcam;
    // Each read returns whatever server holds at that moment, so reassigning it stands for
    // plugging or unplugging.
    ServerMixer service([&server] { return server; }, nullptr);
    TMyAudioMixer mixer(service);
    ASSERT_EQ(mixer.DeviceCount(), 2);

    server = withWebcam;
    TestFolder folder;
    MicSetup::BuscarMic(mixer, IniFile(folder.file(QStringLiteral("Config.ini"))));
    // The walk counted again and saw the third device.
    EXPECT_EQ(mixer.DeviceCount(), 3);
    EXPECT_FALSE(service.image().find(DeviceKind::Source, "alsa_input.usb-Webcam.mono")->mute)
        << "the headset plugged in since the start was set up";
    EXPECT_FALSE(service.image().find(DeviceKind::Source, "virtual_mic")->mute) << "and no device after it was skipped";
    EXPECT_EQ(mixer.MixerId(), 2);

    server = withoutWebcam;
    // Opening recounts: with the webcam gone, index 1 is now "Devices without a card".
    mixer.SetMixerId(1);
    EXPECT_EQ(mixer.DeviceCount(), 2);
    EXPECT_EQ(mixer.MixerId(), 1);
    EXPECT_EQ(mixer.ProductName(), QStringLiteral("Devices without a card"));
    mixer.SetMixerId(2);
    EXPECT_EQ(mixer.MixerId(), 1) << "a device number past the server's devices now changes nothing";
}

} // namespace
