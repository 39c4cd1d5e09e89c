/*
 * Tests the guard around an unsaved take and its on-disk journal. SilenceWatch is fed levels one
 * reading at a time to check its single quiet-microphone warning. A window fixture then records
 * real takes and checks several paths: closing, New and Delete ask before dropping an unsaved
 * take; a save or a hand-over to the mail client ends the question; a client that fails, at once
 * or after its grace time, makes the take unsaved again. It also checks that a leftover take-*.wav
 * found at start is offered for restore, and that a journal that cannot be written leaves
 * recording running with a warning. ScriptedDialogs records every message and answers with the
 * queued button indexes.
 */
#include "app/TakeKeeper.h"
#include "app/UMain.h"
#include "audio/TakeJournalFile.h"
#include "files/SafeFile.h"
#include "i18n/IniLang.h"
#include "mail/handover/LateOutcomes.h"
#include "sound/AudioWave.h"
#include "support/AudioTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/MailTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

// SilenceWatch gets one reading per 50 ms buffer, so reading 59 is the sixtieth and closes the
// first 3000 ms. A level of 0 or 1 counts as quiet and 2 as sound. A 12 at index 58 breaks the
// quiet before 3 s. At index 60 it comes after the warning at 59. Forty readings are only 2 s, so
// they never warn.
TEST(SilenceWatch, WarnsOnceWhenTheFirstThreeSecondsStayQuiet) {
    const struct {
        const char* name;
        std::vector<int> levels; // one per 50 ms buffer
        int warnsAt;             // index of the reading that warns, -1 never
    } cases[] = {
        {"silence", std::vector<int>(80, 0), 59},
        {"hiss at 1 %", std::vector<int>(80, 1), 59},
        {"speech at once", std::vector<int>(80, 30), -1},
        {"a word after 2.9 s",
         [] {
             // The lambda builds the vector in place, so a table row can hold a single loud
             // reading among quiet ones.
             std::vector<int> v(80, 0);
             v[58] = 12;
             return v;
         }(),
         -1},
        {"a word after 3 s",
         [] {
             std::vector<int> v(80, 0);
             v[60] = 12;
             return v;
         }(),
         59},
        {"2 % is a sound", std::vector<int>(80, 2), -1},
        {"recording stopped at 2 s", std::vector<int>(40, 0), -1},
    };
    for (const auto& c : cases) {
        SilenceWatch watch;
        watch.start();
        // warned keeps the index of the last warning and warnings counts them, so a second warning
        // fails the at-most-once check even if the index matches.
        int warned = -1, warnings = 0;
        for (size_t i = 0; i < c.levels.size(); ++i)
            if (watch.level(c.levels[i], 50)) {
                warned = int(i);
                ++warnings;
            }
        EXPECT_EQ(warned, c.warnsAt) << c.name;
        EXPECT_LE(warnings, 1) << c.name;
    }
    // Fifty-nine quiet readings reach 2950 ms, one short of the warning. After stop, the reading
    // that would have been the sixtieth must not warn.
    SilenceWatch stopped;
    stopped.start();
    for (int i = 0; i < 59; ++i)
        stopped.level(0, 50);
    stopped.stop();
    EXPECT_FALSE(stopped.level(0, 50)) << "a stopped watch never warns";
    // start begins a fresh count, so one quiet reading after a restart is only 50 ms of quiet and
    // does not warn.
    stopped.start();
    EXPECT_FALSE(stopped.level(0, 50)) << "a new recording watches anew";
}

// Only files matching take-*.wav count as journals, so other files in the folder don't change the
// counts the tests compare.
QStringList journalsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("take-*.wav")}, QDir::Files);
}

