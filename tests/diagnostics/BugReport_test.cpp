// The bug report: the log's layout against an expected file for a fixed
// sound server image, its edge cases, the failed file operations, and the
// mail reaching a stand-in mail client with the log attached.

#include "diagnostics/BugReport.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mixer/AMyMixer.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerImages.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace serverimages;

namespace {

// The configuration written into every test's folder before each run. Its CR LF line ends match
// the log's own, so a later check can find "[Controls]\r\nMic=1\r\n" copied into the log
// unchanged.
const QByteArray kConfig = "[PRL]\r\nVersion=0.1.0\r\nUserLanguage=\r\n[Controls]\r\nMic=1\r\n";
// The log's file name in the program folder. Run writes the log there, and the mail test compares
// the attachment's bytes with this file.
const QString kLog = QStringLiteral("BugReport.log");

// Splits at each LF and expects every line, the last one included, to end in CR LF. For
// "a\r\nb\r\n" the split gives "a\r", "b\r" and an empty tail; the tail is dropped and each CR
// chopped, leaving "a" and "b". Empty input gives an empty list.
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

// Reads an expected log from the source tree and puts the test folder's path in place of every
// @FOLDER@ marker, because the log's head names the install folder and that folder differs on each
// run. The file must use CR LF throughout, as splitCrLf checks.
QList<QByteArray> expectedLines(const QString& name, const QString& folder) {
    QFile file(sourceDir() + QStringLiteral("/tests/diagnostics/expected/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QByteArray bytes = file.readAll();
    bytes.replace("@FOLDER@", folder.toUtf8());
    return splitCrLf(bytes);
}

// Compares only up to the shorter list, so each differing line is reported with its 1-based
// number. A log with extra or missing lines at the end then fails only on the final size check.
void expectSameLines(const QList<QByteArray>& actual, const QList<QByteArray>& expected) {
    for (qsizetype n = 0; n < std::min(actual.size(), expected.size()); ++n)
        EXPECT_EQ(actual[n], expected[n]) << "line " << n + 1;
    EXPECT_EQ(actual.size(), expected.size());
}

// Builds what Run and ReportLines take: the program folder, a fixed system name so the log does
// not depend on the host, and a fixed sound server line.
BugReport::Environment environment(const TestFolder& folder,
                                   const QString& system = QStringLiteral("Debian GNU/Linux 12 (Linux 6.1)")) {
    return {folder.path(), system, BugReport::SoundServerLine(QStringLiteral("pulseaudio"), QStringLiteral("16.1"))};
}

class BugReportTest : public ::testing::Test {
protected:
    // Clears the global active language and its loaded texts so that no earlier test's language
    // reaches this log, then writes the configuration that Run reads.
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
        ASSERT_TRUE(folder.write(QStringLiteral("Config.ini"), kConfig));
    }
    TestFolder folder{false};
    // Records every message Run shows; tests count them, search them, or join them into failure
    // output.
    ScriptedDialogs dialogs;
    // The mail component handed to Run; the mail test checks afterwards that its recipient and
    // file lists are empty.
    TAFQuickMail mail;
};

TEST_F(BugReportTest, TheLogOfALaptopMatchesTheExpectedFileLineByLine) {
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    // On failure, prints every message shown, joined by "|".
    ASSERT_TRUE(BugReport::Run(environment(folder), mixer, mail, nullptr)) << dialogs.shown.join(u'|').toStdString();
    expectSameLines(splitCrLf(folder.read(kLog)), expectedLines(QStringLiteral("laptop.log"), folder.path()));
    // The report walks the devices in order and leaves the mixer on the last one, id 2 in this
    // image.
    EXPECT_EQ(mixer.MixerId(), 2) << "left on the last device";
    // The server's writer received no request, so making the report changed nothing on the server.
    EXPECT_TRUE(m.writer.requests.isEmpty()) << "the report only reads";
}

TEST_F(BugReportTest, WithoutASoundCardOnlyTheHeadIsWritten) {
    ImageMixer m(std::nullopt);
    TMyAudioMixer mixer(m.service);
    // With an empty system name and an empty server name and version, the head still prints its
    // labels: the system label is followed by nothing and the server line reads "none".
    const BugReport::Environment env{folder.path(), QString(), BugReport::SoundServerLine(QString(), QString())};
    // ReportLines takes the configuration already split into lines and returns the log's lines
    // without their line ends.
    const QList<QByteArray> lines = BugReport::ReportLines(env, {"[PRL]", "Version=0.1.0"}, mixer);
    // Layout: a 45-star rule, the install folder, system and server lines, a second 45-star rule,
    // the configuration lines, two lines holding one space each, the card count between two
    // 47-hash rules, and a final one-space line.
    const QList<QByteArray> expected = {QByteArray(45, '*'),
                                        "PRL InstallDir=" + folder.path().toUtf8(),
                                        "Windows version: ",
                                        "Sound server: none",
                                        QByteArray(45, '*'),
                                        "[PRL]",
                                        "Version=0.1.0",
                                        " ",
                                        " ",
                                        QByteArray(47, '#'),
                                        "Nunmers of sound cards:  0",
                                        QByteArray(47, '#'),
                                        " "};
    expectSameLines(lines, expected);
}

TEST_F(BugReportTest, AnEmptyConfigurationPutsTheBlankLinesRightAfterTheHead) {
    ImageMixer m(std::nullopt);
    TMyAudioMixer mixer(m.service);
    // An empty configuration makes the head five lines, numbered 0 to 4. The two one-space lines
    // therefore sit at 5 and 6, and the hash rule at 7.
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
    // The lambda holds its own copy of the image, so every query from the mixer sees this one
    // image.
    RefusingControls(std::optional<SoundServer::Image> image, uint32_t refusedLine)
        : ServerMixer([image] { return image; }, nullptr), refusedLine_(refusedLine) {}
    // Returning nullopt makes the controls of the refused line unreadable. Every other line goes
    // through to ServerMixer unchanged.
    std::optional<std::vector<Mixer::Control>> controls(int device, uint32_t lineId) override {
        if (lineId == refusedLine_)
            return std::nullopt;
        return ServerMixer::controls(device, lineId);
    }

private:
    uint32_t refusedLine_;
};

TEST_F(BugReportTest, ADestinationWithoutControlsEndsRightAfterItsTargetName) {
    // 0xFFFF0001 is the line this test refuses; the report must still write that destination's
    // head.
    RefusingControls service(laptop(), 0xFFFF0001u); // the laptop's capture line
    TMyAudioMixer mixer(service);
    const QList<QByteArray> lines = BugReport::ReportLines(environment(folder), {}, mixer);
    const qsizetype target = lines.indexOf("Dest Target Name: Built-in Audio",
                                           lines.indexOf("*****************|Line: 2|*********************"));
    ASSERT_GT(target, 0);
    // With no controls to list, the destination's block closes at once with the 47-star rule. The
    // connection line follows two lines later.
    EXPECT_EQ(lines[target + 1], QByteArray(47, '*'));
    EXPECT_EQ(lines[target + 3], "Connection: 0 (Internal Microphone)     Type: 4099");
}

TEST(BugReportNames, ControlTypesAreNamedExactValuesFirstThenByTheirBits) {
    // The four exact values get their plain names. Any other value gets "AND ! " and the name of
    // the first type whose bits it holds, with MUTE tried before MIXER and MUX, as 0x71010003
    // shows. A value holding none of these bits gets an empty name, and so does zero.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x20010002, "MIXERCONTROL_CONTROLTYPE_MUTE"},
        {0x50030001, "MIXERCONTROL_CONTROLTYPE_VOLUME"},
        {0x70010001, "MIXERCONTROL_CONTROLTYPE_MUX"},
        {0x71010001, "MIXERCONTROL_CONTROLTYPE_MIXER"},
        {0x20010003, "AND ! MIXERCONTROL_CONTROLTYPE_MUTE"}, // MONO
        {0x71010003, "AND ! MIXERCONTROL_CONTROLTYPE_MUTE"}, // the MUTE bits come first
        {0x71010005, "AND ! MIXERCONTROL_CONTROLTYPE_MIXER"},
        {0x70010005, "AND ! MIXERCONTROL_CONTROLTYPE_MUX"},
        {0x50030004, ""},
        {0, ""}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(BugReport::ControlTypeName(type), QString::fromUtf8(name)) << std::hex << type;
    EXPECT_EQ(BugReport::SoundServerLine(QStringLiteral("pulseaudio"), QStringLiteral("16.1")),
              QStringLiteral("Sound server: pulseaudio 16.1"));
    // SystemName reads the host, so only that it is non-empty can be checked.
    EXPECT_FALSE(BugReport::SystemName().isEmpty());
}

TEST_F(BugReportTest, AFileThatCannotBeReadOrWrittenStopsWithAMessageAndNoMail) {
    // Registers a mail handler so that any mail Run sent would be recorded and caught by the last
    // check.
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
    // Removes that folder so the second case gets as far as reading the configuration.
    ASSERT_TRUE(QDir(folder.file(kLog)).removeRecursively());

    // No Config.ini.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("Config.ini"))));
    EXPECT_FALSE(BugReport::Run(environment(folder), mixer, mail, nullptr));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith(QStringLiteral("The bug report could not be made:")));
    // A missing configuration stops Run with the generic message and leaves no log file behind.
    EXPECT_FALSE(QFile::exists(folder.file(kLog)));

    // recordedArguments is empty when the handler never ran, so neither failed run passed anything
    // to a mail client.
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
    // Parses the arguments the handler received, in the form that client kind expects, into
    // recipients, subject, body and attachments.
    const ComposedMail received = readAs(ClientKind::Thunderbird, *args);
    EXPECT_EQ(received.to, QStringList{BugReport::SupportAddress()});
    EXPECT_EQ(received.subject, QStringLiteral("Bug Report"));
    // The body is MailLines with each line ended by CR LF, the last one included.
    EXPECT_EQ(received.body, BugReport::MailLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_TRUE(received.body.startsWith(QStringLiteral("Please, write a bug description")));
    ASSERT_EQ(received.attachments.size(), 1);
    EXPECT_EQ(QFileInfo(received.attachments[0]).fileName(), kLog);
    QFile attached(received.attachments[0]);
    ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
    // The attachment's path may differ from the log's, so comparing the bytes shows that the file
    // sent is the log that was written.
    EXPECT_EQ(attached.readAll(), folder.read(kLog));
    // The component is clear for the next mail.
    EXPECT_TRUE(mail.ToEmail.isEmpty());
    EXPECT_TRUE(mail.FileNames.isEmpty());
}

// Every other reader of the program folder finds its files without regard
// to case; so does the report, in a folder whose name is not ASCII.
TEST_F(BugReportTest, TheSettingsAreFoundWhateverTheCaseOfTheirName) {
    TestDesktop desktop;
    desktop.installStandIn(QStringLiteral("thunderbird"));
    desktop.registerHandler(QStringLiteral("thunderbird %u"));
    ImageMixer m(laptop());
    TMyAudioMixer mixer(m.service);
    // The trailing "/" lets each file name below be appended to this path directly.
    const QString grabaciones = folder.file(QString::fromUtf8("Grabaci\u00f3n \u00e9t\u00e9/"));
    ASSERT_TRUE(QDir().mkpath(grabaciones));
    // Each pass uses a different case for the configuration's name, and each must be found.
    for (const char* name : {"config.ini", "CONFIG.INI"}) {
        SCOPED_TRACE(name);
        // Removes the previous pass's log; QFile::remove simply returns false when there is none.
        QFile::remove(grabaciones + kLog);
        // Removes every .ini so that only the name written in this pass exists.
        for (const QString& old : QDir(grabaciones).entryList({QStringLiteral("*.ini")}, QDir::Files))
            QFile::remove(grabaciones + old);
        QFile config(grabaciones + QString::fromLatin1(name));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(kConfig);
        config.close();
        BugReport::Environment env = environment(folder);
        // Only the program folder changes; the system and server lines stay fixed.
        env.programFolder = grabaciones;
        ASSERT_TRUE(BugReport::Run(env, mixer, mail, nullptr)) << dialogs.shown.join(u'|').toStdString();
        QFile log(grabaciones + kLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The configuration's lines reach the log with their CR LF ends.
        EXPECT_TRUE(log.readAll().contains("[Controls]\r\nMic=1\r\n"));
    }
}

// A Bluetooth device's address names one person's headset: the log keeps
// its first three bytes (the maker, which tells the chip) and masks the
// rest, wherever it stands.
TEST(BugReportAddresses, BluetoothAddressesKeepOnlyTheirMakersPart) {
    struct Case {
        QByteArray line, logged;
    };
    // An address is six hex pairs joined by one separator, either "_" or ":", used the same way
    // throughout. Its first three pairs are kept and each later pair becomes XX, letter case kept.
    // Every address on a line is masked. A line is left as it is when it has three pairs only,
    // mixed separators, no separators, or more hex letters right before the first pair.
    const Case cases[] = {
        {"Product Name: bluez_card.AC_80_0A_12_34_56", "Product Name: bluez_card.AC_80_0A_XX_XX_XX"},
        {"InputDevice=bluez_input.ac_80_0a_12_34_5f.0", "InputDevice=bluez_input.ac_80_0a_XX_XX_XX.0"},
        {"Dest Target Name: AC:80:0A:12:34:56 (headset)", "Dest Target Name: AC:80:0A:XX:XX:XX (headset)"},
        {"two: 00_11_22_33_44_55 and 66:77:88:99:AA:BB", "two: 00_11_22_XX_XX_XX and 66:77:88:XX:XX:XX"},
        // Not an address: times, versions, mixed separators, hex words.
        {"Started 12:34:56", "Started 12:34:56"},
        {"AC_80:0A_12:34_56", "AC_80:0A_12:34_56"},
        {"Version=0.1.0", "Version=0.1.0"},
        {"id 0xAC800A123456", "id 0xAC800A123456"},
        {"ABAC_80_0A_12_34_56", "ABAC_80_0A_12_34_56"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BugReport::WithoutDeviceAddresses(c.line), c.logged) << c.line.toStdString();
}

TEST_F(BugReportTest, TheLogOfABluetoothHeadsetHasNoFullAddress) {
    SoundServer::Image image;
    image.serverName = QStringLiteral("pulseaudio");
    image.serverVersion = QStringLiteral("16.1");
    // The card and the source are both named by an address, and the configuration below holds one
    // too, so all three places where an address can reach the log are covered.
    image.cards = {{3, "bluez_card.AC_80_0A_12_34_56", QString()}};
    image.sources = {source(4, "bluez_input.AC_80_0A_12_34_56.0", "bluez_input.AC_80_0A_12_34_56.0", 3, 1)};
    ImageMixer m(image);
    TMyAudioMixer mixer(m.service);
    const QList<QByteArray> config = {"[Controls]", "InputDevice=bluez_input.AC_80_0A_12_34_56.0"};
    // Joined with CR LF so the whole log can be searched as one text.
    const QByteArray log = BugReport::ReportLines(environment(folder), config, mixer).join("\r\n");
    EXPECT_TRUE(log.contains("Product Name: bluez_card.AC_80_0A_XX_XX_XX")) << log.toStdString();
    EXPECT_TRUE(log.contains("InputDevice=bluez_input.AC_80_0A_XX_XX_XX.0"));
    // No trace of the masked pairs remains anywhere, including lines not checked by name above.
    EXPECT_FALSE(log.contains("12_34_56")) << log.toStdString();
}

// A headset plugged in or taken away after the program started: the report
// walks the devices the server has when it is made.
TEST_F(BugReportTest, DevicesThatCameOrWentSinceTheStartAreReportedAsTheyAreNow) {
    // The laptop image without its last card and its third source.
    SoundServer::Image withoutWebcam = laptop();
    withoutWebcam.cards.removeLast();
    withoutWebcam.sources.removeAt(2);
    struct Case {
        const char* what;
        SoundServer::Image atStart, now;
        QList<QByteArray> products;
    };
    const Case cases[] = {
        {"plugged in",
         withoutWebcam,
         laptop(),
         {"Product Name: Built-in Audio", "Product Name: HD Webcam C270", "Product Name: Devices without a card"}},
        {"taken away",
         laptop(),
         withoutWebcam,
         {"Product Name: Built-in Audio", "Product Name: Devices without a card"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundServer::Image server = c.atStart;
        // The lambda reads `server` by reference, so each query returns whatever `server` holds at
        // that moment.
        ServerMixer service([&server] { return server; }, nullptr);
        TMyAudioMixer mixer(service);
        // The image changes after the mixer was built, as a device plugged in or removed after
        // start-up would.
        server = c.now;
        const QList<QByteArray> lines = BugReport::ReportLines(environment(folder), {}, mixer);
        QList<QByteArray> products;
        for (const QByteArray& line : lines)
            if (line.startsWith("Product Name: "))
                products << line;
        EXPECT_EQ(products, c.products);
        // No device in the report carries the id -1.
        EXPECT_FALSE(lines.contains("Mixer ID: -1"));
        // The card count equals the number of product lines, and that count includes the "Devices
        // without a card" entry.
        EXPECT_TRUE(lines.contains("Nunmers of sound cards:  " + QByteArray::number(c.products.size())));
    }
}

} // namespace
