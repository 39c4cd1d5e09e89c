// Mail clients installed as Flatpak or Snap packages read only part of the
// user's files. Stand-ins run the recording client under bubblewrap with
// /tmp and the home folder replaced by empty ones but for what the real
// sandbox grants, and a message sent from the main window must reach them
// as a readable attachment.
#include "VoiceMessageFixture.h"
#include "app/SendCommand.h"
#include "support/MailTestSupport.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The client inside the sandbox: records its arguments, then copies every
// file of the home folder that it can see, so the test knows what it could read.
const QByteArray kSandboxedClient = R"(#!/bin/sh
printf '%s\0' "$@" > "$RECORD_FILE"
mkdir -p "$SANDBOX_RECORD/seen"
cd "$HOME" && find . -type f -exec cp --parents {} "$SANDBOX_RECORD/seen" \; 2>/dev/null
touch "$SANDBOX_RECORD/done"
exit 0
)";

// Both stand-ins start the client in a fresh /tmp and home folder, with
// what the sandbox grants of the home folder (the array "granted").
const QByteArray kRunSandboxed = R"(#!/bin/bash
run_sandboxed() {
  exec bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /tmp --tmpfs "$HOME" "${granted[@]}" \
    --bind "$SANDBOX_RECORD" "$SANDBOX_RECORD" --ro-bind "$SANDBOXED_CLIENT" "$SANDBOXED_CLIENT" \
    "$SANDBOXED_CLIENT" "$@"
}
)";

// "flatpak run [options] <app id> [arguments]": the app sees of the home
// folder its own ~/.var/app/<app id> and ~/Downloads.
const QByteArray kFlatpak = kRunSandboxed + R"(
[ "$1" = run ] || exit 2
shift
while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do shift; done
app=$1
shift
mkdir -p "$HOME/.var/app/$app" "$HOME/Downloads"
granted=(--bind "$HOME/.var/app/$app" "$HOME/.var/app/$app" --bind "$HOME/Downloads" "$HOME/Downloads")
run_sandboxed "$@"
)";

// A snap's wrapper: the snap sees the home folder's visible entries, its
// own ~/snap/<name> among them, and nothing hidden.
const QByteArray kSnapWrapper = kRunSandboxed + R"(
mkdir -p "$HOME/snap/thunderbird/common"
granted=()
for entry in "$HOME"/*; do granted+=(--bind "$entry" "$entry"); done
run_sandboxed "$@"
)";

struct SandboxCase {
    const char* name;
    const char* program; // the stand-in installed on PATH
    const QByteArray* script;
    const char* exec;
    const char* keys; // the entry's own keys for the sandbox
};

const SandboxCase kSandboxes[] = {
    {"Flatpak", "flatpak", &kFlatpak,
     "flatpak run --branch=stable --arch=x86_64 --command=thunderbird --file-forwarding org.mozilla.Thunderbird @@u %u "
     "@@",
     "X-Flatpak=org.mozilla.Thunderbird\n"},
    {"FlatpakWithoutItsKey", "flatpak", &kFlatpak, "flatpak run --command=thunderbird org.mozilla.Thunderbird %u", ""},
    {"Snap", "thunderbird", &kSnapWrapper, "thunderbird %u", "X-SnapInstanceName=thunderbird\n"},
};

class SandboxedClientTest : public VoiceMessageTest, public ::testing::WithParamInterface<SandboxCase> {
protected:
    void SetUp() override {
        VoiceMessageTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists("/usr/bin/bwrap")) << "bubblewrap is not installed";
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("SANDBOX_RECORD", QFile::encodeName(record.path()));
        qputenv("RECORD_FILE", QFile::encodeName(record.path() + "/arguments"));
        qputenv("SANDBOXED_CLIENT", QFile::encodeName(desktop.path("sandboxed-client")));
        writeProgram(desktop.path("sandboxed-client"), kSandboxedClient);
        writeProgram(desktop.path(QStringLiteral("bin/") + GetParam().program), *GetParam().script);
        desktop.registerHandler(GetParam().exec, QStringLiteral("test-mail.desktop"), GetParam().keys);
    }

    static void writeProgram(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The arguments the client in the sandbox was started with, or nothing.
    std::optional<QStringList> clientArguments() const {
        QFile file(record.path() + "/arguments");
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QStringList arguments;
        for (const QByteArray& argument : file.readAll().split('\0'))
            arguments << QString::fromUtf8(argument);
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

    // The bytes of a file as the client inside the sandbox read them, or
    // nothing when it could not see it.
    std::optional<QByteArray> seenInsideTheSandbox(const QString& path) const {
        const QString relative = QDir(home.path()).relativeFilePath(path);
        QFile seen(record.path() + "/seen/" + relative);
        if (relative.startsWith(u"..") || !seen.open(QIODevice::ReadOnly))
            return std::nullopt;
        return seen.readAll();
    }

    ScopedEnvironment environment{"HOME", "SANDBOX_RECORD", "RECORD_FILE", "SANDBOXED_CLIENT"};
    TestDesktop desktop;
    QTemporaryDir home;
    QTemporaryDir record;
};

TEST_P(SandboxedClientTest, RecordedMessageReachesTheClientAsAReadableAttachment) {
    recordFromTheMicrophone(1500);
    ASSERT_GT(takeSeconds, 1.0);
    window->xpbSendClick();
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
    QFile message(window->sendCommand().lastAttachment());
    ASSERT_TRUE(message.open(QIODevice::ReadOnly)) << message.fileName().toStdString();
    const QByteArray compressed = message.readAll();

    // A client still busy when the hand-over's grace time ends counts as
    // started: on a busy machine its record may come later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(record.path() + "/done"); }, 30000))
        << "the client did not finish";
    const auto arguments = clientArguments();
    ASSERT_TRUE(arguments.has_value()) << "the client was not started";
    const ComposedMail mail = readAs(ClientKind::Thunderbird, *arguments);
    ASSERT_EQ(mail.attachments.size(), 1) << arguments->join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(mail.attachments[0]).fileName(), QFileInfo(message.fileName()).fileName());
    const auto seen = seenInsideTheSandbox(mail.attachments[0]);
    ASSERT_TRUE(seen.has_value()) << mail.attachments[0].toStdString() << " cannot be read inside the sandbox";
    EXPECT_EQ(*seen, compressed);
}

INSTANTIATE_TEST_SUITE_P(Sandboxes, SandboxedClientTest, ::testing::ValuesIn(kSandboxes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