class TakeKeeperWindowTest : public ::testing::Test {
protected:
    // Clearing the language state gives every test the built-in English texts that the expected
    // strings are written in. TearDown clears it again so nothing carries over.
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
        // Every test here records through the sound server or feeds it a take, so without speech
        // material the test stops here with the hint.
        ASSERT_FALSE(audiotest::speechFile().isEmpty()) << audiotest::kNoServerHint;
    }
    void TearDown() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    // The window is returned in a unique_ptr so a test can open a fresh one per case and let it be
    // destroyed at the end of the loop body.
    std::unique_ptr<TFMain> open() {
        auto window = std::make_unique<TFMain>();
        window->show();
        QTest::qWait(50); // the offer comes once the window is on screen
        return window;
    }
    // Journals live in a parlora folder inside the test folder's state folder; every journal count
    // and path is built from it.
    QString journalFolder() const { return folder.stateFolder() + QStringLiteral("parlora/"); }
    // The take's length comes from the real recording, so tests compare it only with itself or
    // against zero, never with ms.
    void record(TFMain& window, int ms) {
        window.xpbRecClick();
        QTest::qWait(ms);
        window.xpbStopClick();
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
};

TEST_F(TakeKeeperWindowTest, ClosingAsksAboutAnUnsavedTakeAndCancelKeepsIt) {
    auto window = open();
    record(*window, 700);
    // Before any save, an unsaved take has exactly one journal on disk.
    ASSERT_EQ(journalsIn(journalFolder()).size(), 1);
    const qint64 length = window->MediaPlayer1->length();
    // Choices are indexes into the buttons, which are Discard then Cancel, so 1 answers Cancel and
    // 0 answers Discard.
    dialogs.choices = {1}; // Cancel
    // A cancelled question makes close return false and leaves the window, the player's take and
    // its journal exactly as they were.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0], TakeKeeper::closeQuestion());
    EXPECT_EQ(dialogs.choiceButtons[0], QStringList({"Discard", "Cancel"}));
    EXPECT_EQ(window->MediaPlayer1->length(), length);
    EXPECT_TRUE(window->HasTake);
    EXPECT_EQ(journalsIn(journalFolder()).size(), 1);

    dialogs.choices = {0}; // Discard
    // Discard lets the close go through, and the journal goes with the take.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(journalsIn(journalFolder()).isEmpty()) << "a discarded take leaves nothing to offer";
}

TEST_F(TakeKeeperWindowTest, ClosingAfterASaveOrWithoutATakeDoesNotAsk) {
    // The codec is fixed so the save writes a known format, and AutoNewFile=0 is set explicitly.
    // The first window closes with no take and so asks nothing.
    folder.write("Config.ini", "[Compressor]\nCodec=GSM 6.10\n[Mail]\nAutoNewFile=0\n");
    {
        auto window = open();
        EXPECT_TRUE(window->close());
    }
    auto window = open();
    record(*window, 700);
    // saveAnswers queues the path the save dialog returns, so SalvarGrabacion1Click writes there
    // without a user.
    dialogs.saveAnswers = {folder.file("saved.wav")};
    window->SalvarGrabacion1Click();
    // More than 100 bytes shows real audio was written, not just an empty file.
    ASSERT_GT(QFileInfo(folder.file("saved.wav")).size(), 100);
    EXPECT_TRUE(journalsIn(journalFolder()).isEmpty()) << "a saved take needs no journal";
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

// New and Delete drop an unsaved take only when the user agrees, as
// closing the window does.
TEST_F(TakeKeeperWindowTest, NewAndDeleteAskAboutAnUnsavedTake) {
    // Pointers to member functions let one loop press each of the three commands. Every round
    // records a new take first, because the previous round discarded its take.
    const struct {
        const char* name;
        void (TFMain::*press)();
    } commands[] = {
        {"Delete button", &TFMain::xpbDeleteClick},
        {"File > Delete", &TFMain::NuevaGrabacion1Click},
        {"File > New", &TFMain::NuevaGrabacion2Click},
    };
    auto window = open();
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        record(*window, 600);
        const qint64 length = window->MediaPlayer1->length();
        ASSERT_GT(length, 0);
        dialogs.shown.clear();
        dialogs.choices = {1}; // Cancel
        (window.get()->*command.press)();
        EXPECT_EQ(dialogs.shown, QStringList({TakeKeeper::closeQuestion()}));
        EXPECT_TRUE(window->HasTake);
        EXPECT_EQ(window->MediaPlayer1->length(), length);
        EXPECT_EQ(journalsIn(journalFolder()).size(), 1);

        dialogs.choices = {0}; // Discard
        (window.get()->*command.press)();
        // After Discard the take is gone from the player and its journal from disk.
        EXPECT_FALSE(window->HasTake);
        EXPECT_EQ(window->MediaPlayer1->length(), 0);
        EXPECT_TRUE(journalsIn(journalFolder()).isEmpty());

        // Without a take there is nothing to ask about.
        dialogs.shown.clear();
        (window.get()->*command.press)();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
    }
}

