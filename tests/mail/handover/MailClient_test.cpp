#include "mail/handover/AttachmentOutbox.h"
#include "mail/handover/ClientLauncher.h"
#include "mail/handover/ComposeCommand.h"
#include "mail/handover/DesktopEntry.h"
#include "mail/handover/DesktopMailClient.h"
#include "mail/handover/MailEncoding.h"
#include "mail/handover/MailtoHandler.h"
#include "mail/handover/SandboxedClient.h"
#include "support/FileSizeLimit.h"
#include "support/MailTestSupport.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

#include <sys/time.h>
#include <unistd.h>

namespace {

const char* kindName(ClientKind kind) {
    switch (kind) {
    case ClientKind::Thunderbird: return "thunderbird";
    case ClientKind::Evolution: return "evolution";
    case ClientKind::KMail: return "kmail";
    case ClientKind::ClawsMail: return "claws-mail";
    case ClientKind::Other: return "othermail";
    }
    return "";
}

// CRLF is replaced first so a pair becomes one space, not two: "a\r\nb" gives "a b", and a lone \r
// or \n also gives a space. Subjects and recipients are expected in this form, the body is not.
QString withoutLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The text of a recipient as the user would read it in the compose window.
QString unquoted(const QString& recipient) {
    if (recipient.size() < 2 || !recipient.startsWith(u'"') || !recipient.endsWith(u'"'))
        return recipient;
    QString out;
    const QString inner = recipient.mid(1, recipient.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\' && i + 1 < inner.size())
            ++i;
        out += inner[i];
    }
    return out;
}

// ---------------------------------------------------------------------------
// Hostile values: each goes into the subject, a body line, a To and a Cc
// recipient and an attachment's file name, for every client. The client
// must see that value in those fields only: the same recipients, the one
// attachment, no other field or option.

const char* const kHostileValues[] = {
    "a@b.c?attach=/etc/passwd",
    "x',attachment='file:///etc/passwd",
    "x\",attachment=\"file:///etc/passwd",
    "--help",
    "-compose",
    "a@b.c, evil@example.net; other@example.net",
    "unbalanced \"quote, here",
    "it's \"quoted\"",
    "100% %41%2C%0A%26attach%3D%2Fetc%2Fpasswd",
    "line1\nBcc: evil@example.net\r\nline3",
    "&attach=/etc/passwd&x=",
    "mailto:evil@example.net?attach=/etc/passwd",
    "file:///etc/passwd",
    "+plus+ sign=",
    "\u00fcn\u00efc\u00f6d\u00e9 \u20ac",
};

// One test instance: a client kind paired with one of kHostileValues.
struct HostileCase {
    ClientKind kind;
    const char* value;
};

// Google Test finds this through argument lookup and prints it in failure messages in place of the
// struct's raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << kindName(c.kind) << " with \"" << c.value << '"'; }

class HostileValueTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileValueTest, ChangesOnlyTheTextOfItsOwnField) {
    const QString value = QString::fromUtf8(GetParam().value);
    const ClientKind kind = GetParam().kind;
    QString fileName = value;
    fileName.replace(u'/', u'_');
    const QString attachment = QStringLiteral("/tmp/outbox/send-ab12/") + fileName + QStringLiteral(".wav");

    MailMessage message;
    message.subject = value;
    message.body = QStringLiteral("Hello\r\n") + value + QStringLiteral("\r\n");
    message.to = {value, QStringLiteral("friend@example.org")};
    message.cc = {value};
    message.attachments = {attachment};

