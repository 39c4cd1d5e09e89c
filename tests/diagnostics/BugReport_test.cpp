// The bug report: the log's layout against an expected file for a fixed
// sound server image, its edge cases, the failed file operations, and the
// mail reaching a stand-in mail client with the log attached.

#include "diagnostics/BugReport.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mixer/AMyMixer.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/mixer/ServerImages.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace serverimages;

namespace {

const QByteArray kConfig = "[PRL]\r\nVersion=0.1.0\r\nUserLanguage=\r\n[Controls]\r\nMic=1\r\n";
const QString kLog = QStringLiteral("BugReport.log");

QList<QByteArray> splitCrLf(const QByteArray& bytes) {
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last line end
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << "a line without CR: " << line.toStdString();
        line.chop(1);
    }
    return lines;
}

QList<QByteArray> expectedLines(const QString& name, const QString& folder) {
    QFile file(sourceDir() + QStringLiteral("/tests/diagnostics/expected/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QByteArray bytes = file.readAll();
    bytes.replace("@FOLDER@", folder.toUtf8());
    return splitCrLf(bytes);
}

void expectSameLines(const QList<QByteArray>& actual, const QList<QByteArray>& expected) {
    for (qsizetype n = 0; n < std::min(actual.size(), expected.size()); ++n)
        EXPECT_EQ(actual[n], expected[n]) << "line " << n + 1;
    EXPECT_EQ(actual.size(), expected.size());
}

BugReport::Environment environment(const TestFolder& folder, const QString& system = QStringLiteral("Debian GNU/Linux 12 (Linux 6.1)")) {
    return {folder.path(), system, BugReport::SoundServerLine(QStringLiteral("pulseaudio"), QStringLiteral("16.1"))};
}

class BugReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
        ASSERT_TRUE(folder.write(QStringLiteral("Config.ini"), kConfig));
    }
    TestFolder folder{false};
    ScriptedDialogs dialogs;
    TAFQuickMail mail;
};

TEST_F(BugReportTest, TheLogOfALaptopMatchesTheExpectedFileLineByLine) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    ASSERT_TRUE(BugReport::Run(environment(folder), mixer, mail, nullptr)) << dialogs.shown.join(u'|').toStdString();
    expectSameLines(splitCrLf(folder.read(kLog)), expectedLines(QStringLiteral("laptop.log"), folder.path()));
    EXPECT_EQ(mixer.MixerId(), 2) << "left on the last device";
    EXPECT_TRUE(m.writer.requests.isEmpty()) << "the report only reads";
}

TEST_F(BugReportTest, WithoutASoundCardOnlyTheHeadIsWritten) {
    ImageMixer m(std::nullopt);
    TMyAudioMixer mixer(m.service);
    const BugReport::Environment env{folder.path(), QString(), BugReport::SoundServerLine(QString(), QString())};
    const QList<QByteArray> lines = BugReport::ReportLines(env, {"[PRL]", "Version=0.1.0"}, mixer);
    const QList<QByteArray> expected = {
        QByteArray(45, '*'), "PRL InstallDir=" + folder.path().toUtf8(),
        "Windows version: ", "Sound server: none", QByteArray(45, '*'), "[PRL]", "Version=0.1.0", " ", " ",
        QByteArray(47, '#'), "Nunmers of sound cards:  0", QByteArray(47, '#'), " "};
    expectSameLines(lines, expected);
}

TEST_F(BugReportTest, AnEmptyConfigurationPutsTheBlankLinesRightAfterTheHead) {
    ImageMixer m(std::nullopt);
    TMyAudioMixer mixer(m.service);
    const QList<QByteArray> lines = BugReport::ReportLines(environment(folder), {}, mixer);
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[4], QByteArray(45, '*'));
    EXPECT_EQ(lines[5], " ");
    EXPECT_EQ(lines[6], " ");
    EXPECT_EQ(lines[7], QByteArray(47, '#'));
}

// The mixer service with the controls of one line refused.
class RefusingControls : public ServerMixer {
public:
    RefusingControls(std::optional<SoundServer::Image> image, uint32_t refusedLine)
        : ServerMixer([image] { return image; }, nullptr), refusedLine_(refusedLine) {}
    std::optional<std::vector<Mixer::Control>> controls(int device, uint32_t lineId) override {
        if (lineId == refusedLine_)
            return std::nullopt;
        return ServerMixer::controls(device, lineId);
    }

private:
    uint32_t refusedLine_;
};