// A take handed to the mail client keeps its journal until a new take: the
// client may still fail to send it. A client that fails at once is a
// failed send, and the take stays unsaved.
TEST_F(TakeKeeperWindowTest, SentTakeStaysProtectedUntilANewTake) {
    // STANDIN_EXIT sets the exit code of the installed kmail. 0 counts as a hand-over. 3, returned
    // at once, is a failure the user is told about and the take stays unsaved. ScopedEnvironment
    // restores the variable after each case.
    const struct {
        const char* name;
        const char* clientExit;
        bool toldAsFailed;
    } cases[] = {
        {"client took the message", "0", false},
        {"client exited with an error", "3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesktop desktop;
        ScopedEnvironment environment({"STANDIN_EXIT"});
        qputenv("STANDIN_EXIT", c.clientExit);
        desktop.installStandIn(QStringLiteral("kmail"));
        desktop.registerHandler(QStringLiteral("kmail %u"));
        auto window = open();
        record(*window, 600);
        dialogs.shown.clear();
        // Whether or not the client failed, the take stays in the window. Only isUnsaved tells the
        // two cases apart.
        window->xpbSendClick(); // "AutoNewFile" absent: the button keeps the take
        EXPECT_EQ(dialogs.shown.size(), c.toldAsFailed ? 1 : 0) << dialogs.shown.join(u'|').toStdString();
        EXPECT_TRUE(window->HasTake);
        EXPECT_EQ(journalsIn(journalFolder()).size(), 1) << "the sent take is still protected";
        EXPECT_EQ(window->takeKeeper().isUnsaved(), c.toldAsFailed);

        dialogs.shown.clear();
        // Choice 0 answers Discard in case New asks. Only the failed send should ask, as the next
        // line checks.
        dialogs.choices = {0};
        window->NuevaGrabacion2Click();
        EXPECT_EQ(dialogs.shown.size(), c.toldAsFailed ? 1 : 0) << "only an unsent take is asked about";
        EXPECT_FALSE(window->HasTake);
        EXPECT_TRUE(journalsIn(journalFolder()).isEmpty()) << "a new take ends the journal";
        window->close();
    }
}

// A client still running when the hand-over's grace time ends counts as
// having taken the message. When it then ends with an error (it showed one
// and quit), the user is told and the take is unsent again; when it ends
// well, nothing changes.
TEST_F(TakeKeeperWindowTest, ClientThatFailsAfterItsGraceTimeIsToldAndTheTakeIsUnsentAgain) {
    // The client here outlives the grace time, so xpbSendClick sees a hand-over. The real outcome
    // arrives later through LateOutcomes.
    const struct {
        const char* name;
        const char* clientExit;
        bool toldAsFailed;
    } cases[] = {
        {"client ends well later", "0", false},
        {"client ends with an error later", "3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesktop desktop;
        ScopedEnvironment environment({"STANDIN_EXIT", "STANDIN_SLEEP"});
        qputenv("STANDIN_EXIT", c.clientExit);
        qputenv("STANDIN_SLEEP", "4"); // beyond the 2 s grace time
        desktop.installStandIn(QStringLiteral("kmail"));
        desktop.registerHandler(QStringLiteral("kmail %u"));
        auto window = open();
        record(*window, 600);
        dialogs.shown.clear();
        window->xpbSendClick();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
        // Right after the click the take counts as sent in both cases; only the late exit can make
        // it unsaved again.
        EXPECT_FALSE(window->takeKeeper().isUnsaved()) << "handed over, as far as anyone can tell yet";

        // LateOutcomes is a single shared watcher of clients still running after the grace time.
        // Its count falls to 0 once the watched client has exited, which takes about 4 s here,
        // well inside the 15 s wait.
        auto& outcomes = MailHandover::LateOutcomes::instance();
        ASSERT_EQ(outcomes.watching(), 1) << "the running client is watched";
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.watching() == 0; }, 15000));
        ASSERT_EQ(dialogs.shown.size(), c.toldAsFailed ? 1 : 0) << dialogs.shown.join(u'|').toStdString();
        if (c.toldAsFailed)
            EXPECT_TRUE(dialogs.shown.first().contains(QStringLiteral("The e-mail program ended with an error")))
                << dialogs.shown.first().toStdString();
        EXPECT_EQ(window->takeKeeper().isUnsaved(), c.toldAsFailed);
        EXPECT_EQ(journalsIn(journalFolder()).size(), 1) << "the take is still protected";

        // Closing asks only about a take whose send failed.
        dialogs.shown.clear();
        // Cancel first. close succeeds at once when nothing is asked (the good case) and returns
        // false when the failed take is asked about.
        dialogs.choices = {1};
        EXPECT_EQ(window->close(), !c.toldAsFailed);
        EXPECT_EQ(dialogs.shown.size(), c.toldAsFailed ? 1 : 0);
        if (c.toldAsFailed) {
            // Discard then lets the second close finish, so no window is left asking when the loop
            // moves on.
            dialogs.choices = {0};
            EXPECT_TRUE(window->close());
        }
    }
}