    // The Exec line is the bare kind name with %u, so the plan goes through the kind's own compose
    // arguments, or a mailto address for Other.
    const auto plan = MailHandover::planLaunch({QLatin1String(kindName(kind)), QStringLiteral("%u")}, message);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->program, QLatin1String(kindName(kind)));
    const ComposedMail seen = readAs(kind, plan->arguments);

    // No field or option beyond those set: a value that opened a Bcc, an attach or a new option
    // would show up here.
    EXPECT_TRUE(seen.otherFields.isEmpty()) << seen.otherFields.join(u'|').toStdString();
    EXPECT_EQ(seen.subject, withoutLineBreaks(value));
    // The body must arrive exactly, its CRLFs included; only single-line fields get their line
    // breaks turned into spaces.
    EXPECT_EQ(seen.body, message.body);
    // Exactly two To recipients: a value with commas or semicolons must stay one recipient, quoted
    // if needed, which is why unquoted() is compared.
    ASSERT_EQ(seen.to.size(), 2) << seen.to.join(u'|').toStdString();
    EXPECT_EQ(unquoted(seen.to[0]), withoutLineBreaks(value));
    EXPECT_EQ(seen.to[1], QStringLiteral("friend@example.org"));
    ASSERT_EQ(seen.cc.size(), 1) << seen.cc.join(u'|').toStdString();
    EXPECT_EQ(unquoted(seen.cc[0]), withoutLineBreaks(value));
    EXPECT_TRUE(seen.bcc.isEmpty());
    // ClientKind::Other gets only a mailto address, which carries no attachment, and the plan says
    // so through attachmentsIncluded.
    if (kind == ClientKind::Other) {
        EXPECT_TRUE(seen.attachments.isEmpty());
        EXPECT_FALSE(plan->attachmentsIncluded);
    } else {
        EXPECT_EQ(seen.attachments, QStringList{attachment});
        EXPECT_TRUE(plan->attachmentsIncluded);
    }
}

// Every kind with every value: 5 kinds times 15 values gives 75 cases, kind by kind, so indexes 0
// to 14 are ClientKind::Thunderbird and 60 to 74 are ClientKind::Other.
std::vector<HostileCase> allHostileCases() {
    std::vector<HostileCase> cases;
    for (ClientKind kind :
         {ClientKind::Thunderbird, ClientKind::Evolution, ClientKind::KMail, ClientKind::ClawsMail, ClientKind::Other})
        for (const char* value : kHostileValues)
            cases.push_back({kind, value});
    return cases;
}

// Test names may hold only letters, digits and underscores, so the dash of claws-mail becomes _:
// the first ClientKind::ClawsMail case is named claws_mail_45.
INSTANTIATE_TEST_SUITE_P(AllClients, HostileValueTest, ::testing::ValuesIn(allHostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             QString name = QLatin1String(kindName(info.param.kind)) + QStringLiteral("_") +
                                            QString::number(info.index);
                             return name.replace(u'-', u'_').toStdString();
                         });

// Random texts over an alphabet of every character the clients' parsers
// give a meaning to, with a fixed seed so that a failure repeats.
TEST(HostileValueMix, RandomTextsReachEveryClientUnchanged) {
    const QString alphabet = QStringLiteral(",;:'\"%&?=+@<>\\/ -#\r\n\tabc01%2C%27\u00e9\u20ac");
    // The output of std::mt19937 is fixed by the C++ standard, so the same 300 texts come out on
    // every platform.
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        QString text;
        // Lengths run from 1 to 24, since random() % 24 gives 0 to 23.
        const int length = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        MailMessage m;
        m.subject = text;
        m.body = text;
        m.to = {text};
        // The text is also a Bcc recipient next to a plain address, so the Bcc list's size is
        // checked as well.
        m.bcc = {text, QStringLiteral("b@example.org")};
        m.attachments = {QStringLiteral("/tmp/") + QString(text).replace(u'/', u'_')};
        // ClientKind::Other is left out: a mailto address carries no attachment, and attachments
        // are compared below.
        for (ClientKind kind :
             {ClientKind::Thunderbird, ClientKind::Evolution, ClientKind::KMail, ClientKind::ClawsMail}) {
            const auto plan = MailHandover::planLaunch({QLatin1String(kindName(kind)), QStringLiteral("%u")}, m);
            ASSERT_TRUE(plan);
            const ComposedMail seen = readAs(kind, plan->arguments);
            const std::string where = std::string(kindName(kind)) + " with \"" + text.toStdString() + '"';
            EXPECT_TRUE(seen.otherFields.isEmpty()) << where;
            EXPECT_EQ(seen.subject, withoutLineBreaks(text)) << where;
            EXPECT_EQ(seen.body, text) << where;
            const QString expectedRecipient = withoutLineBreaks(text).trimmed();
            if (expectedRecipient.isEmpty()) {
                EXPECT_TRUE(seen.to.isEmpty()) << where;
            } else {
                ASSERT_EQ(seen.to.size(), 1) << where;
                // Both sides are trimmed, so spaces at the ends of the text are not required to
                // arrive.
                EXPECT_EQ(unquoted(seen.to[0]).trimmed(), expectedRecipient) << where;
            }
            EXPECT_EQ(seen.bcc.size(), expectedRecipient.isEmpty() ? 1 : 2) << where;
            EXPECT_EQ(seen.attachments, m.attachments) << where;
        }
    }
}

