// The mixer component and the microphone set-up on the test sound server
// (scripts/test-audio.sh), with virtual devices loaded for each test.

#include "VirtualMicrophone.h"
#include "mixer/AMyMixer.h"
#include "mixer/MicSetup.h"
#include "mixer/server/LiveServerMixer.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using virtualmic::pactl;

class LiveMixer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PulseServer::readImage())
            << "needs the test sound server: source scripts/test-audio.sh; audio_start /tmp/some-dir";
        ASSERT_TRUE(vmic_.loaded());
        // Starting each test muted at 20 % gives ReadsAndSetsASourceOnTheServer its expected Mute
        // 1 and a volume near 13107 (one fifth of 65535). It also means that unmuting in
        // ServerChangesReachOnControlChange is a real change on the server.
        pactl({QStringLiteral("set-source-mute"), QStringLiteral("vmic"), QStringLiteral("1")});
        pactl({QStringLiteral("set-source-volume"), QStringLiteral("vmic"), QStringLiteral("20%")});
    }

    // Where a named source sits in the mixer: destination index, or -1.
    static int destinationOf(TMyAudioMixer& mixer, const QString& description) {
        // A linear search comparing each destination's szName with the source's description. It
        // returns -1 when nothing matches, so callers either assert the index is not negative or
        // rely on the source being listed.
        for (int i = 0; i < mixer.Destinations().Count(); ++i)
            if (mixer.Destinations().Items(i)->Line().szName == description)
                return i;
        return -1;
    }

    // This member is built before SetUp runs. Its device.form_factor=microphone property is what
    // the tests expect to make its connection a kSrcMicrophone, unlike the remapped "Microphone"
    // source, which lacks it.
    virtualmic::VirtualMicrophone vmic_{QStringLiteral("vmic"),
                                        QStringLiteral("device.form_factor=microphone device.description=VirtualMic")};
};

TEST_F(LiveMixer, TheServersDevicesWithoutACardAreOneMixerDevice) {
    LiveServerMixer service;
    TMyAudioMixer mixer(service);
    // All of the server's devices without a card are expected to form a single mixer device,
    // numbered 0.
    ASSERT_EQ(mixer.DeviceCount(), 1);
    EXPECT_EQ(mixer.MixerId(), 0);
    EXPECT_EQ(mixer.ProductName(), QStringLiteral("Devices without a card"));

    // The sinks, then the sources but for their monitors.
    QStringList names;
    for (int i = 0; i < mixer.Destinations().Count(); ++i)
        names << mixer.Destinations().Items(i)->Line().szName;
    // Sinks come first and sources follow, with monitor sources left out; the order here is the
    // order of Destinations().
    EXPECT_EQ(names, (QStringList{QStringLiteral("Speaker"), QStringLiteral("MicFeed"), QStringLiteral("vmicFeed"),
                                  QStringLiteral("Microphone"), QStringLiteral("VirtualMic")}));
    const int vmic = destinationOf(mixer, QStringLiteral("VirtualMic"));
    const TMixerDestination* line = mixer.Destinations().Items(vmic);
    EXPECT_EQ(line->Line().dwComponentType, Mixer::kDstWaveIn);
    EXPECT_EQ(line->Line().cChannels, 2u);
    ASSERT_EQ(line->Connections().Count(), 1);
    EXPECT_EQ(line->Connections().Items(0)->Line().dwComponentType, Mixer::kSrcMicrophone);
    // The remapped microphone says nothing of its form.
    const TMixerDestination* remap = mixer.Destinations().Items(destinationOf(mixer, QStringLiteral("Microphone")));
    EXPECT_EQ(remap->Connections().Items(0)->Line().dwComponentType, Mixer::kSrcUndefined);
    EXPECT_EQ(remap->Line().cChannels, 1u);
}

TEST_F(LiveMixer, ReadsAndSetsASourceOnTheServer) {
    LiveServerMixer service;
    TMyAudioMixer mixer(service);
    const int vmic = destinationOf(mixer, QStringLiteral("VirtualMic"));
    ASSERT_GE(vmic, 0);
    LineVolume state;
    ASSERT_TRUE(mixer.QueryLineVolume(vmic, 0, state));
    EXPECT_EQ(state.Mute, 1);
    EXPECT_FALSE(state.MuteIsSelect);
    EXPECT_TRUE(state.Stereo);
    // 20 % of 65535 is 13107. The tolerance of 2 allows for rounding between the server's scale
    // and the mixer's.
    EXPECT_NEAR(state.LeftVolume, 65535 / 5, 2);

    // The read-back below shows the two volumes landing on separate channels and the source
    // unmuted.
    ASSERT_TRUE(mixer.ApplyLineVolume(vmic, 0, 40000, 20000, 0));
    const QString volume = pactl({QStringLiteral("get-source-volume"), QStringLiteral("vmic")});
    // 40000 on the mixer's 65535 scale is 40000 × 65536 / 65535 ≈ 40000.6 on the server, so pactl
    // shows 40001. 20000 becomes ≈ 20000.3, which shows as 20000.
    EXPECT_TRUE(volume.contains(QStringLiteral("40001 /"))) << volume.toStdString();
    EXPECT_TRUE(volume.contains(QStringLiteral("20000 /"))) << volume.toStdString();
    EXPECT_EQ(pactl({QStringLiteral("get-source-mute"), QStringLiteral("vmic")}), QStringLiteral("Mute: no"));
}