// Closing after a send asks nothing and leaves nothing to offer back.
TEST_F(TakeKeeperWindowTest, ClosingAfterASendEndsTheJournal) {
    // kmail is installed and registered with no exit variable set; the hand-over succeeds, so
    // closing asks nothing and removes the journal.
    TestDesktop desktop;
    desktop.installStandIn(QStringLiteral("kmail"));
    desktop.registerHandler(QStringLiteral("kmail %u"));
    auto window = open();
    record(*window, 600);
    window->xpbSendClick();
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
    EXPECT_TRUE(journalsIn(journalFolder()).isEmpty());
}

// A save clears the unsaved mark; recording more after it must set the mark again and start a
// journal for the whole take.
TEST_F(TakeKeeperWindowTest, RecordingMoreAfterASaveIsAskedAboutAgain) {
    folder.write("Config.ini", "[Compressor]\nCodec=GSM 6.10\n[Mail]\nAutoNewFile=0\n");
    auto window = open();
    record(*window, 600);
    dialogs.saveAnswers = {folder.file("saved.wav")};
    window->SalvarGrabacion1Click();
    record(*window, 600);
    // The new journal holds the whole take, the saved part too.
    const QStringList journals = journalsIn(journalFolder());
    ASSERT_EQ(journals.size(), 1);
    // The journal is read back through TakeJournalFile. Its sample count must equal the player's
    // whole take, not just the part recorded after the save.
    const auto contents = TakeJournalFile::Read(QFile::encodeName(journalFolder() + journals[0]).toStdString());
    ASSERT_TRUE(contents);
    EXPECT_EQ(qint64(contents->samples.size()), window->MediaPlayer1->samples().size());
    // Cancel keeps the window open; the one question shown proves the take counted as unsaved
    // again.
    dialogs.choices = {1};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.shown, QStringList({TakeKeeper::closeQuestion()}));
}