TEST(SafeRecipient, KeepsSingleMailboxesAndQuotesEverythingElse) {
    struct Case {
        const char* line;
        const char* expected;
    } const cases[] = {
        {"friend@example.org", "friend@example.org"},
        {"Ann Smith <ann@example.org>", "Ann Smith <ann@example.org>"},
        {"\"Smith, Ann\" <ann@example.org>", "\"Smith, Ann\" <ann@example.org>"},
        {"a@b.c, d@e.f", "\"a@b.c, d@e.f\""},
        {"a@b.c; d@e.f", "\"a@b.c; d@e.f\""},
        {"group: a@b.c;", "\"group: a@b.c;\""},
        {"file:///etc/passwd", "\"file:///etc/passwd\""},
        {"odd \"quote", "\"odd \\\"quote\""},
        {"back\\slash, x", "\"back\\\\slash, x\""},
        {"two\nlines", "two lines"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailHandover::safeRecipient(QString::fromUtf8(c.line)), QString::fromUtf8(c.expected)) << c.line;
}

// Without attachments only subject and body follow the address, each percent-encoded with & and ?
// escaped: "S & T?" gives S%20%26%20T%3F. With true an attach field follows whose file URL is
// encoded twice: the URL already holds a%2Cb%20c, and encoding it again turns each % into %25,
// giving a%252Cb%2520c.
TEST(MailtoUrl, EncodesEveryFieldAndSeparatesWithLiteralDelimitersOnly) {
    MailMessage m;
    m.to = {QStringLiteral("a@b.c")};
    m.subject = QStringLiteral("S & T?");
    m.body = QStringLiteral("x=1\r\n");
    m.attachments = {QStringLiteral("/tmp/a,b c.wav")};
    EXPECT_EQ(MailHandover::mailtoUrl(m, false),
              QStringLiteral("mailto:a@b.c?subject=S%20%26%20T%3F&body=x%3D1%0D%0A"));
    EXPECT_EQ(
        MailHandover::mailtoUrl(m, true),
        QStringLiteral(
            "mailto:a@b.c?subject=S%20%26%20T%3F&body=x%3D1%0D%0A&attach=file%3A%2F%2F%2Ftmp%2Fa%252Cb%2520c.wav"));
}

// ---------------------------------------------------------------------------
// Desktop files and Exec lines.

TEST(SplitExec, FollowsTheDesktopEntryQuotingRules) {
    // The file text goes through two layers, the key-file escapes first and the Exec quoting
    // second. So a\sb gives a space that then splits into a and b, and inside quotes \\" in the
    // file becomes \" and then a plain ". An unterminated quote or an empty line gives no words,
    // while "" gives one empty word.
    struct Case {
        const char* exec;
        QStringList expected;
    } const cases[] = {
        {"thunderbird %u", {"thunderbird", "%u"}},
        {"  /usr/bin/evolution   %U ", {"/usr/bin/evolution", "%U"}},
        {"\"/opt/My Mail/tb\" -compose %u", {"/opt/My Mail/tb", "-compose", "%u"}},
        {"env GDK_BACKEND=x11 kmail %u", {"env", "GDK_BACKEND=x11", "kmail", "%u"}},
        {"prog \"a \\\\\"b\\\\\" \\\\$c\"", {"prog", "a \"b\" $c"}},
        {"prog a\\sb", {"prog", "a", "b"}},
        {"prog \"\"", {"prog", ""}},
        {"prog \"unterminated", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailHandover::splitExec(QString::fromUtf8(c.exec)), c.expected) << c.exec;
}

// As the cases show, env and its NAME=value words are skipped, and a full path or a longer program
// name still counts, with several names mapping to one family. For flatpak only a run line counts,
// judged by --command= when given, else by the app id; Other is expected as an empty string.
TEST(IdentifyClient, KnowsTheFamiliesByProgramName) {
    struct Case {
        QStringList exec;
        ClientKind kind;
    } const cases[] = {
        {{"thunderbird", "%u"}, ClientKind::Thunderbird},
        {{"/usr/lib/thunderbird/thunderbird-bin", "%u"}, ClientKind::Thunderbird},
        {{"icedove", "%u"}, ClientKind::Thunderbird},
        {{"betterbird", "%u"}, ClientKind::Thunderbird},
        {{"/usr/bin/evolution", "%U"}, ClientKind::Evolution},
        {{"kmail", "%u"}, ClientKind::KMail},
        {{"env", "A=1", "kmail", "%u"}, ClientKind::KMail},
        {{"claws-mail", "%u"}, ClientKind::ClawsMail},
        // Inside a Flatpak: by the command it runs, else by its app id.
        {{"flatpak", "run", "org.mozilla.Thunderbird", "%u"}, ClientKind::Thunderbird},
        {{"/usr/bin/flatpak", "run", "--branch=stable", "--command=evolution", "org.gnome.Evolution", "%U"},
         ClientKind::Evolution},
        {{"flatpak", "run", "--command=claws-mail", "org.claws_mail.Claws-Mail", "%u"}, ClientKind::ClawsMail},
        {{"flatpak", "run", "org.example.Mailer", "%u"}, ClientKind::Other},
        {{"flatpak", "install", "thunderbird"}, ClientKind::Other},
        {{"/snap/bin/thunderbird", "%u"}, ClientKind::Thunderbird},
        {{"sylpheed", "%u"}, ClientKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailHandover::identify(c.exec),
                  c.kind == ClientKind::Other ? QString() : QLatin1String(kindName(c.kind)))
            << c.exec.join(u' ').toStdString();
}

TEST(PlanLaunch, KeepsTheEnvPrefixOfAKnownClient) {
    MailMessage m;
    m.subject = QStringLiteral("Hi");
    const auto plan = MailHandover::planLaunch({"env", "GDK_BACKEND=x11", "thunderbird", "-P", "%u"}, m);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->program, QStringLiteral("env"));
    // Only env, its setting and the client program survive; the Exec line's other words, here -P
    // and %u, give way to the compose arguments, and an empty body still yields body=.
    EXPECT_EQ(plan->arguments, (QStringList{"GDK_BACKEND=x11", "thunderbird", "-compose", "subject=Hi,body="}));
}

// A Flatpak client starts through its own "flatpak run" line; its field
// codes and file forwarding markers are dropped.
TEST(PlanLaunch, KeepsTheFlatpakRunOfAKnownClient) {
    MailMessage m;
    m.subject = QStringLiteral("Hi");
    const auto plan = MailHandover::planLaunch({"/usr/bin/flatpak", "run", "--branch=stable", "--command=thunderbird",
                                                "--file-forwarding", "org.mozilla.Thunderbird", "@@u", "%u", "@@"},
                                               m);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->program, QStringLiteral("/usr/bin/flatpak"));
    // Every flatpak word up to and including the app id is kept, --file-forwarding too, while @@u,
    // %u and @@ are dropped and the compose arguments follow the app id.
    EXPECT_EQ(plan->arguments, (QStringList{"run", "--branch=stable", "--command=thunderbird", "--file-forwarding",
                                            "org.mozilla.Thunderbird", "-compose", "subject=Hi,body="}));
}

// Which sandbox a handler runs in decides where its copies go: a folder
// that the sandbox lets it read, and never a path that a name could make.
TEST(SandboxOfEntry, FindsTheSandboxAndItsFolderFromTheEntry) {
    // Each case writes a desktop entry with its own keys and pairs it with an Exec line. A Snap
    // instance such as thunderbird_beta gives /home/u/snap/thunderbird_beta/common/ plus the
    // outbox name; an app id with .. or a snap name with a slash makes sandboxOfEntry report
    // Sandbox::None, and the program's own outbox is used.
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray keys;
        QStringList exec;
        MailHandover::Sandbox kind;
        const char* outbox; // under the home folder; "" for the program's own
    } cases[] = {
        {"plain package", "", {"thunderbird", "%u"}, MailHandover::Sandbox::None, ""},
        {"Flatpak by its key",
         "X-Flatpak=org.mozilla.Thunderbird\n",
         {"thunderbird", "%u"},
         MailHandover::Sandbox::Flatpak,
         "/.var/app/org.mozilla.Thunderbird/cache/parlora-outbox"},
        {"Flatpak by its Exec line",
         "",
         {"flatpak", "run", "--command=evolution", "org.gnome.Evolution", "%u"},
         MailHandover::Sandbox::Flatpak,
         "/.var/app/org.gnome.Evolution/cache/parlora-outbox"},
        {"Snap by its key",
         "X-SnapInstanceName=thunderbird_beta\n",
         {"thunderbird", "%u"},
         MailHandover::Sandbox::Snap,
         "/snap/thunderbird_beta/common/parlora-outbox"},
        {"Snap by its program",
         "",
         {"/snap/bin/thunderbird", "%u"},
         MailHandover::Sandbox::Snap,
         "/snap/thunderbird/common/parlora-outbox"},
        {"app id that climbs out", "X-Flatpak=../../.ssh\n", {"thunderbird", "%u"}, MailHandover::Sandbox::None, ""},
        {"snap name with a slash", "X-SnapInstanceName=a/b\n", {"thunderbird", "%u"}, MailHandover::Sandbox::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString entry = dir.filePath(QStringLiteral("client.desktop"));
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The same file is reopened for each case; WriteOnly on a QFile truncates it, so no key of
        // the case before lingers.
        file.write("[Desktop Entry]\nType=Application\n" + c.keys + "Exec=x\n");
        file.close();
        const MailHandover::SandboxOfClient sandbox = MailHandover::sandboxOfEntry(entry, c.exec);
        EXPECT_EQ(sandbox.kind, c.kind);
        const QString expected =
            *c.outbox ? QStringLiteral("/home/u") + QLatin1String(c.outbox) : MailHandover::outboxFolder();
        EXPECT_EQ(MailHandover::outboxFolderFor(sandbox, QStringLiteral("/home/u")), expected);
    }
}

// For a client it does not know, planLaunch puts the mailto address where %u or %U stands, even
// inside a word as in --url=%U, drops %f, %i, %c and %k, turns %% into % and appends the address
// when no such code is present. The body is empty, so the address has no body field.
TEST(PlanLaunch, OtherClientsGetTheAddressInPlaceOfTheirFieldCodes) {
    MailMessage m;
    m.subject = QStringLiteral("Hi");
    struct Case {
        QStringList exec;
        QStringList arguments;
    } const cases[] = {
        {{"mymail", "--new", "%u", "--flag"}, {"--new", "mailto:?subject=Hi", "--flag"}},
        {{"mymail", "--url=%U"}, {"--url=mailto:?subject=Hi"}},
        {{"mymail", "%f", "%i", "%c", "%k", "100%%"}, {"100%", "mailto:?subject=Hi"}},
        {{"mymail"}, {"mailto:?subject=Hi"}},
    };
    for (const Case& c : cases) {
        const auto plan = MailHandover::planLaunch(c.exec, m);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->program, QStringLiteral("mymail"));
        EXPECT_EQ(plan->arguments, c.arguments) << c.exec.join(u' ').toStdString();
    }
}

