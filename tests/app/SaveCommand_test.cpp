// The save command end to end: the real recording device holds the take,
// the real codec manager and the real "lame" compress it, ffmpeg checks
// the result.
#include "VoiceMessageFixture.h"
#include "app/CompressionJob.h"
#include "app/SaveCommand.h"
#include "i18n/IniLang.h"
#include "support/FileSizeLimit.h"
#include "support/Media.h"
#include "support/ModalCloser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Fixture for saving the test speech. After the shared voice-message setup it takes the speech,
// then each test picks a codec and queues dialog answers.
class SaveTest : public VoiceMessageTest {
protected:
    void SetUp() override {
        VoiceMessageTest::SetUp();
        // An ASSERT in the base SetUp ends that SetUp only, so the speech is taken only when setup
        // got through.
        if (!HasFatalFailure())
            takeTheTestSpeech();
    }

    // Reads the folder the save command remembers under Dirs in Config.ini. An empty string means
    // no folder was remembered, which the cancelled and failing cases expect.
    QString lastSaveFolder() { return IniFile(folder.file("Config.ini")).readString("Dirs", "LastSavestDir", ""); }
    QStringList compressedTemporaries() {
        // Files matching temp2.* in the program folder; the codec cases expect none left after a
        // save.
        QStringList names = QDir(folder.path()).entryList({"temp2.*"}, QDir::Files);
        return names;
    }
};

// Row: the codec name as chosen, the codec name the probe reports, the expected sample rate, the
// WAVE format tag (0 means MP3, which has no RIFF header to check), and one frame's length in
// seconds for the duration tolerance.
struct CodecCase {
    const char* codec;
    const char* probedCodec;
    int sampleRate;
    int formatTag; // 0 for MP3
    double frameSeconds;
};

class SaveEachCodec : public SaveTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(SaveEachCodec, GivesAFileThatDecodesToTheTake) {
    const CodecCase& c = GetParam();
    setCodec(c.codec);
    dialogs.saveAnswers = {destination.filePath("message.out")};
    ModalCloser closer; // a failing job's codec dialog must not hang the test
    window->SalvarGrabacion1Click();
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
    // The name gets the extension of what it holds.
    const QString target = destination.filePath(c.formatTag != 0 ? "message.out.wav" : "message.out.mp3");
    ASSERT_TRUE(QFile::exists(target));
    const ProbedAudio probed = ProbeAudio(target);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.codec, c.probedCodec);
    EXPECT_EQ(probed.sampleRate, c.sampleRate);
    EXPECT_EQ(probed.channels, 1);
    // Codecs pad to whole frames; MP3 adds its encoder delay.
    EXPECT_NEAR(probed.seconds, takeSeconds, c.frameSeconds + 0.1);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (c.formatTag != 0) {
        EXPECT_EQ(WaveFormatTag(bytes), c.formatTag);
        // Exactly these two chunks, in this order, so the file carries no extra RIFF chunks.
        EXPECT_EQ(RiffChunks(bytes), QStringList({"fmt ", "data"}));
    }
    EXPECT_TRUE(compressedTemporaries().isEmpty()) << compressedTemporaries().join(",").toStdString();
    EXPECT_EQ(lastSaveFolder(), QDir(destination.path()).absolutePath());
    EXPECT_TRUE(window->HasTake); // the menu item keeps the take
    EXPECT_EQ(window->lbEstado->text(), "Delete > for New File");
}

// gtest names allow only letters, digits and underscores, so blanks and dots are removed: "GSM
// 6.10" becomes "GSM610".
INSTANTIATE_TEST_SUITE_P(
    Codecs, SaveEachCodec,
    ::testing::Values(CodecCase{"DSP TrueSpeech", "truespeech", 8000, 34, 0.03},
                      CodecCase{"GSM 6.10", "gsm_ms", 8000, 49, 0.04}, CodecCase{"MP3 LQ", "mp3", 11025, 0, 0.2},
                      CodecCase{"MP3 MQ", "mp3", 11025, 0, 0.2}, CodecCase{"MP3 HQ", "mp3", 22050, 0, 0.2}),
    [](const auto& info) { return QString::fromUtf8(info.param.codec).remove(u' ').remove(u'.').toStdString(); });