// Choice 0 restores and 1 discards the leftover journal. The TakeJournalFile is destroyed at the
// end of its block, so the file is complete before the window starts and finds it.
TEST_F(TakeKeeperWindowTest, LeftoverTakeIsOfferedOnceShownAndRestoredOrDiscarded) {
    const QByteArray tone = audiotest::tone(4500);
    for (int restore : {0, 1}) {
        SCOPED_TRACE(restore == 0 ? "restore" : "discard");
        QDir().mkpath(journalFolder());
        const QString left = journalFolder() + QStringLiteral("take-left.wav");
        {
            TakeJournalFile file(QFile::encodeName(left).toStdString(), {1, 8000, 16},
                                 std::string_view(tone.constData(), size_t(tone.size())));
        }
        dialogs.shown.clear();
        dialogs.choices = {restore};
        auto window = open();
        // The offer comes only after the window is shown, so the test waits for the first dialog
        // instead of checking at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.isEmpty(); }, 10000));
        EXPECT_TRUE(dialogs.shown[0].startsWith("Recovered an unsaved message of 4 seconds from "))
            << dialogs.shown[0].toStdString();
        EXPECT_EQ(dialogs.choiceButtons.last(), QStringList({"Restore it", "Discard it"}));
        // The leftover file is gone whatever the answer. A restored take gets a fresh journal of
        // its own, as checked below.
        EXPECT_FALSE(QFile::exists(left));
        if (restore == 0) {
            EXPECT_TRUE(window->HasTake);
            // The restored samples must equal the tone byte for byte, and the labels show the take
            // as ready.
            EXPECT_EQ(window->MediaPlayer1->samples(), tone);
            EXPECT_EQ(window->lbPeso->text(), "4 Sec.");
            EXPECT_EQ(window->lbEstado->text(), "< Ready >");
            EXPECT_EQ(journalsIn(journalFolder()).size(), 1) << "the restored take has a journal again";
            // Recording more adds to its end, and the journal follows.
            record(*window, 600);
            // Recording more after a restore appends: the first tone.size() bytes are still the
            // tone. The rewritten journal holds the whole take.
            EXPECT_EQ(window->MediaPlayer1->samples().left(tone.size()), tone);
            const auto journal = TakeJournalFile::Read(
                QFile::encodeName(journalFolder() + journalsIn(journalFolder())[0]).toStdString());
            ASSERT_TRUE(journal);
            EXPECT_EQ(QByteArray::fromStdString(journal->samples), window->MediaPlayer1->samples());
            dialogs.choices = {0};
            window->close(); // asks: the restored take is not saved
            EXPECT_EQ(dialogs.shown.last(), TakeKeeper::closeQuestion());
        } else {
            EXPECT_FALSE(window->HasTake);
            EXPECT_EQ(window->MediaPlayer1->length(), 0);
            EXPECT_TRUE(journalsIn(journalFolder()).isEmpty());
        }
    }
}