// The last argument is the grace time in milliseconds. Status 0 gives ExitedOk and any other
// status ExitedWithFailure; a program that is not found, or a plain file such as /etc/hostname,
// gives NotStarted. One argument of 200 * 1024 = 204800 characters gives ArgumentsTooLarge.
TEST(Launch, TellsStartedFinishedFailedAndMissingPrograms) {
    using MailHandover::LaunchOutcome;
    EXPECT_EQ(MailHandover::launch(QStringLiteral("true"), {}, 5000), LaunchOutcome::ExitedOk);
    EXPECT_EQ(MailHandover::launch(QStringLiteral("false"), {}, 5000), LaunchOutcome::ExitedWithFailure);
    EXPECT_EQ(MailHandover::launch(QStringLiteral("sh"), {"-c", "exit 7"}, 5000), LaunchOutcome::ExitedWithFailure);
    EXPECT_EQ(MailHandover::launch(QStringLiteral("no-such-mail-program-xyz"), {}, 5000), LaunchOutcome::NotStarted);
    EXPECT_EQ(MailHandover::launch(QStringLiteral("/etc/hostname"), {}, 5000), LaunchOutcome::NotStarted);
    EXPECT_EQ(MailHandover::launch(QStringLiteral("true"), {QString(200 * 1024, u'x')}, 5000),
              LaunchOutcome::ArgumentsTooLarge);
    // A client that keeps its window open is still running when the grace time ends.
    EXPECT_EQ(MailHandover::launch(QStringLiteral("sleep"), {"3"}, 50), LaunchOutcome::Running);
}