// The type list names the kinds of file in the chosen language; only the
// patterns stay as they are.
TEST_F(SaveTest, TheDialogNamesTheFileTypesInTheChosenLanguage) {
    // Language state is global. It is restored before the assertions so that a failing ASSERT
    // cannot leave German active for later tests.
    ActiveLanguage = QStringLiteral("German.ini");
    LanguageTexts = LoadLanguage(ActiveLanguage);
    // No save answer is queued, so the dialog ends the save as Cancelled and only its setup is
    // recorded.
    EXPECT_EQ(window->saveCommand().Salvar(window->compressionJob()), SaveOutcome::Cancelled);
    ActiveLanguage.clear();
    LanguageTexts.reset();
    ASSERT_EQ(dialogs.saveSetups.size(), 1);
    EXPECT_EQ(dialogs.saveSetups[0].filters, QStringList({"WAV-Datei (*.wav)", "MP3-Datei (*.mp3)"}));
}

// With no codec set, GSM is written (format tag 49). Filter 1 is the WAV one, the first entry;
// index 2 picks MP3 further down.
TEST_F(SaveTest, WithoutCodecSavesGsmAndTheDialogOffersWave) {
    const QString target = destination.filePath("greeting.wav");
    dialogs.saveAnswers = {target};
    EXPECT_EQ(window->saveCommand().Salvar(window->compressionJob()), SaveOutcome::Saved);
    ASSERT_EQ(dialogs.saveSetups.size(), 1);
    const SaveDialogSetup& setup = dialogs.saveSetups[0];
    EXPECT_EQ(setup.filters, QStringList({"wav file (*.wav)", "mp3 file (*.mp3)"}));
    EXPECT_EQ(setup.selectedFilter, 1);
    EXPECT_EQ(setup.defaultSuffix, "wav");
    // The proposed name starts with "PLO_", as SavedMessageName builds it.
    EXPECT_TRUE(setup.fileName.startsWith("PLO_"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(WaveFormatTag(file.readAll()), 49);
}

// Each save uses the next queued answer in order: "a.mp3" for the MP3 save, then "b.wav" for the
// GSM save.
TEST_F(SaveTest, Mp3CodecSelectsTheMp3FilterAndTheNextSaveTheWaveOne) {
    setCodec("MP3 MQ");
    dialogs.saveAnswers = {destination.filePath("a.mp3"), destination.filePath("b.wav")};
    window->SalvarGrabacion1Click();
    setCodec("GSM 6.10");
    window->SalvarGrabacion1Click();
    ASSERT_EQ(dialogs.saveSetups.size(), 2);
    EXPECT_EQ(dialogs.saveSetups[0].selectedFilter, 2);
    EXPECT_EQ(dialogs.saveSetups[0].defaultSuffix, "mp3");
    EXPECT_EQ(dialogs.saveSetups[1].selectedFilter, 1);
    EXPECT_EQ(dialogs.saveSetups[1].defaultSuffix, "wav");
    // The folder of the first save is where the second dialog opens.
    EXPECT_EQ(dialogs.saveSetups[1].initialFolder, QDir(destination.path()).absolutePath());
}

// Codec names compare exactly, so the lower-case name fails the job. The error is shown and the
// codec dialog opens, with no save dialog. The later save with the right name checks that nothing
// of the failed job is in its way.
TEST_F(SaveTest, CodecNameInSmallLettersTakesTheErrorPathAndTheNextJobIsClean) {
    setCodec("gsm 6.10");
    ModalCloser closer;
    EXPECT_EQ(window->saveCommand().Salvar(window->compressionJob()), SaveOutcome::JobFailed);
    EXPECT_EQ(dialogs.shown, QStringList({"Error, Incompatible Format. Please, Select Other Codec"}));
    EXPECT_EQ(closer.shown, QStringList({"FSetCodec"}));
    EXPECT_EQ(window->lbEstado->text(), "Delete > for New File");
    EXPECT_TRUE(dialogs.saveSetups.isEmpty()); // no save dialog
    EXPECT_TRUE(compressedTemporaries().isEmpty());
    EXPECT_TRUE(window->HasTake);

    setCodec("GSM 6.10");
    dialogs.saveAnswers = {destination.filePath("second.wav")};
    EXPECT_EQ(window->saveCommand().Salvar(window->compressionJob()), SaveOutcome::Saved);
}

TEST_F(SaveTest, MissingEncoderIsToldBeforeTheSaveDialogOpens) {
    setCodec("MP3 HQ");
    const QByteArray path = qgetenv("PATH");
    // With PATH holding only the program folder, "lame" cannot be found. PATH is restored before
    // the assertions, so a failure cannot leave it set.
    qputenv("PATH", folder.path().toUtf8()); // no "lame" to be found
    ModalCloser closer;
    const SaveOutcome outcome = window->saveCommand().Salvar(window->compressionJob());
    qputenv("PATH", path);
    EXPECT_EQ(outcome, SaveOutcome::JobFailed);
    EXPECT_EQ(dialogs.shown, QStringList({"MP3 needs the encoder \"lame\", which is not installed. "
                                          "Install the package \"lame\" or choose another codec."}));
    EXPECT_TRUE(dialogs.saveSetups.isEmpty());
    EXPECT_EQ(closer.shown, QStringList({"FSetCodec"})); // where another codec is chosen
    EXPECT_TRUE(window->HasTake);
}

// Whatever name the user gives, the file ends in the codec's extension; a
// name that only now receives it does not replace a file unasked.
TEST_F(SaveTest, SavedFileEndsInTheCodecsExtension) {
    // Three saves use the three answers in turn. The dotted default name gets ".wav". "taken"
    // becomes the existing taken.wav, and the overwrite question is answered No. "Upper.WAV"
    // already ends in the extension, ignoring case.
    setCodec("GSM 6.10");
    QFile existing(destination.filePath("taken.wav"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's file");
    existing.close();
    dialogs.saveAnswers = {destination.filePath("PLO_16Dez.26_101010"), destination.filePath("taken"),
                           destination.filePath("Upper.WAV")};
    // This single No answers the overwrite question of the second save, which then ends as
    // Cancelled.
    dialogs.answers = {UserDialogs::Answer::No};
    EXPECT_EQ(window->saveCommand().Salvar(window->compressionJob()), SaveOutcome::Saved);
    EXPECT_EQ(window->saveCommand().Salvar(window->compressionJob()), SaveOutcome::Cancelled);
    EXPECT_EQ(window->saveCommand().Salvar(window->compressionJob()), SaveOutcome::Saved);
    EXPECT_EQ(ProbeAudio(destination.filePath("PLO_16Dez.26_101010.wav")).codec, "gsm_ms");
    // 15 bytes is the length of "the user's file", so the earlier file is untouched.
    EXPECT_EQ(QFile(destination.filePath("taken.wav")).size(), 15);
    EXPECT_TRUE(QFile::exists(destination.filePath("Upper.WAV")));
    EXPECT_FALSE(QFile::exists(destination.filePath("Upper.WAV.wav")));
    // The overwrite question, then the abort notice of the refused save.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[0].startsWith("A file with this name already exists.")) << dialogs.shown[0].toStdString();
    EXPECT_EQ(dialogs.shown[1], "Unsaved File - Abort by user");
}

// Cancel keeps the take as it was, from the menu and from the button alike,
// whatever "AutoNewFile" says: the user did not save it anywhere.
TEST_F(SaveTest, CancelledDialogKeepsTheTake) {
    // The take's length is kept so that each cancel can be shown to leave it unchanged.
    const qint64 length = window->MediaPlayer1->length();
    ASSERT_GT(length, 0);
    // "" leaves AutoNewFile unset and "1" writes it. Each value is run with both the menu item and
    // the button, four cancels in all, none of them with a queued answer.
    for (const char* autoNewFile : {"", "1"}) {
        SCOPED_TRACE(autoNewFile);
        if (*autoNewFile)
            IniFile(folder.file("Config.ini")).writeString("Mail", "AutoNewFile", autoNewFile);
        for (auto press : {&TFMain::SalvarGrabacion1Click, &TFMain::xpbSaveClick}) {
            dialogs.shown.clear();
            (window.get()->*press)();
            EXPECT_EQ(dialogs.shown, QStringList({"Unsaved File - Abort by user"}));
            EXPECT_TRUE(window->HasTake);
            EXPECT_EQ(window->MediaPlayer1->length(), length);
            EXPECT_EQ(window->lbEstado->text(), "Delete > for New File");
            EXPECT_EQ(lastSaveFolder(), "");
        }
    }
}

// Here "0" keeps the take after the button; the microphone test at the end shows that an absent
// key drops it.
TEST_F(SaveTest, AutoNewFileOffKeepsTheTakeAfterTheButton) {
    IniFile(folder.file("Config.ini")).writeString("Mail", "AutoNewFile", "0");
    dialogs.saveAnswers = {destination.filePath("kept.wav")};
    window->xpbSaveClick();
    EXPECT_TRUE(window->HasTake);
    EXPECT_TRUE(QFile::exists(destination.filePath("kept.wav")));
}

// Without a take the save stops as NoTake, and the status label points to recording.
TEST_F(SaveTest, SaveWithoutTakeAsksForARecording) {
    window->HasTake = false;
    EXPECT_EQ(window->saveCommand().Salvar(window->compressionJob()), SaveOutcome::NoTake);
    EXPECT_EQ(dialogs.shown, QStringList({"Empty file, Please record your voice first"}));
    EXPECT_EQ(window->lbEstado->text(), "New File -> Rec");
}

// A destination that cannot take the file loses nothing: the take and the
// compressed file stay, the folder is not remembered, and saving again to a
// good folder works.
struct FailingDestination {
    const char* name;
    bool fullDisk; // else a folder that cannot exist
};

class SaveToBadDestination : public SaveTest, public ::testing::WithParamInterface<FailingDestination> {};

// The first target fails: either a normal path under a 1024-byte file size limit, or a path under
// "not-a-folder", which is a file and so cannot hold x.wav.
TEST_P(SaveToBadDestination, LosesNothingAndASecondSaveSucceeds) {
    setCodec("GSM 6.10");
    QString target;
    if (GetParam().fullDisk) {
        target = destination.filePath("full.wav");
    } else {
        QFile blocker(destination.filePath("not-a-folder"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        target = destination.filePath("not-a-folder/x.wav");
    }
    // The second answer serves the second button press, which saves to a good folder.
    dialogs.saveAnswers = {target, destination.filePath("good.wav")};
    {
        // Room for the temporaries the job writes, not for the copy: the
        // limit is set once the compressed file exists.
        std::unique_ptr<FileSizeLimit> limit;
        if (GetParam().fullDisk)
            dialogs.beforeSaveDialog = [&] { limit = std::make_unique<FileSizeLimit>(1024); };
        window->xpbSaveClick();
        dialogs.beforeSaveDialog = nullptr;
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(GetParam().fullDisk ? "full.wav" : "x.wav"))
        << dialogs.shown[0].toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(window->HasTake);
    EXPECT_GT(window->MediaPlayer1->length(), 0);
    // The compressed file stays in the program folder, and reactivating the main window must not
    // delete it.
    EXPECT_TRUE(QFile::exists(folder.file("Temp2.wav")));
    window->FMainOnActivate();
    EXPECT_TRUE(QFile::exists(folder.file("Temp2.wav")));
    EXPECT_EQ(lastSaveFolder(), "");

    window->xpbSaveClick();
    EXPECT_TRUE(QFile::exists(destination.filePath("good.wav")));
    EXPECT_GT(ProbeAudio(destination.filePath("good.wav")).seconds, takeSeconds - 0.1);
    EXPECT_EQ(lastSaveFolder(), QDir(destination.path()).absolutePath());
}

INSTANTIATE_TEST_SUITE_P(Destinations, SaveToBadDestination,
                         ::testing::Values(FailingDestination{"FullDisk", true},
                                           FailingDestination{"Unwritable", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A saved message is private under a private umask, keeps the mode of the
// file it replaces, is written through a link, and never replaces a file
// the user made read-only.
TEST_F(SaveTest, SavedMessagesKeepModesLinksAndReadOnlyFiles) {
    setCodec("GSM 6.10");
    // Each case gives the umask during the save, the mode of a file already present, whether the
    // dialog's path is a link to real.wav, and the expected mode and outcome.
    struct Case {
        const char* name;
        mode_t umask;
        int existingMode; // -1: no file before the save
        bool throughLink;
        mode_t expectedMode;
        bool saved;
    };
    const Case cases[] = {
        {"new under umask 077", 077, -1, false, 0600, true},
        {"new under umask 022", 022, -1, false, 0644, true},
        {"replacing a 0640 file", 022, 0640, false, 0640, true},
        {"through a link", 022, 0600, true, 0600, true},
        {"replacing a read-only file", 022, 0444, false, 0444, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = destination.filePath(QStringLiteral("message.wav"));
        const QString real = destination.filePath(QStringLiteral("real.wav"));
        QFile::remove(file);
        QFile::remove(real);
        // The link case writes to and checks real.wav, the file the link points to.
        const QString written = c.throughLink ? real : file;
        if (c.existingMode >= 0) {
            QFile earlier(written);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier message");
            earlier.close();
            ::chmod(QFile::encodeName(written).constData(), static_cast<mode_t>(c.existingMode));
        }
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(real, file));
        }
        dialogs.shown.clear();
        dialogs.saveAnswers = {file};
        // umask is process-wide, so it is set only around the save and restored at once.
        const mode_t previous = ::umask(c.umask);
        const SaveOutcome outcome = window->saveCommand().Salvar(window->compressionJob());
        ::umask(previous);
        EXPECT_EQ(outcome, c.saved ? SaveOutcome::Saved : SaveOutcome::CopyFailed);
        QFile result(written);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        if (c.saved) {
            EXPECT_EQ(WaveFormatTag(result.readAll()), 49);
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
        } else {
            EXPECT_EQ(result.readAll(), "earlier message");
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.shown[0].contains("read-only")) << dialogs.shown[0].toStdString();
        }
        // The dialog's path stays a link and is not replaced by a regular file.
        EXPECT_EQ(QFileInfo(file).isSymLink(), c.throughLink);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &st), 0);
        // 07777 keeps the permission and special bits and drops the file type.
        EXPECT_EQ(st.st_mode & 07777, c.expectedMode);
        const QStringList hidden = QDir(destination.path()).entryList(QDir::Hidden | QDir::Files | QDir::System);
        EXPECT_EQ(hidden.filter(QRegularExpression("^\\.")), QStringList()); // no private file left
    }
}

// 5 March 2007 at 14:07:09 gives a two-digit day, a short month, a two-digit year and hhmmss:
// PLO_05Mar07_140709.
TEST(SavedMessageName, DayShortMonthYearAndTime) {
    const QDateTime when(QDate(2007, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(SavedMessageName(when, QLocale(QLocale::English)), "PLO_05Mar07_140709");
    const QDateTime december(QDate(2007, 12, 5), QTime(14, 7, 9));
    EXPECT_EQ(SavedMessageName(december, QLocale(QLocale::German)), "PLO_05Dez07_140709"); // "Dez." without its dot
    EXPECT_EQ(FolderOfSavedFile("/home/u/Messages/greeting.wav"), "/home/u/Messages");
    // A file at the root gives "/" rather than an empty folder.
    EXPECT_EQ(FolderOfSavedFile("/greeting.wav"), "/");
}

// The locales of the shipped language files, and those whose short month
// names carry dots, blanks or apostrophes.
QList<QLocale> languageFileLocales() {
    // Twelve fixed locales, then one for each language code whose English name equals a language
    // file's base name.
    QList<QLocale> locales;
    for (const char* name :
         {"de_DE", "fr_FR", "nl_NL", "pt_PT", "pt_BR", "hu_HU", "sv_SE", "ru_RU", "uk_UA", "ca_ES", "it_IT", "pl_PL"})
        locales.append(QLocale(QString::fromUtf8(name)));
    for (const QString& file : QDir(runtimeDir() + "/Languages").entryList({"*.ini"}, QDir::Files)) {
        const QString language = QFileInfo(file).completeBaseName();
        for (int code = QLocale::C; code <= QLocale::LastLanguage; ++code)
            if (QLocale::languageToString(QLocale::Language(code)) == language)
                locales.append(QLocale(QLocale::Language(code)));
    }
    return locales;
}

TEST(SavedMessageName, EveryMonthOfEveryLanguageGivesOneWordWithoutDots) {
    const QList<QLocale> locales = languageFileLocales();
    // Twelve fixed locales plus at least two from files shows the Languages folder was read.
    ASSERT_GE(locales.size(), 14); // the language files were found
    // Only letters and combining marks may sit between the day and the year, so dots, blanks and
    // apostrophes are all rejected.
    const QRegularExpression form(QStringLiteral("^PLO_05[\\p{L}\\p{M}]+26_140709$"));
    for (const QLocale& locale : locales) {
        for (int month = 1; month <= 12; ++month) {
            const QString name = SavedMessageName(QDateTime(QDate(2026, month, 5), QTime(14, 7, 9)), locale);
            EXPECT_TRUE(form.match(name).hasMatch()) << locale.name().toStdString() << " " << name.toStdString();
        }
    }
}

// The extension test ignores case (".WAV"), ignores dots in folder names ("v1.2") and in a name's
// date part ("Dez.26_140709"), and appends ".mp3" even after ".wav".
TEST(WithExtension, AddsTheCodecsExtensionUnlessTheNameEndsInIt) {
    const struct {
        const char* given;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/m/PLO_05Dez26_140709", "wav", "/m/PLO_05Dez26_140709.wav"},
        {"/m/PLO_05Dez.26_140709", "wav", "/m/PLO_05Dez.26_140709.wav"},
        {"/m/greeting.wav", "wav", "/m/greeting.wav"},
        {"/m/greeting.WAV", "wav", "/m/greeting.WAV"},
        {"/m/greeting.wav", "mp3", "/m/greeting.wav.mp3"},
        {"/m/v1.2/greeting", "mp3", "/m/v1.2/greeting.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithExtension(c.given, c.extension), c.expected) << c.given;
}

} // namespace

namespace {

// A take of its own from the microphone, not the opened speech file.
using SaveRecordedTake = VoiceMessageTest;

// Records 2 s from the microphone, then expects more than 1.7 s and a decoded length within 0.1 s
// of the take.
TEST_F(SaveRecordedTake, MicrophoneTakeSavedWithTheButtonDecodesToItsLength) {
    setCodec("DSP TrueSpeech");
    recordFromTheMicrophone(2000);
    EXPECT_GT(takeSeconds, 1.7);
    dialogs.saveAnswers = {destination.filePath("recorded.wav")};
    window->xpbSaveClick();
    const ProbedAudio probed = ProbeAudio(destination.filePath("recorded.wav"));
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.codec, "truespeech");
    EXPECT_NEAR(probed.seconds, takeSeconds, 0.1);
    EXPECT_FALSE(window->HasTake); // "AutoNewFile" absent: a new take follows
}

} // namespace
