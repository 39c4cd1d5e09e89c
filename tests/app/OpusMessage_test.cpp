// Voice messages in Opus end to end: a take recorded from the virtual
// microphone, saved and sent with "Opus (voice)", checked with ffmpeg and
// opusinfo against the take itself and against its GSM 6.10 file; the codec
// dialog's sixth choice beside the five older ones.
#include "VoiceMessageFixture.h"
#include "platform/ProgramFolder.h"
#include "support/MailTestSupport.h"
#include "support/Media.h"
#include "tests/support/SpeechQuality.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One 20 ms Opus frame: how far the decoded length may stray from the take.
constexpr double kFrameSeconds = 0.020;

// A file's audio as ffmpeg decodes it: 16-bit mono at the given rate.
std::vector<int16_t> DecodedSamples(const QString& file, int rate) {
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-ar", QString::number(rate), "-"});
    if (!decode.waitForFinished(120000) || decode.exitCode() != 0)
        return {};
    const QByteArray bytes = decode.readAllStandardOutput();
    std::vector<int16_t> samples(static_cast<size_t>(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// opusinfo's report of a file, or an empty text when it found a fault.
QString OpusInfo(const QString& file) {
    QProcess info;
    info.start("opusinfo", {file});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return {};
    return QString::fromUtf8(info.readAllStandardOutput());
}

using OpusMessageTest = VoiceMessageTest;

TEST_F(OpusMessageTest, MicrophoneTakeSavedAsOpusDecodesToTheTakeAndIsNoLargerThanGsm) {
    recordFromTheMicrophone(2500);
    ASSERT_GT(takeSeconds, 2.0);

    const QString opus = saveAs("Opus (voice)", "message");
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    ASSERT_EQ(dialogs.saveSetups.size(), 1);
    EXPECT_EQ(dialogs.saveSetups[0].filters,
              QStringList({"wav file (*.wav)", "mp3 file (*.mp3)", "opus file (*.opus)"}));
    EXPECT_EQ(dialogs.saveSetups[0].selectedFilter, 3);
    EXPECT_EQ(dialogs.saveSetups[0].defaultSuffix, "opus");
    const QString saved = opus + ".opus";
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(QFile::exists(folder.file("Temp2.opus")));

    const ProbedAudio probed = ProbeAudio(saved);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.codec, "opus");
    EXPECT_EQ(probed.channels, 1);
    EXPECT_NEAR(probed.seconds, takeSeconds, kFrameSeconds);

    const QString info = OpusInfo(saved);
    ASSERT_FALSE(info.isEmpty()) << "opusinfo found a fault";
    EXPECT_TRUE(info.contains("ENCODER=Parlora " PARLORA_VERSION)) << info.toStdString();
    EXPECT_TRUE(info.contains("Channels: 1")) << info.toStdString();
    EXPECT_TRUE(info.contains("Original sample rate: 8000 Hz")) << info.toStdString();
    const QRegularExpressionMatch length = QRegularExpression(R"(Playback length: (\d+)m:([\d.]+)s)").match(info);
    ASSERT_TRUE(length.hasMatch()) << info.toStdString();
    EXPECT_NEAR(length.captured(1).toInt() * 60 + length.captured(2).toDouble(), takeSeconds, kFrameSeconds);

    // The speech is there: the decoded audio follows the take ("temp1.wav",
    // which the job leaves) once lined up; both at 48 kHz by one resampler.
    const std::vector<int16_t> take = DecodedSamples(ProgramFolder::resolve("temp1.wav"), 48000);
    const std::vector<int16_t> decoded = DecodedSamples(saved, 48000);
    ASSERT_FALSE(take.empty());
    const int lag = speech_quality::FindDelay(take, decoded, 48);
    const double correlation = speech_quality::Correlation(take, decoded, lag);
    EXPECT_GT(correlation, 0.9);

    const QString gsm = saveAs("GSM 6.10", "message.wav");
    ASSERT_TRUE(QFile::exists(gsm));
    EXPECT_LE(QFile(saved).size(), QFile(gsm).size());
    std::printf("take %.3f s: opus %lld bytes, decoded %.3f s, correlation %.4f; gsm %lld bytes\n", takeSeconds,
                static_cast<long long>(QFile(saved).size()), probed.seconds, correlation,
                static_cast<long long>(QFile(gsm).size()));
}

TEST_F(OpusMessageTest, SendingHandsTheOpusAttachmentToTheMailClientAndOpensANewTake) {
    TestDesktop desktop;
    desktop.installStandIn("thunderbird");
    desktop.registerHandler("thunderbird %u");
    IniFile(folder.file("Config.ini")).writeString("Mail", "AutoNewFile", "1");
    setCodec("Opus (voice)");
    recordFromTheMicrophone(2500);
    ASSERT_GT(takeSeconds, 2.0);

    window->xpbSendClick();
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    const auto args = desktop.recordedArguments();
    ASSERT_TRUE(args.has_value()) << "the mail client was not started";
    const ComposedMail mail = readAs(ClientKind::Thunderbird, *args);
    ASSERT_EQ(mail.attachments.size(), 1);
    const QString attachment = mail.attachments[0];
    EXPECT_TRUE(QRegularExpression("/PLO_\\d\\d\\p{L}+\\d\\d_\\d{6}\\.opus$").match(attachment).hasMatch())
        << attachment.toStdString();
    const ProbedAudio probed = ProbeAudio(attachment);
    ASSERT_TRUE(probed.ok) << attachment.toStdString();
    EXPECT_EQ(probed.codec, "opus");
    EXPECT_NEAR(probed.seconds, takeSeconds, kFrameSeconds);
    EXPECT_FALSE(window->HasTake); // "AutoNewFile" on: the take is cleared
    EXPECT_EQ(window->MediaPlayer1->length(), 0);
    EXPECT_EQ(window->lbEstado->text(), "New File -> Rec");
}

// The clean-up removes the Opus job's output by its name and the program's
// own attachments; an Opus file of the user's in the folder stays.
TEST_F(OpusMessageTest, CleanUpRemovesTheOpusOutputByNameOnly) {
    ASSERT_TRUE(folder.write("Temp2.opus", "job output"));
    ASSERT_TRUE(folder.write("Temp2-old.opus", "the user's"));
    ASSERT_TRUE(folder.write("PLO_users.opus", "the user's"));
    ASSERT_TRUE(folder.write("PLO_sent.opus", "sent earlier"));
    ProgramFolder::noteOwnFile(folder.file("PLO_sent.opus"));
    window->FMainOnActivate();
    EXPECT_FALSE(QFile::exists(folder.file("Temp2.opus")));
    EXPECT_FALSE(QFile::exists(folder.file("PLO_sent.opus")));
    EXPECT_TRUE(QFile::exists(folder.file("Temp2-old.opus")));
    EXPECT_TRUE(QFile::exists(folder.file("PLO_users.opus")));
}

// A Config.ini written before the sixth choice opens the dialog on the
// same choice; the sixth is stored under its own name.
TEST_F(OpusMessageTest, CodecDialogKeepsTheOlderChoicesAndStoresOpusAsItsOwnValue) {
    const struct {
        const char* stored;
        QRadioButton* TFSetCodec::*button;
    } cases[] = {{"DSP TrueSpeech", &TFSetCodec::rbTrue}, {"GSM 6.10", &TFSetCodec::rbGsm},
                 {"MP3 LQ", &TFSetCodec::rbMP3lq},        {"MP3 MQ", &TFSetCodec::rbMP3mq},
                 {"MP3 HQ", &TFSetCodec::rbMP3hq},        {"Opus (voice)", &TFSetCodec::rbOpus}};
    for (const auto& c : cases) {
        folder.write("Config.ini", QByteArray("[Compressor]\r\nCodec=") + c.stored + "\r\n");
        codecDialog->FormShow();
        EXPECT_TRUE((codecDialog.get()->*c.button)->isChecked()) << c.stored;
    }
    folder.write("Config.ini", "[Compressor]\r\nCodec=GSM 6.10\r\n");
    codecDialog->FormShow();
    codecDialog->rbOpus->setChecked(true);
    codecDialog->xpbtOKClick();
    EXPECT_EQ(IniFile(folder.file("Config.ini")).readString("Compressor", "Codec", ""), "Opus (voice)");
    EXPECT_EQ(window->lbCodec->text(), "Opus (voice)");
    EXPECT_EQ(codecDialog->rbOpus->text(), "&Opus (voice)  ( 1,4 Kb x Second )");
}

} // namespace