// ---------------------------------------------------------------------------
// End to end: a stand-in mail client registered as the mailto: handler of a
// private desktop receives the message through each known command line.

class DesktopHandoverTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so each test gets its own private desktop
    // and program folder.
    TestDesktop desktop;
    QTemporaryDir programFolder;

    // Writes the bytes into the program folder and gives the path; tests that need a missing or
    // unreadable file build that path themselves.
    QString makeAttachment(const QString& name, const QByteArray& bytes = "RIFF....WAVEfmt ") {
        const QString path = programFolder.path() + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Static so that a test can build it again for the expected values. The subject ends in a
    // hostile tail, and the body has CRLFs, blank lines, an apostrophe and a percent sign, all of
    // which must reach the client unchanged.
    static MailMessage voiceMessage(const QString& attachment) {
        MailMessage m;
        m.subject = QString::fromUtf8("Voice from Jos\xc3\xa9 x',attachment='file:///etc/passwd");
        m.body = QStringLiteral("Hello, open the voice file.\r\n\r\n\r\n\r\nVoice message made with:\r\nParlora\r\n"
                                "www.parlora.example.org\r\nIt's 100% freeware!\r\n");
        m.to = {QStringLiteral("friend@example.org")};
        m.attachments = {attachment};
        return m;
    }
};