// The journal cannot be written: the recording goes on in memory and the
// status strip says that the take is not protected.
TEST_F(TakeKeeperWindowTest, JournalOnAFullDiskOrReadOnlyFileLeavesTheRecordingGoing) {
    // It is static so the hook lambda, which captures nothing, can read the journal folder's
    // encoded path.
    static std::string journalPrefix;
    journalPrefix = QFile::encodeName(journalFolder()).toStdString();
    const struct {
        const char* name;
        std::function<void()> breakJournal;
        std::function<void()> mendJournal;
    } cases[] = {
        {"full disk", [] {}, [] {}},
        {"read-only",
         [] {
             // Each journal descriptor becomes read-only once it was written.
             files::SetWriteHook([](files::WriteStage stage, const std::string& file) {
                 // The hook runs at each stage of a file write; it acts only after a write, and
                 // only on files whose path starts with the journal folder. rfind with position 0
                 // is a starts-with test.
                 if (stage != files::WriteStage::Wrote || file.rfind(journalPrefix, 0) != 0)
                     return;
                 // Descriptors 3 to 1023 are resolved through /proc/self/fd. Each write-only one
                 // naming the journal file is replaced by a read-only descriptor with dup2. The
                 // number stays valid, but the next write through it fails.
                 const int readOnly = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                 for (int fd = 3; fd < 1024; ++fd) {
                     char link[4096];
                     const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
                     if (fd != readOnly && n > 0 && std::string(link, size_t(n)) == file &&
                         (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY)
                         ::dup2(readOnly, fd);
                 }
                 ::close(readOnly);
             });
         },
         [] { files::SetWriteHook(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = open();
        c.breakJournal();
        {
            // Only the full-disk case sets a FileSizeLimit, and only for this block. The limit is
            // lifted again once Stop has been pressed.
            std::unique_ptr<FileSizeLimit> limit;
            if (std::string(c.name) == "full disk")
                limit = std::make_unique<FileSizeLimit>(44 + 4000);
            window->xpbRecClick();
            QTest::qWait(1500);
            // DisplayTick is called directly so the status text is current when it is compared.
            window->DisplayTick();
            EXPECT_TRUE(window->MediaPlayer1->isRecording());
            EXPECT_GT(window->MediaPlayer1->length(), 1000);
            // Recording keeps going in memory past 1000 ms of take, and the status strip adds the
            // not-protected line below "Recording...".
            EXPECT_EQ(window->lbEstado->text(), "Recording...\n" + TakeKeeper::notProtectedText());
            window->xpbStopClick();
        }
        // The journal is mended after Stop. The warning must still stay, because the take recorded
        // while it failed is not in any journal.
        c.mendJournal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->lbEstado->text().startsWith("< Ready >"); }, 10000));
        window->DisplayTick();
        EXPECT_EQ(window->lbEstado->text(), "< Ready >\n" + TakeKeeper::notProtectedText())
            << "told until the take is safe";
        EXPECT_GT(window->MediaPlayer1->length(), 1000);
        dialogs.choices = {0};
        // Choice 0 discards the take, and with it goes the warning, leaving the empty-window
        // prompt.
        window->xpbDeleteClick();
        window->DisplayTick();
        EXPECT_EQ(window->lbEstado->text(), "New File -> Rec");
    }
}

TEST_F(TakeKeeperWindowTest, SilentMicrophoneIsNamedAndSpeechIsNot) {
    // The warning names the device, here "Microphone"; speech fed into the microphone must keep it
    // off the status strip.
    const QString warning = TakeKeeper::silentMicrophoneText(QStringLiteral("Microphone"));
    for (bool speak : {false, true}) {
        SCOPED_TRACE(speak ? "speech" : "silence");
        auto window = open();
        std::unique_ptr<audiotest::SpeechIntoMicrophone> speech;
        if (speak) {
            speech = std::make_unique<audiotest::SpeechIntoMicrophone>();
            ASSERT_TRUE(speech->started());
        }
        window->xpbRecClick();
        // 3800 ms is past the three-second quiet limit, so a silent microphone has warned by now
        // while the recording goes on.
        QTest::qWait(3800);
        EXPECT_TRUE(window->MediaPlayer1->isRecording()) << "the warning does not stop the recording";
        if (speak)
            EXPECT_EQ(window->lbEstado->text(), "Recording...");
        else
            EXPECT_EQ(window->lbEstado->text(), "Recording...\n" + warning);
        window->xpbStopClick();
        dialogs.choices = {0};
        // Each round discards its take with choice 0, so the next round opens a window with
        // nothing left to ask about.
        window->xpbDeleteClick();
    }
}

} // namespace