TEST_F(BugReportTest, ADestinationWithoutControlsEndsRightAfterItsTargetName) {
    RefusingControls service(laptop(), 0xFFFF0001u); // the laptop's capture line
    TMyAudioMixer mixer(service);
    const QList<QByteArray> lines = BugReport::ReportLines(environment(folder), {}, mixer);
    const qsizetype target = lines.indexOf("Dest Target Name: Built-in Audio", lines.indexOf("*****************|Line: 2|*********************"));
    ASSERT_GT(target, 0);
    EXPECT_EQ(lines[target + 1], QByteArray(47, '*'));
    EXPECT_EQ(lines[target + 3], "Connection: 0 (Internal Microphone)     Type: 4099");
}

TEST(BugReportNames, ControlTypesAreNamedExactValuesFirstThenByTheirBits) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0x20010002, "MIXERCONTROL_CONTROLTYPE_MUTE"},  {0x50030001, "MIXERCONTROL_CONTROLTYPE_VOLUME"},
        {0x70010001, "MIXERCONTROL_CONTROLTYPE_MUX"},   {0x71010001, "MIXERCONTROL_CONTROLTYPE_MIXER"},
        {0x20010003, "AND ! MIXERCONTROL_CONTROLTYPE_MUTE"}, // MONO
        {0x71010003, "AND ! MIXERCONTROL_CONTROLTYPE_MUTE"}, // the MUTE bits come first
        {0x71010005, "AND ! MIXERCONTROL_CONTROLTYPE_MIXER"},
        {0x70010005, "AND ! MIXERCONTROL_CONTROLTYPE_MUX"},
        {0x50030004, ""}, {0, ""}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(BugReport::ControlTypeName(type), QString::fromUtf8(name)) << std::hex << type;
    EXPECT_EQ(BugReport::SoundServerLine(QStringLiteral("pulseaudio"), QStringLiteral("16.1")), QStringLiteral("Sound server: pulseaudio 16.1"));
    EXPECT_FALSE(BugReport::SystemName().isEmpty());
}

TEST_F(BugReportTest, AFileThatCannotBeReadOrWrittenStopsWithAMessageAndNoMail) {
    TestDesktop desktop;
    desktop.installStandIn(QStringLiteral("thunderbird"));
    desktop.registerHandler(QStringLiteral("thunderbird %u"));
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);

    // The log's place is taken by a folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir(kLog));
    EXPECT_FALSE(BugReport::Run(environment(folder), mixer, mail, nullptr));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(folder.file(kLog))) << dialogs.shown[0].toStdString();
    ASSERT_TRUE(QDir(folder.file(kLog)).removeRecursively());

    // No Config.ini.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("Config.ini"))));
    EXPECT_FALSE(BugReport::Run(environment(folder), mixer, mail, nullptr));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith(QStringLiteral("The bug report could not be made:")));
    EXPECT_FALSE(QFile::exists(folder.file(kLog)));

    EXPECT_FALSE(desktop.recordedArguments()) << "no mail";
}

TEST_F(BugReportTest, TheMailReachesTheMailClientWithTheLogAttached) {
    TestDesktop desktop;
    desktop.installStandIn(QStringLiteral("thunderbird"));
    desktop.registerHandler(QStringLiteral("thunderbird %u"));
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    ASSERT_TRUE(BugReport::Run(environment(folder), mixer, mail, nullptr));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
    const auto args = desktop.recordedArguments();
    ASSERT_TRUE(args);
    const ComposedMail received = readAs(ClientKind::Thunderbird, *args);
    EXPECT_EQ(received.to, QStringList{BugReport::SupportAddress()});
    EXPECT_EQ(received.subject, QStringLiteral("Bug Report"));
    EXPECT_EQ(received.body, BugReport::MailLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_TRUE(received.body.startsWith(QStringLiteral("Please, write a bug description")));
    ASSERT_EQ(received.attachments.size(), 1);
    EXPECT_EQ(QFileInfo(received.attachments[0]).fileName(), kLog);
    QFile attached(received.attachments[0]);
    ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
    EXPECT_EQ(attached.readAll(), folder.read(kLog));
    // The component is clear for the next mail.
    EXPECT_TRUE(mail.ToEmail.isEmpty());
    EXPECT_TRUE(mail.FileNames.isEmpty());
}

} // namespace