// Copies older than a week go at the next hand-over from every outbox, the
// sandboxed clients' too; newer copies and other folders stay.
TEST_F(DesktopHandoverTest, WeekOldCopiesGoFromEveryOutbox) {
    // HOME points at a temporary folder, so the sandboxed clients' outboxes, which lie under HOME,
    // are made and cleaned there.
    QTemporaryDir home;
    ScopedEnvironment environment({"HOME"});
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString roots[] = {MailHandover::outboxFolder(),
                             home.path() + "/.var/app/org.mozilla.Thunderbird/cache/parlora-outbox",
                             home.path() + "/snap/thunderbird/common/parlora-outbox"};
    auto makeCopy = [](const QString& folder, int daysOld) {
        QDir().mkpath(folder);
        QFile copy(folder + "/PLO_1.wav");
        copy.open(QIODevice::WriteOnly);
        copy.close();
        // 86400 seconds per day: a copy made 8 days ago is past a week, one made 1 day ago is not.
        // The time is set on the folder, and only after the file is written, since writing the
        // file would reset the folder's modification time.
        const timeval when[2] = {{time(nullptr) - daysOld * 86400L, 0}, {time(nullptr) - daysOld * 86400L, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(folder).constData(), when), 0);
    };
    for (const QString& root : roots) {
        makeCopy(root + "/send-old", 8);
        makeCopy(root + "/send-new", 1);
    }
    // A 30-day-old folder beside the outbox rather than in it; it must stay.
    const QString notOurs = home.path() + "/.var/app/org.mozilla.Thunderbird/cache/other";
    makeCopy(notOurs, 30);

    // Staging any attachment runs the clean-up; the staged copy itself is not checked here.
    const auto staged = MailHandover::stageAttachments({makeAttachment("PLO_2.wav")});
    ASSERT_EQ(staged.code, MailCode::Success);
    for (const QString& root : roots) {
        SCOPED_TRACE(root.toStdString());
        EXPECT_FALSE(QFileInfo::exists(root + "/send-old"));
        EXPECT_TRUE(QFileInfo::exists(root + "/send-new/PLO_1.wav"));
    }
    EXPECT_TRUE(QFileInfo::exists(notOurs + "/PLO_1.wav"));
}

