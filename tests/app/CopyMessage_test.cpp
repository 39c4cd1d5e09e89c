// The message for other programs: File > Copy message and a drag from the
// display give the compressed message as a file, under the saved-name form
// with the codec's extension, compressing the take first when no message
// of it was saved or sent.
#include "VoiceMessageFixture.h"
#include "support/FileContents.h"
#include "support/Media.h"
#include "support/ModalCloser.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>

namespace {

class CopyMessageTest : public VoiceMessageTest {
protected:
    void SetUp() override {
        VoiceMessageTest::SetUp();
        if (!HasFatalFailure())
            takeTheTestSpeech();
    }
    // The one file a drag from the display carries.
    QString draggedFile() {
        std::unique_ptr<QMimeData> data(window->messageMimeData());
        if (!data || data->urls().size() != 1)
            return {};
        return data->urls().first().toLocalFile();
    }
};

TEST_F(CopyMessageTest, DragCompressesTheTakeWithTheConfiguredCodec) {
    const struct {
        const char* codec; // "" for none stored: TrueSpeech, as for sending
        const char* probed;
        const char* extension;
    } cases[] = {
        {"", "truespeech", "wav"},
        {"GSM 6.10", "gsm_ms", "wav"},
        {"MP3 LQ", "mp3", "mp3"},
        {"Opus (voice)", "opus", "opus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        if (*c.codec)
            setCodec(c.codec);
        window->lbEstado->setText(QStringLiteral("< Ready >"));
        ModalCloser closer; // a failing job's codec dialog must not hang the test
        const QString file = draggedFile();
        ASSERT_FALSE(file.isEmpty()) << dialogs.shown.join(u'|').toStdString() << closer.shown.join(u'|').toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^PLO_\\d\\d\\p{L}+\\d\\d_\\d{6}\\.") + c.extension + u'$')
                        .match(QFileInfo(file).fileName())
                        .hasMatch())
            << file.toStdString();
        const ProbedAudio probed = ProbeAudio(file);
        ASSERT_TRUE(probed.ok) << file.toStdString();
        EXPECT_EQ(probed.codec, c.probed);
        EXPECT_NEAR(probed.seconds, takeSeconds, 0.2); // MP3 adds its encoder delay
        EXPECT_EQ(window->lbEstado->text(), "< Ready >") << "the take's status comes back";
        EXPECT_TRUE(window->HasTake);
        // The same message for the same take: not compressed again.
        EXPECT_EQ(draggedFile(), file);
        // A new take is another message; an empty one has none.
        window->Descartar();
        EXPECT_EQ(draggedFile(), QString());
        ASSERT_EQ(dialogs.shown, QStringList{"Empty file, Please record your voice first"});
        dialogs.shown.clear();
        takeTheTestSpeech();
    }
}

// After a save the message is the saved one, and Copy message puts it on
// the clipboard.
TEST_F(CopyMessageTest, CopyGivesTheSavedMessage) {
    const QString saved = saveAs("GSM 6.10", QStringLiteral("kept.wav"));
    ASSERT_TRUE(QFile::exists(saved));
    setCodec("MP3 LQ"); // a later choice does not change the message that was saved
    window->CopyMessage1Click();
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_EQ(clipboard->urls().size(), 1);
    const QString copied = clipboard->urls().first().toLocalFile();
    EXPECT_TRUE(QFileInfo(copied).fileName().startsWith(QStringLiteral("PLO_")));
    EXPECT_TRUE(copied.endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(bytesOf(copied), bytesOf(saved));
    EXPECT_EQ(clipboard->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + QUrl::fromLocalFile(copied).toEncoded());
}

} // namespace
