// Choosing the input device on the test sound server: three microphones,
// each hearing its own tone (the server's default one 700 Hz, "Mic A"
// 440 Hz, "Mic B" 1000 Hz); a take holds the tone of the chosen one.

#include "VirtualMicrophone.h"
#include "app/UMain.h"
#include "mixer/InputChoice.h"
#include "mixer/UMicrophone.h"
#include "sound/RecordingDevice.h"
#include "sound/pulse/AudioServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using virtualmic::VirtualMicrophone;

constexpr int kRate = 8000;

// Plays a sine tone into a sink for as long as the object lives.
class Tone {
public:
    Tone(const QString& sink, double hertz) {
        player_.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--latency-msec=20"),
                                                QStringLiteral("-d"), sink, QStringLiteral("--rate=8000"),
                                                QStringLiteral("--channels=1"), QStringLiteral("--format=s16le")});
        player_.waitForStarted(5000);
        QByteArray samples(kRate * 2 * 60, Qt::Uninitialized); // a minute
        for (int n = 0; n < kRate * 60; ++n)
            qToLittleEndian<qint16>(static_cast<qint16>(8000 * std::sin(2 * M_PI * hertz * n / kRate)),
                                    samples.data() + 2 * n);
        player_.write(samples);
    }
    ~Tone() {
        player_.kill();
        player_.waitForFinished(5000);
    }

private:
    QProcess player_;
};

// The strength of one frequency in 16-bit mono samples (Goertzel).
double strength(const QByteArray& bytes, double hertz) {
    const double k = 2 * std::cos(2 * M_PI * hertz / kRate);
    double s1 = 0, s2 = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const double s = qFromLittleEndian<qint16>(bytes.constData() + i) + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Which of the three tones the take holds.
int loudestTone(const QByteArray& take) {
    std::map<double, int> byStrength;
    for (int hertz : {440, 700, 1000})
        byStrength[strength(take, hertz)] = hertz;
    return byStrength.rbegin()->second;
}

QByteArray recordTake(TFMain& window) {
    window.xpbRecClick();
    QTest::qWait(1500);
    window.xpbStopClick();
    return window.MediaPlayer1->samples();
}

QStringList listed(const TFMicrophone& dialog) {
    QStringList texts;
    for (int row = 0; row < dialog.lbxDevices->count(); ++row)
        texts << dialog.lbxDevices->item(row)->text();
    return texts;
}

class InputDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(micA.loaded() && micB.loaded())
            << "needs the test sound server: source scripts/test-audio.sh; audio_start /tmp/some-dir";
        AudioServer::setPreferredInput({});
    }
    void TearDown() override { AudioServer::setPreferredInput({}); }

    TestFolder folder;
    ScriptedDialogs dialogs;
    VirtualMicrophone micA{QStringLiteral("micA"), QStringLiteral("device.description=MicA")};
    VirtualMicrophone micB{QStringLiteral("micB"), QStringLiteral("device.description=MicB")};
    Tone defaultTone{QStringLiteral("micfeed"), 700};
    Tone toneA{micA.feedSink(), 440};
    Tone toneB{micB.feedSink(), 1000};
};

TEST_F(InputDevice, TheDialogListsTheRecordingDevicesAndFollowsHotPlugging) {
    TFMicrophone dialog;
    // The default entry names the device it stands for now.
    EXPECT_EQ(listed(dialog),
              (QStringList{QStringLiteral("Default microphone of the system: Microphone"), QStringLiteral("Microphone"),
                           QStringLiteral("MicA"), QStringLiteral("MicB")}));
    EXPECT_EQ(dialog.SelectedName(), QByteArray());
    ASSERT_TRUE(dialog.Select("micB"));
    {
        VirtualMicrophone plugged(QStringLiteral("micC"), QStringLiteral("device.description=MicC"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(dialog).contains(QStringLiteral("MicC")); }, 5000));
        EXPECT_EQ(dialog.SelectedName(), QByteArray("micB"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listed(dialog).contains(QStringLiteral("MicC")); }, 5000));
    // The level bar listens to the selected microphone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.pbLevel->value() > 10; }, 5000));
    dialog.reject();
    EXPECT_EQ(AudioServer::preferredInput(), QByteArray());
    EXPECT_EQ(InputChoice::Stored(IniFile(folder.file(QStringLiteral("Config.ini")))), QByteArray());
}

// A choice that is unplugged while the dialog is open, or was unplugged
// before, stays selected and is marked as not connected: OK keeps the
// stored choice rather than putting the default in its place.
TEST_F(InputDevice, TheDialogKeepsAChoiceThatIsNotConnected) {
    const IniFile config(folder.file(QStringLiteral("Config.ini")));
    auto micC = std::make_unique<VirtualMicrophone>(QStringLiteral("micC"), QStringLiteral("device.description=MicC"));
    ASSERT_TRUE(micC->loaded());
    ASSERT_TRUE(InputChoice::Store(config, "micC"));
    InputChoice::Apply(config);
    {
        TFMicrophone dialog;
        ASSERT_EQ(dialog.SelectedName(), QByteArray("micC"));
        micC.reset();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return listed(dialog).contains(QStringLiteral("MicC (not connected)")); }, 5000))
            << listed(dialog).join(u'|').toStdString();
        EXPECT_EQ(dialog.SelectedName(), QByteArray("micC"));
        dialog.accept();
        EXPECT_EQ(InputChoice::Stored(config), QByteArray("micC"));
    }
    TFMicrophone reopened;
    EXPECT_EQ(listed(reopened).constLast(), QStringLiteral("micC (not connected)"));
    EXPECT_EQ(reopened.SelectedName(), QByteArray("micC"));
    reopened.accept();
    EXPECT_EQ(InputChoice::Stored(config), QByteArray("micC"));
}

TEST_F(InputDevice, ATakeComesFromTheChosenMicrophoneUntilItIsGone) {
    {
        TFMain window;
        EXPECT_EQ(loudestTone(recordTake(window)), 700) << "the server's default before any choice";
        TFMicrophone dialog(&window);
        ASSERT_TRUE(dialog.Select("micB"));
        dialog.accept();
        EXPECT_EQ(InputChoice::Stored(IniFile(folder.file(QStringLiteral("Config.ini")))), QByteArray("micB"));
        window.Descartar();
        EXPECT_EQ(loudestTone(recordTake(window)), 1000);
    }

    // A new start of the program reads the choice from Config.ini.
    AudioServer::setPreferredInput({});
    {
        TFMain window;
        EXPECT_EQ(loudestTone(recordTake(window)), 1000);
        EXPECT_FALSE(window.lbEstado->text().contains(InputChoice::GoneNotice()));
    }

    // The chosen microphone is unplugged: the default records, with a notice.
    micB.unload();
    TFMain window;
    EXPECT_EQ(loudestTone(recordTake(window)), 700);
    EXPECT_TRUE(window.lbEstado->text().contains(InputChoice::GoneNotice())) << window.lbEstado->text().toStdString();
    EXPECT_EQ(InputChoice::Stored(IniFile(folder.file(QStringLiteral("Config.ini")))), QByteArray("micB"))
        << "the choice stays for when it is plugged in again";
}

} // namespace