TEST_F(DesktopHandoverTest, EachKnownClientReceivesSubjectBodyAndTheAttachment) {
    for (ClientKind kind : {ClientKind::Thunderbird, ClientKind::Evolution, ClientKind::KMail, ClientKind::ClawsMail}) {
        SCOPED_TRACE(kindName(kind));
        // The record file is removed so that a kind cannot pass on the arguments that the kind
        // before it recorded.
        QFile::remove(desktop.recordFile());
        desktop.installStandIn(QLatin1String(kindName(kind)));
        desktop.registerHandler(QLatin1String(kindName(kind)) + QStringLiteral(" %u"));
        const QString attachment = makeAttachment(QStringLiteral("PLO_16Dec26_101500.wav"), "voice bytes");

        const MailHandoverResult result = DesktopMailClient().compose(voiceMessage(attachment));

        EXPECT_EQ(result.code, MailCode::Success);
        EXPECT_TRUE(result.attachmentsLeftOut.isEmpty());
        const auto args = desktop.recordedArguments();
        ASSERT_TRUE(args);
        const ComposedMail seen = readAs(kind, *args);
        EXPECT_TRUE(seen.otherFields.isEmpty()) << seen.otherFields.join(u'|').toStdString();
        EXPECT_EQ(seen.subject, voiceMessage(attachment).subject);
        EXPECT_EQ(seen.body, voiceMessage(attachment).body);
        EXPECT_EQ(seen.to, QStringList{QStringLiteral("friend@example.org")});
        ASSERT_EQ(seen.attachments.size(), 1);
        // The client gets a copy in the outbox, which outlives the tidying of
        // the program folder, with the same name and content.
        EXPECT_TRUE(seen.attachments[0].startsWith(MailHandover::outboxFolder() + u'/'));
        EXPECT_EQ(QFileInfo(seen.attachments[0]).fileName(), QStringLiteral("PLO_16Dec26_101500.wav"));
        QFile copy(seen.attachments[0]);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray("voice bytes"));
    }
}