TEST_F(LiveMixer, ServerChangesReachOnControlChange) {
    LiveServerMixer service;
    TMyAudioMixer mixer(service);
    const int vmic = destinationOf(mixer, QStringLiteral("VirtualMic"));
    ASSERT_GE(vmic, 0);
    QList<int> heard;
    // Only the control id is recorded, so the wait below can look for the volume control's id
    // among everything heard.
    mixer.OnControlChange = [&](QObject*, int, int id) { heard << id; };
    QTest::qWait(300); // the listener connects on its own thread
    pactl({QStringLiteral("set-source-mute"), QStringLiteral("vmic"), QStringLiteral("0")});
    // The test treats the destination's first control as its volume control, which is the id a
    // mute change made on the server is expected to report.
    const int volumeControl = static_cast<int>(mixer.Destinations().Items(vmic)->Controls().Items(0)->dwControlID);
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.contains(volumeControl); }, 5000));
    // The next read sees the change made behind the mixer's back.
    LineVolume state;
    ASSERT_TRUE(mixer.QueryLineVolume(vmic, -1, state));
    EXPECT_EQ(state.Mute, 0);
}

TEST_F(LiveMixer, TheSetUpUnmutesTheMicrophoneAtItsVolume) {
    TestFolder folder;
    IniFile config(folder.file(QStringLiteral("Config.ini")));
    // Mic=0 under Controls is what makes BuscarMic act; afterwards the key is expected to read 1.
    ASSERT_TRUE(config.writeString(QStringLiteral("Controls"), QStringLiteral("Mic"), QStringLiteral("0")));
    LiveServerMixer service;
    TMyAudioMixer mixer(service);
    MicSetup::BuscarMic(mixer, config);

    const QString volume = pactl({QStringLiteral("get-source-volume"), QStringLiteral("vmic")});
    // 53000 of 65535 is 53001 of the server's 65536: 81 %.
    EXPECT_EQ(volume.count(QStringLiteral("53001 /  81%")), 2) << volume.toStdString();
    EXPECT_EQ(pactl({QStringLiteral("get-source-mute"), QStringLiteral("vmic")}), QStringLiteral("Mute: no"));
    EXPECT_EQ(config.readString(QStringLiteral("Controls"), QStringLiteral("Mic"), QString()), QStringLiteral("1"));
    // The remapped microphone is no microphone to the mixer: untouched.
    EXPECT_FALSE(pactl({QStringLiteral("get-source-volume"), QStringLiteral("mic")}).contains(QStringLiteral("53001")));
}

TEST(NoServer, TheMixerIsEmpty) {
    // PULSE_SERVER is saved and pointed at a socket that does not exist, so LiveServerMixer finds
    // no server. It is put back only after the inner block has destroyed the mixer and the
    // service.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/parlora-no-server");
    {
        LiveServerMixer service;
        TMyAudioMixer mixer(service);
        EXPECT_EQ(mixer.DeviceCount(), 0);
        EXPECT_EQ(mixer.MixerId(), -1);
        EXPECT_EQ(mixer.Destinations().Count(), 0);
        LineVolume state;
        EXPECT_FALSE(mixer.QueryLineVolume(0, 0, state));
    }
    qputenv("PULSE_SERVER", saved);
}

// The server's default input chosen by the set-up, on the test server: a
// line input as the default gives way to the first microphone, the remapped
// source described "Microphone"; a microphone as the default stays. The
// default is put back afterwards for the tests that follow.
TEST_F(LiveMixer, ALineInputAsTheDefaultGivesWayToAMicrophone) {
    // A destructor restores the server's default source even when an ASSERT below returns early,
    // so later tests start from the same default.
    struct DefaultSourceKept {
        QString saved = pactl({QStringLiteral("get-default-source")});
        ~DefaultSourceKept() { pactl({QStringLiteral("set-default-source"), saved}); }
    } kept;
    // An empty saved name would give the destructor nothing to restore.
    ASSERT_FALSE(kept.saved.isEmpty());
    virtualmic::VirtualMicrophone line{QStringLiteral("vline"), QStringLiteral("device.description=LineIn")};
    ASSERT_TRUE(line.loaded());
    struct Case {
        const char* defaultSource;
        const char* after;
    };
    // Traced cases: the LineIn source vline as default is replaced by mic; vmic, a microphone,
    // stays; mic stays.
    for (const Case& c : {Case{"vline", "mic"}, Case{"vmic", "vmic"}, Case{"mic", "mic"}}) {
        pactl({QStringLiteral("set-default-source"), QString::fromUtf8(c.defaultSource)});
        // A fresh service is built after each change of default, and PreferMicrophone works
        // against it.
        LiveServerMixer service;
        EXPECT_TRUE(MicSetup::PreferMicrophone(service)) << c.defaultSource;
        EXPECT_EQ(pactl({QStringLiteral("get-default-source")}), QString::fromUtf8(c.after)) << c.defaultSource;
    }
}

} // namespace