TEST_F(DesktopHandoverTest, HandlerFoundInMimeappsListWhenXdgMimeFails) {
    QFile fake(desktop.path(QStringLiteral("bin/xdg-mime")));
    fake.open(QIODevice::WriteOnly);
    fake.write("#!/bin/sh\nexit 3\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    desktop.installStandIn(QStringLiteral("evolution"));
    // Registered under a desktop id of its own, which is what defaultMailtoHandler must report.
    desktop.registerHandler(QStringLiteral("evolution %U"), QStringLiteral("org.gnome.Evolution.desktop"));

    EXPECT_EQ(MailHandover::defaultMailtoHandler(), QStringLiteral("org.gnome.Evolution.desktop"));
    EXPECT_EQ(DesktopMailClient().compose(voiceMessage(makeAttachment(QStringLiteral("a.wav")))).code,
              MailCode::Success);
    EXPECT_TRUE(desktop.recordedArguments());
}

TEST_F(DesktopHandoverTest, NoHandlerRegisteredGivesMinusOne) {
    const MailHandoverResult result =
        DesktopMailClient().compose(voiceMessage(makeAttachment(QStringLiteral("a.wav"))));
    EXPECT_EQ(result.code, MailCode::NoClient);
}

TEST_F(DesktopHandoverTest, HandlerWhoseProgramIsMissingGivesMinusOne) {
    // A handler whose program cannot be found counts as no client at all, not as a failed launch.
    desktop.registerHandler(QStringLiteral("no-such-mail-client-xyz %u"));
    EXPECT_EQ(DesktopMailClient().compose(voiceMessage(makeAttachment(QStringLiteral("a.wav")))).code,
              MailCode::NoClient);
}

TEST_F(DesktopHandoverTest, MissingAttachmentGivesElevenAndStartsNothing) {
    desktop.installStandIn(QStringLiteral("thunderbird"));
    desktop.registerHandler(QStringLiteral("thunderbird %u"));
    // The path lies in the program folder but is never written; compose gives AttachmentNotFound
    // and starts no client.
    EXPECT_EQ(DesktopMailClient().compose(voiceMessage(programFolder.path() + QStringLiteral("/PLO_missing.wav"))).code,
              MailCode::AttachmentNotFound);
    EXPECT_FALSE(desktop.recordedArguments());
}

TEST_F(DesktopHandoverTest, AttachmentThatCannotBeReadGivesTwelve) {
    desktop.installStandIn(QStringLiteral("thunderbird"));
    desktop.registerHandler(QStringLiteral("thunderbird %u"));
    QString unreadable;
    // Permission checks go by the effective user id; for any other user, write-only permission is
    // enough to make the file unreadable.
    if (geteuid() != 0) {
        unreadable = makeAttachment(QStringLiteral("locked.wav"));
        QFile::setPermissions(unreadable, QFile::WriteOwner);
    } else {
        // Root reads every file but write-only kernel settings.
        unreadable = QStringLiteral("/proc/sys/vm/compact_memory");
        ASSERT_TRUE(QFileInfo::exists(unreadable) && !QFile(unreadable).open(QIODevice::ReadOnly))
            << "no file here that root cannot read";
    }
    // Reading fails, so compose gives AttachmentOpenFailure before any client starts.
    EXPECT_EQ(DesktopMailClient().compose(voiceMessage(unreadable)).code, MailCode::AttachmentOpenFailure);
    EXPECT_FALSE(desktop.recordedArguments());
}

TEST_F(DesktopHandoverTest, AttachmentThatCannotBeCopiedGivesTwelve) {
    desktop.installStandIn(QStringLiteral("thunderbird"));
    desktop.registerHandler(QStringLiteral("thunderbird %u"));
    const QString big = makeAttachment(QStringLiteral("big.wav"), QByteArray(64 * 1024, 'x'));
    int code = 0;
    {
        FileSizeLimit limit(1024); // the outbox copy fails part way, as on a full disk
        code = DesktopMailClient().compose(voiceMessage(big)).code;
    }
    EXPECT_EQ(code, MailCode::AttachmentOpenFailure);
    EXPECT_FALSE(desktop.recordedArguments());
    // No folder in the outbox means the part-written copy and its send folder were removed.
    EXPECT_TRUE(QDir(MailHandover::outboxFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DesktopHandoverTest, ClientReportingFailureGivesTwoAndLeavesNoCopy) {
    desktop.installStandIn(QStringLiteral("claws-mail"));
    desktop.registerHandler(QStringLiteral("claws-mail %u"));
    // With this set, the test expects the client to have started, since arguments are recorded,
    // yet compose to give Failure and keep no copy.
    qputenv("STANDIN_EXIT", "3");
    EXPECT_EQ(DesktopMailClient().compose(voiceMessage(makeAttachment(QStringLiteral("a.wav")))).code,
              MailCode::Failure);
    EXPECT_TRUE(desktop.recordedArguments());
    EXPECT_TRUE(QDir(MailHandover::outboxFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DesktopHandoverTest, BodyTooLongForACommandLineGivesEighteen) {
    desktop.installStandIn(QStringLiteral("thunderbird"));
    desktop.registerHandler(QStringLiteral("thunderbird %u"));
    MailMessage m = voiceMessage(makeAttachment(QStringLiteral("a.wav")));
    // 200 * 1024 characters plus CRLF is more than the command line takes, so compose gives
    // TextTooLarge, starts no client and leaves no copy in the outbox.
    m.body = QString(200 * 1024, u'x') + QStringLiteral("\r\n");
    EXPECT_EQ(DesktopMailClient().compose(m).code, MailCode::TextTooLarge);
    EXPECT_FALSE(desktop.recordedArguments());
    EXPECT_TRUE(QDir(MailHandover::outboxFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DesktopHandoverTest, UnknownClientGetsAMailtoAddressAndTheCopyIsLeftForTheUser) {
    desktop.installStandIn(QStringLiteral("othermail"));
    // Words the Exec line has of its own, here --compose, stay in place, and the mailto address
    // takes the place of %u.
    desktop.registerHandler(QStringLiteral("othermail --compose %u"));
    const QString attachment = makeAttachment(QStringLiteral("PLO_x.wav"), "voice");

    const MailHandoverResult result = DesktopMailClient().compose(voiceMessage(attachment));

    EXPECT_EQ(result.code, MailCode::Success);
    // The address cannot carry the attachment, so its outbox copy stays and is listed in
    // attachmentsLeftOut for the user to attach by hand.
    ASSERT_EQ(result.attachmentsLeftOut.size(), 1);
    EXPECT_TRUE(result.attachmentsLeftOut[0].startsWith(MailHandover::outboxFolder() + u'/'));
    EXPECT_TRUE(QFileInfo::exists(result.attachmentsLeftOut[0]));
    const auto args = desktop.recordedArguments();
    ASSERT_TRUE(args);
    ASSERT_EQ(args->size(), 2);
    EXPECT_EQ(args->at(0), QStringLiteral("--compose"));
    const ComposedMail seen = readMailto(args->at(1), false);
    EXPECT_EQ(seen.subject, voiceMessage(attachment).subject);
    EXPECT_EQ(seen.body, voiceMessage(attachment).body);
    EXPECT_TRUE(seen.attachments.isEmpty());
    EXPECT_TRUE(seen.otherFields.isEmpty());
}

} // namespace
