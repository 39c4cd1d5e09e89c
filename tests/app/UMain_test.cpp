/*
 * Tests the main window: opening with or without a configuration file, what closing writes back,
 * removal of files the program made, the menus, the update, address and codec dialogs, translated
 * captions, and the status, seconds and size shown for a take. Each test writes Config.ini into
 * the test folder before opening the window, and the fixture clears the active language before and
 * after every test. MainWindowAudioTest records and plays for real: it needs a sound server with a
 * virtual microphone fed from a speech file named by an environment variable, and it counts this
 * process's capture streams through pactl.
 */
#include "addressbook/UAddressBook.h"
#include "app/MainKeyboard.h"
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "app/Windows.h"
#include "i18n/IniLang.h"
#include "platform/HTTPGet.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "sound/LevelMeter.h"
#include "sound/RecordingDevice.h"
#include "support/AudioTestSupport.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "support/TestHttpServer.h"
#include "update/UCheckUpdate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The message both Stop and Play show while there is no take yet.
const QString kEmpty = QStringLiteral("Empty file, Please record your voice first");

class MainWindowTest : public ::testing::Test {
protected:
    // Starting with no language loaded makes the built-in English texts that most expectations
    // compare against apply.
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    void TearDown() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    // The window is shown at once; any Config.ini a test needs has to be written before this is
    // called.
    std::unique_ptr<TFMain> open() {
        auto window = std::make_unique<TFMain>();
        window->show();
        return window;
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
};

TEST_F(MainWindowTest, WithoutConfigOpensAtDefaultsAndStoresPositionOnClose) {
    // Without a configuration the window opens at 150,150 with size 368x274, and close writes
    // those four values into Position.
    QFile::remove(folder.file("Config.ini"));
    auto window = open();
    // The version is empty, so the title ends with "v ".
    EXPECT_EQ(window->windowTitle(), "Parlora  v ");
    EXPECT_EQ(window->x(), 150);
    EXPECT_EQ(window->y(), 150);
    EXPECT_EQ(window->width(), 368);
    EXPECT_EQ(window->height(), 274);
    EXPECT_EQ(window->lbCodec->text(), "DSP TrueSpeech (default)");
    EXPECT_EQ(window->lbEstado->text(), "New File -> Rec");
    EXPECT_EQ(window->lbPeso->text(), "0 Sec.");
    EXPECT_EQ(window->lbSize->text(), "0 KB");
    window->close();
    IniFile ini(folder.file("Config.ini"));
    EXPECT_EQ(ini.readString("Position", "Left", ""), "150");
    EXPECT_EQ(ini.readString("Position", "Top", ""), "150");
    EXPECT_EQ(ini.readString("Position", "Height", ""), "274");
    EXPECT_EQ(ini.readString("Position", "Width", ""), "368");
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("|").toStdString();
}

TEST_F(MainWindowTest, CloseKeepsEveryLineOfConfigAndRemovesTheTemporaries) {
    // A comment line, an empty UserLanguage and unrelated sections are included so the test can
    // check that close rewrites nothing it does not own.
    const QByteArray before =
        "[PRL]\nVersion=2.5\nVersionCode=250\nUserLanguage=\n; a comment\n[Compressor]\nCodec=GSM 6.10\n"
        "[Position]\nTop=40\nLeft=30\n[Mail]\nNotice=1\n";
    folder.write("Config.ini", before);
    folder.write("Temp1.wav", "x");
    // The two temporaries differ in the case of their names; both must be gone after close.
    folder.write("temp2.WAV", "x");
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "Parlora  v 2.5");
    EXPECT_EQ(window->lbCodec->text(), "GSM 6.10");
    EXPECT_EQ(window->pos(), QPoint(30, 40));
    window->close();
    const QStringList after = IniFile(folder.file("Config.ini")).lines();
    // Every line but Top and Left must survive close unchanged; Height, absent before, has to be
    // added.
    for (const QString& line : QString::fromUtf8(before).split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(u"Top=") && !line.startsWith(u"Left="))
            EXPECT_TRUE(after.contains(line)) << line.toStdString();
    EXPECT_TRUE(after.contains("Height=274"));
    EXPECT_FALSE(QFile::exists(folder.file("Temp1.wav")));
    EXPECT_FALSE(QFile::exists(folder.file("temp2.WAV")));
}

TEST_F(MainWindowTest, BadPositionValueIsReportedAndTheWindowStillOpens) {
    // Top is unreadable and is reported once with its value, then falls back to 150, while the
    // readable Width is still applied.
    folder.write("Config.ini", "[Position]\nTop=abc\nWidth=400\n");
    auto window = open();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("abc"));
    EXPECT_EQ(window->y(), 150);
    EXPECT_EQ(window->width(), 400);
}

TEST_F(MainWindowTest, StopAndPlayWithoutTakeAskForARecording) {
    auto window = open();
    // Both commands need a take, so each shows kEmpty once and the status stays at its starting
    // text.
    window->xpbStopClick();
    window->xpbPlayClick();
    EXPECT_EQ(dialogs.shown, QStringList({kEmpty, kEmpty}));
    EXPECT_FALSE(window->HasTake);
    EXPECT_EQ(window->lbEstado->text(), "New File -> Rec");
}

// The program folder may be one where the user keeps files (an archive
// unpacked in the downloads folder): the clean-up deletes only what the
// program made there, whatever the patterns would match.
TEST_F(MainWindowTest, ActivationRemovesOnlyTheAttachmentsAndMp3FilesTheProgramMade) {
    auto window = open();
    // Seven files with names the clean-up patterns might match; only the two registered with
    // noteOwnFile below are the program's own.
    for (const char* name :
         {"PLO_01Jan26_101010.wav", "Temp2.mp3", "PLO_mine.wav", "plo_2.WAV", "song.MP3", "keep.wav", "Temp1.wav"})
        folder.write(name, "x");
    for (const char* own : {"PLO_01Jan26_101010.wav", "Temp2.mp3"})
        ProgramFolder::noteOwnFile(folder.file(own));
    // Activation runs the clean-up; only registered files may be deleted, and each is dropped from
    // the own-file list afterwards.
    window->FMainOnActivate();
    for (const char* gone : {"PLO_01Jan26_101010.wav", "Temp2.mp3"}) {
        EXPECT_FALSE(QFile::exists(folder.file(gone))) << gone;
        EXPECT_FALSE(ProgramFolder::isOwnFile(folder.file(gone))) << gone; // the list forgets what is gone
    }
    for (const char* kept : {"PLO_mine.wav", "plo_2.WAV", "song.MP3", "keep.wav", "Temp1.wav"})
        EXPECT_TRUE(QFile::exists(folder.file(kept))) << kept;
}

TEST_F(MainWindowTest, EveryCommandOfTheMenusIsPresentWithItsSeparators) {
    auto window = open();
    const char* items[] = {"NuevaGrabacion2",
                           "NuevaGrabacion1",
                           "SalvarGrabacion1",
                           "Enviar1",
                           "CopyMessage1",
                           "Salir1",
                           "Language1",
                           "AdressBook1",
                           "TextosdelMail1",
                           "SetCoedec1",
                           "WaveControl1",
                           "MicWaveControls1",
                           "AyudaDeParlora1",
                           "FAQ1",
                           "HomePage1",
                           "ellToAFriend1",
                           "AlertMeAboutUpdates1",
                           "BugReport1",
                           "License1",
                           "AcercaDeParlora1",
                           "Help2"};
    // Every menu command is looked up by object name; a missing one gives nullptr.
    for (const char* name : items)
        EXPECT_NE(window->menuAction(QString::fromUtf8(name)), nullptr) << name;
    // Separators are named N1 to N10, and each must really be a separator.
    for (int i = 1; i <= 10; ++i) {
        QAction* separator = window->menuAction(QStringLiteral("N%1").arg(i));
        ASSERT_NE(separator, nullptr) << i;
        EXPECT_TRUE(separator->isSeparator());
    }
    // "File": New, Delete, -, Save, -, Send, Copy message, -, Exit.
    QStringList file;
    for (QAction* action : window->findChild<QMenu*>("File1")->actions())
        file.append(action->objectName());
    EXPECT_EQ(file, QStringList({"NuevaGrabacion2", "NuevaGrabacion1", "N1", "SalvarGrabacion1", "N2", "Enviar1",
                                 "CopyMessage1", "N3", "Salir1"}));
    // Every button of the main window must carry a tooltip.
    for (QPushButton* b : {window->xpbRec, window->xpbStop, window->xpbPlay, window->xpbDelete, window->xpbSend,
                           window->xpbSave, window->xpbtWave, window->xpbtMic})
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
}

TEST_F(MainWindowTest, CheckForUpdateShowsTheUpdateDialogModally) {
    auto window = open();
    TFCheckUpdate dialog(window.get());
    // A closed port means the update request reaches no server.
    dialog.WebGet->URL = QStringLiteral("127.0.0.1:%1/version.upd").arg(TestHttpServer::closedPort());
    // Points the menu command at this local dialog; it is reset after the trigger so no pointer
    // outlives the dialog.
    Windows::FCheckUpdate = &dialog;
    bool shownModally = false;
    // The zero timer runs inside the modal loop that the trigger starts; it records the state and
    // rejects, which ends the loop so trigger() can return.
    QTimer::singleShot(0, &dialog, [&] {
        shownModally = dialog.isVisible() && dialog.isModal();
        dialog.reject();
    });
    window->menuAction("AlertMeAboutUpdates1")->trigger();
    Windows::FCheckUpdate = nullptr;
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MainWindowTest, AdressBookShowsTheAddressBookModally) {
    auto window = open();
    TFAddressBook book(window.get());
    // As with the update dialog, the menu command shows the dialog registered here, and the
    // pointer is cleared before the local is destroyed.
    Windows::FAddressBook = &book;
    bool shownModally = false;
    QTimer::singleShot(0, &book, [&] {
        shownModally = book.isVisible() && book.isModal();
        book.reject();
    });
    window->menuAction("AdressBook1")->trigger();
    Windows::FAddressBook = nullptr;
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(book.isVisible());
}

TEST_F(MainWindowTest, CodecDialogStoresTheChoiceAndUpdatesTheLabel) {
    // No configuration at all, so the Codec key is absent when the dialog reads it.
    QFile::remove(folder.file("Config.ini"));
    auto window = open();
    TFSetCodec dialog(window.get(), window->lbCodec);
    dialog.FormShow();
    EXPECT_TRUE(dialog.rbTrue->isChecked()); // absent key reads as TrueSpeech
    // OK stores even the untouched default choice as "DSP TrueSpeech".
    dialog.xpbtOKClick();
    EXPECT_EQ(IniFile(folder.file("Config.ini")).readString("Compressor", "Codec", ""), "DSP TrueSpeech");

    dialog.FormShow();
    dialog.rbMP3hq->setChecked(true);
    dialog.xpbtOKClick();
    EXPECT_EQ(IniFile(folder.file("Config.ini")).readString("Compressor", "Codec", ""), "MP3 HQ");
    EXPECT_EQ(window->lbCodec->text(), "MP3 HQ");

    // Cancel forgets the choice; the next show reloads the stored one.
    dialog.FormShow();
    // A choice that is cancelled must not reach the file or the next show.
    dialog.rbGsm->setChecked(true);
    dialog.xpbtCancelClick();
    dialog.FormShow();
    EXPECT_TRUE(dialog.rbMP3hq->isChecked());
}

// Activations that come from another program (the help page in the
// browser) keep the choice the user made; a return from a window of the
// program reloads the stored codec, as every show does.
TEST_F(MainWindowTest, CodecDialogKeepsTheChoiceWhenTheUserComesBackFromAnotherProgram) {
    folder.write("Config.ini", "[Compressor]\nCodec=GSM 6.10\n");
    // No parent and no label: the dialog is tested on its own.
    TFSetCodec dialog(nullptr, nullptr);
    auto activate = [](QWidget* window) {
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
    };
    dialog.show();
    activate(&dialog);
    ASSERT_TRUE(dialog.isActiveWindow());
    EXPECT_TRUE(dialog.rbGsm->isChecked());

    dialog.rbMP3hq->setChecked(true);
    // With no window of the program active, the effect is the same as another program taking the
    // focus.
    activate(nullptr); // another program takes the focus
    activate(&dialog);
    EXPECT_TRUE(dialog.rbMP3hq->isChecked());

    // A window of the program itself: returning from it reloads GSM from the file and discards the
    // unstored MP3 HQ choice.
    QDialog messageBox(&dialog);
    messageBox.show();
    activate(&messageBox);
    messageBox.hide();
    activate(&dialog);
    EXPECT_TRUE(dialog.rbGsm->isChecked());
}

TEST_F(MainWindowTest, StoredCodecOutsideTheFiveLeavesTheSelection) {
    // Stored names compare exactly, so lowercase "gsm 6.10" matches none of the five and no radio
    // button is checked.
    folder.write("Config.ini", "[Compressor]\nCodec=gsm 6.10\n");
    TFSetCodec dialog(nullptr, nullptr);
    dialog.FormShow();
    for (auto* radio : dialog.radioButtons())
        EXPECT_FALSE(radio->isChecked());
}

// The caption and hint a component shows, whatever kind it is.
QString shownCaption(QObject* component) {
    // Labels, buttons and menus are widgets; actions are not, so they are tried last, and anything
    // else gives a marker text that fails the comparison.
    if (auto* label = qobject_cast<QLabel*>(component))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(component))
        return button->text();
    if (auto* menu = qobject_cast<QMenu*>(component))
        return menu->title();
    if (auto* action = qobject_cast<QAction*>(component))
        return action->text();
    return QStringLiteral("<no caption>");
}

// Widgets and actions both keep a tooltip; anything else gives a marker text that cannot match.
QString shownHint(QObject* component) {
    if (auto* widget = qobject_cast<QWidget*>(component))
        return widget->toolTip();
    if (auto* action = qobject_cast<QAction*>(component))
        return action->toolTip();
    return QStringLiteral("<no hint>");
}

TEST_F(MainWindowTest, SpanishLanguageFileTranslatesEveryCaptionAndHint) {
    folder.write("Config.ini", "[PRL]\nUserLanguage=Spanish.ini\n");
    auto window = open();
    ASSERT_TRUE(LanguageTexts.has_value());
    // Keys of the fmain section have three dot-separated parts, the middle one naming a component
    // and the last one the property; other keys and empty values are skipped.
    const QHash<QString, QString> keys = LanguageTexts->sections.value("fmain");
    int checked = 0;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QStringList parts = it.key().split(u'.');
        if (parts.size() != 3 || it.value().isEmpty())
            continue;
        QObject* component = nullptr;
        // Names compare without case, and the last matching child found is the one used.
        for (QObject* child : window->findChildren<QObject*>())
            if (child->objectName().compare(parts[1], Qt::CaseInsensitive) == 0)
                component = child;
        ASSERT_NE(component, nullptr) << parts[1].toStdString();
        const auto* widget = qobject_cast<QWidget*>(component);
        // The last part chooses what is compared: caption, accessiblename, or otherwise the hint.
        const QString shown = parts[2] == u"caption" ? shownCaption(component)
                              : parts[2] == u"accessiblename"
                                  ? (widget ? widget->accessibleName() : QStringLiteral("<no name>"))
                                  : shownHint(component);
        // A button's hint ends with its key (ButtonTooltipsNameTheirKeysInTheActiveLanguage).
        const QString expected =
            parts[2] == u"hint"
                ? MainKeyboard::HintWithKeys(it.value(), MainKeyboard::KeysShownFor(component->objectName()))
                : it.value();
        EXPECT_EQ(shown, expected) << it.key().toStdString();
        ++checked;
    }
    // More than 40 checked keys make sure a file that failed to load, or one that is nearly empty,
    // cannot pass.
    EXPECT_GT(checked, 40);
    EXPECT_EQ(window->xpbRec->text(), QString::fromUtf8("Grabar"));
}

TEST_F(MainWindowTest, WithoutLanguageFileTheBuiltInTextsShow) {
    // A missing language file leaves LanguageTexts empty, so the built-in texts, with their key
    // names in the hints, show.
    folder.write("Config.ini", "[PRL]\nUserLanguage=Missing.ini\n");
    auto window = open();
    EXPECT_FALSE(LanguageTexts.has_value());
    EXPECT_EQ(window->xpbRec->text(), "Rec");
    EXPECT_EQ(window->xpbSave->toolTip(), "Save compressed voice file to hard disk (Ctrl+S)");
    EXPECT_EQ(window->menuAction("Salir1")->text(), "E&xit");
}

// A take of 30 s shown in a window: opened from a file as a recovered take
// would be, its status "< Ready >".
void showThirtySecondTake(TFMain& window, const TestFolder& folder) {
    // 30000 ms of tone in the recording format, written as a PCM wave file.
    ASSERT_TRUE(folder.write("take.wav", pcmWaveBytes(audiotest::recordingFormat(), audiotest::tone(30000))));
    ASSERT_TRUE(window.MediaPlayer1->open(folder.file("take.wav")));
    window.HasTake = true;
    // After the seek, DisplayEnBlanco with a successful notice sets the "< Ready >" status, and
    // DisplayTick fills in seconds and size.
    window.MediaPlayer1->seekToEnd();
    window.DisplayEnBlanco(RecordingDevice::Notify::Successful);
    window.DisplayTick();
}

// A change of language shows the take as it was, in the new language: its
// status, seconds and size, and the codec label.
TEST_F(MainWindowTest, ChangingTheLanguageKeepsTheTakeOnTheDisplay) {
    folder.write("Config.ini", "[PRL]\nUserLanguage=English.ini\n[Compressor]\nCodec=GSM 6.10\n");
    auto window = open();
    showThirtySecondTake(*window, folder);
    ASSERT_EQ(window->lbEstado->text(), "< Ready >");
    // GSM size is length / 625 in integer KB: 30000 / 625 = 48.
    ASSERT_EQ(window->lbSize->text(), "48 KB");
    const struct Case {
        const char* language;
        const char* status;
        const char* seconds;
    } cases[] = {
        {"German.ini", "< Bereit >", "30 Sek."},
        {"Turkish.ini", "< Hazır >", "30 sn"},
        {"Russian.ini", nullptr, "30 с"},
        {"English.ini", "< Ready >", "30 Sec."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // SetLanguage loads the language named in ActiveLanguage and relabels the window.
        ActiveLanguage = QString::fromUtf8(c.language);
        window->SetLanguage();
        const QString ready = LookupMessage("< Ready >", "Ready");
        // Where no status text is given (Russian), only the label is compared with whatever the
        // lookup returns.
        if (c.status)
            EXPECT_EQ(ready, QString::fromUtf8(c.status));
        EXPECT_EQ(window->lbEstado->text(), ready);
        EXPECT_EQ(window->lbPeso->text(), QString::fromUtf8(c.seconds));
        // The size number stays the same; only the unit follows the language.
        EXPECT_EQ(window->lbSize->text(), "48 " + LookupMessage("KB", "KB"));
        EXPECT_EQ(window->lbCodec->text(), "GSM 6.10");
        EXPECT_TRUE(window->HasTake);
    }
}

// While no codec was chosen, the size is that of the codec Send uses, and
// the label names it as the default, in the window's language.
TEST_F(MainWindowTest, WithoutAChosenCodecTheDefaultOneIsEstimatedAndNamed) {
    const struct Case {
        const char* language;
        const char* label;
    } cases[] = {
        {"English.ini", "DSP TrueSpeech (default)"},
        {"German.ini", "DSP TrueSpeech (Standard)"},
        {"Spanish.ini", "DSP TrueSpeech (predeterminado)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        folder.write("Config.ini", "[PRL]\nUserLanguage=" + QByteArray(c.language) + "\n");
        auto window = open();
        EXPECT_EQ(window->lbCodec->text(), QString::fromUtf8(c.label));
        showThirtySecondTake(*window, folder);
        EXPECT_EQ(window->lbSize->text(), "31 " + LookupMessage("KB", "KB")); // TrueSpeech: 30000 div 1000 + 1
        // A codec chosen in the dialog replaces the default at once.
        window->lbCodec->setText("GSM 6.10");
        window->DisplayTick();
        // With the label naming GSM, the size becomes 30000 / 625 = 48.
        EXPECT_EQ(window->lbSize->text(), "48 " + LookupMessage("KB", "KB"));
    }
}

// Waits until the condition holds or the bound passes (a bound against
// hangs, not a timing requirement).
template <typename Condition>
bool waitFor(Condition condition, int boundMs) {
    // qWaitFor keeps processing events while it polls, so the window's timers and notices keep
    // running.
    return QTest::qWaitFor(condition, boundMs);
}

class MainWindowAudioTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The environment variable names the speech file to play; without it the test fails rather
        // than recording silence.
        speech = qEnvironmentVariable("PARLORA_TEST_SPEECH");
        ASSERT_FALSE(speech.isEmpty()) << "the test sound server is not running (scripts/test-audio.sh)";
    }
    // Plays speech into the virtual microphone for about the given time.
    void speakFor(int ms) {
        QProcess feeder;
        // paplay plays to the sink "micfeed"; the length of the speech is set by the wait and the
        // kill, not by the file.
        feeder.start("paplay", {"-d", "micfeed", speech});
        ASSERT_TRUE(feeder.waitForStarted());
        QTest::qWait(ms);
        feeder.kill();
        feeder.waitForFinished();
    }
    QString speech;
};

TEST_F(MainWindowAudioTest, RecordStopPlayShowsTheTakeOnTheDisplay) {
    folder.write("Config.ini", "[Compressor]\nCodec=GSM 6.10\n");
    auto window = open();
    audiotest::RecordingClock clock;
    // The clock brackets the Rec and Stop calls, so expectTakeSpans can compare the take's length
    // with the time that really passed.
    clock.beforeRecord();
    window->xpbRecClick();
    clock.afterRecord();
    EXPECT_EQ(window->lbEstado->text(), "Recording...");
    EXPECT_TRUE(window->HasTake && window->IsRecording);
    speakFor(2100);
    clock.beforeStop();
    window->xpbStopClick(); // records 200 ms more before it stops
    clock.afterStop();
    EXPECT_FALSE(window->IsRecording);
    EXPECT_TRUE(waitFor([&] { return window->lbEstado->text() == "< Ready >"; }, 3000));
    const qint64 length = window->MediaPlayer1->length();
    audiotest::expectTakeSpans(length, clock);
    // The take must be longer than the 2100 ms spoken, since Stop records a little more before
    // stopping.
    EXPECT_GT(length, 2100);
    window->DisplayTick();
    EXPECT_EQ(window->lbPeso->text(), QStringLiteral("%1 Sec.").arg(length / 1000));
    // Seconds are length / 1000 and GSM size is length / 625, both in integer division.
    EXPECT_EQ(window->lbSize->text(), QStringLiteral("%1 KB").arg(length / 625));

    window->xpbPlayClick();
    EXPECT_EQ(window->lbEstado->text(), "Playing...");
    EXPECT_TRUE(window->IsPlaying);
    // A second press in the middle of the playback does nothing.
    QTest::qWait(300);
    window->xpbPlayClick();
    EXPECT_TRUE(waitFor([&] { return window->lbEstado->text() == "< Ready >"; }, length + 3000));
    window->DisplayTick();
    EXPECT_TRUE(window->IsPlaying); // only Stop clears it
    // The bar shows 100 after the playback has run out; Stop then resets it to 0.
    EXPECT_EQ(window->ProgressBar1->value(), 100);
    EXPECT_EQ(window->lbPeso->text(), QStringLiteral("%1 Sec.").arg(length / 1000));
    window->xpbStopClick();
    EXPECT_EQ(window->ProgressBar1->value(), 0);

    // A new take forgets the old one, once the user agrees to lose it.
    dialogs.choices = {0};
    window->xpbDeleteClick();
    EXPECT_FALSE(window->HasTake);
    EXPECT_EQ(window->MediaPlayer1->length(), 0);
    EXPECT_EQ(window->lbEstado->text(), "New File -> Rec");
    EXPECT_EQ(window->lbSize->text(), "0 KB");
}

TEST_F(MainWindowAudioTest, SecondRecordingAddsToTheTake) {
    auto window = open();
    // Records one part; gives how long it recorded.
    auto recordPart = [&] {
        audiotest::RecordingClock clock;
        clock.beforeRecord();
        window->xpbRecClick();
        clock.afterRecord();
        speakFor(1000);
        clock.beforeStop();
        window->xpbStopClick();
        clock.afterStop();
        return clock;
    };
    const audiotest::RecordingClock firstClock = recordPart();
    // The second part is measured as both - first, which holds only if the second recording was
    // added to the first.
    const qint64 first = window->MediaPlayer1->length();
    const audiotest::RecordingClock secondClock = recordPart();
    const qint64 both = window->MediaPlayer1->length();
    EXPECT_GT(first, 900);
    audiotest::expectTakeSpans(first, firstClock);
    audiotest::expectTakeSpans(both - first, secondClock);
}

// The capture streams this process has open on the sound server right now
// (the recorder's and the level meter's; the server's own microphone
// module holds one more, which does not count).
int ourCaptureStreams() {
    QProcess pactl;
    pactl.start("pactl", {"list", "source-outputs"});
    // -1 when pactl does not run or fails, which makes the greater-than-zero assertion below fail.
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return -1;
    const QString ours = QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    // Each of our streams lists this process id once, so the number of matches counts our streams.
    return int(QString::fromUtf8(pactl.readAllStandardOutput()).count(ours));
}

TEST_F(MainWindowAudioTest, RecDuringPlayKeepsTheRecordingStatus) {
    auto window = open();
    window->xpbRecClick();
    QTest::qWait(2000);
    window->xpbStopClick();
    ASSERT_TRUE(waitFor([&] { return window->lbEstado->text() == "< Ready >"; }, 3000));

    window->xpbPlayClick();
    QTest::qWait(300);
    window->xpbRecClick(); // the playback is still under way: Rec supersedes it
    EXPECT_EQ(window->lbEstado->text(), "Recording...");
    // The superseded playback's notice arrives meanwhile.
    QTest::qWait(300);
    // After the superseded playback's notice has arrived, recording must still be running with its
    // status intact.
    EXPECT_TRUE(window->MediaPlayer1->isRecording());
    EXPECT_EQ(window->lbEstado->text(), "Recording...");

    window->xpbStopClick();
    EXPECT_TRUE(waitFor([&] { return window->lbEstado->text() == "< Ready >"; }, 3000));
}

// Save and Send, by button and by menu, while recording: the recording ends
// first as Stop ends it, so the microphone is closed, the take stops
// growing, and the status is the command's own.
TEST_F(MainWindowAudioTest, SaveOrSendWhileRecordingStopsTheRecordingFirst) {
    const struct {
        const char* name;
        void (TFMain::*command)();
    } cases[] = {
        {"save button", &TFMain::xpbSaveClick},
        {"save menu", &TFMain::SalvarGrabacion1Click},
        {"send button", &TFMain::xpbSendClick},
        {"send menu", &TFMain::Enviar1Click},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDesktop desktop;
        desktop.installStandIn("thunderbird");
        desktop.registerHandler("thunderbird %u");
        folder.write("Config.ini", "[Compressor]\nCodec=GSM 6.10\n[Mail]\nAutoNewFile=0\n");
        const QString savedFile = folder.file(QStringLiteral("saved %1.wav").arg(c.name));
        // The path the scripted save dialog returns for the save cases.
        dialogs.saveAnswers = {savedFile};
        auto window = open();
        window->xpbRecClick();
        QTest::qWait(800);
        // Capture must be open before the command, so that a later count of zero proves the
        // command closed it.
        ASSERT_GT(ourCaptureStreams(), 0);

        (window.get()->*c.command)();
        EXPECT_FALSE(window->IsRecording);
        EXPECT_FALSE(window->MediaPlayer1->isRecording());
        EXPECT_FALSE(window->AudioLevel->isActive());
        // The server may drop the streams a little later, so the count is polled for up to 3 s.
        EXPECT_TRUE(waitFor([] { return ourCaptureStreams() == 0; }, 3000)) << ourCaptureStreams();
        const qint64 length = window->MediaPlayer1->length();
        EXPECT_GT(length, 700);
        // The length must not change after 400 ms more, proving the take stopped growing.
        QTest::qWait(400);
        EXPECT_EQ(window->MediaPlayer1->length(), length);
        EXPECT_EQ(window->lbEstado->text(), "Delete > for New File");
        if (QString::fromUtf8(c.name).startsWith("save"))
            EXPECT_GT(QFileInfo(savedFile).size(), 1000);
        else
            EXPECT_TRUE(desktop.recordedArguments().has_value());
    }
}

// Play while recording ends the recording as Stop does and plays the take:
// the status says so for as long as it plays.
TEST_F(MainWindowAudioTest, PlayDuringRecStopsTheRecordingAndSaysItPlays) {
    auto window = open();
    window->xpbRecClick();
    speakFor(1500);
    window->xpbPlayClick();
    EXPECT_FALSE(window->IsRecording);
    EXPECT_TRUE(window->IsPlaying);
    EXPECT_FALSE(window->AudioLevel->isActive());
    EXPECT_EQ(window->lbEstado->text(), "Playing...");
    const qint64 length = window->MediaPlayer1->length();
    EXPECT_GT(length, 1400);
    // The ended recording's notice arrives meanwhile; the playback goes on.
    QTest::qWait(500);
    EXPECT_EQ(window->lbEstado->text(), "Playing...");
    EXPECT_EQ(window->MediaPlayer1->length(), length) << "the take stopped growing";
    EXPECT_TRUE(waitFor([&] { return window->lbEstado->text() == "< Ready >"; }, length + 3000));
}

// The silent-microphone warning goes under the status without moving
// anything below it, at the normal text size and at twice that size, and
// is shown in full.
TEST_F(MainWindowAudioTest, TheSilentMicrophoneWarningLeavesTheButtonsInPlace) {
    const QFont normal = QApplication::font();
    // The font is scaled for each size and restored after the loop, since the application font is
    // shared by all tests.
    for (int percent : {100, 200}) {
        SCOPED_TRACE(percent);
        QFont scaled = normal;
        scaled.setPointSizeF(normal.pointSizeF() * percent / 100.0);
        QApplication::setFont(scaled);
        auto window = open();
        QApplication::processEvents();
        // Positions are taken before recording, so the warning can be shown not to move the
        // buttons.
        const QPoint rec = window->xpbRec->mapTo(window.get(), QPoint());
        const QPoint mic = window->xpbtMic->mapTo(window.get(), QPoint());
        const int statusHeight = window->lbEstado->height();
        window->xpbRecClick();
        // One silent reading per buffer of kBufferMs until 3000 ms of silence have been fed in.
        for (int reading = 0; reading * LevelMeter::kBufferMs < 3000; ++reading)
            window->AudioLevelLevel(0);
        // The warning is added to the status on a line of its own.
        ASSERT_TRUE(window->lbEstado->text().contains('\n')) << window->lbEstado->text().toStdString();
        QApplication::processEvents();
        EXPECT_EQ(window->xpbRec->mapTo(window.get(), QPoint()), rec);
        EXPECT_EQ(window->xpbtMic->mapTo(window.get(), QPoint()), mic);
        EXPECT_EQ(window->lbEstado->height(), statusHeight);
        // The wrapped warning needs no more height than the label has, so none of it is cut.
        EXPECT_LE(window->lbEstado->heightForWidth(window->lbEstado->width()), window->lbEstado->height())
            << "the warning shows in full";
        window->xpbStopClick();
        dialogs.choices = {0};
        // Deleting the take, with the scripted confirmation, lets the next font size start from an
        // empty window.
        window->xpbDeleteClick();
    }
    QApplication::setFont(normal);
}

TEST_F(MainWindowAudioTest, APlaybackThatRanToItsEndShowsAFullBar) {
    // 2293 ms: a length for which 100.0 / length * length is just below 100.
    ASSERT_TRUE(folder.write("take.wav", pcmWaveBytes(audiotest::recordingFormat(), audiotest::tone(2293))));
    auto window = open();
    ASSERT_TRUE(window->MediaPlayer1->open(folder.file("take.wav")));
    window->HasTake = true;
    window->MediaPlayer1->seekToEnd();
    window->xpbPlayClick();
    ASSERT_EQ(window->lbEstado->text(), "Playing...");
    ASSERT_TRUE(waitFor([&] { return window->lbEstado->text() == "< Ready >"; }, 2293 + 3000));
    // DisplayTick sets the bar from the position; it must read 100 although the computed
    // percentage falls just under it.
    window->DisplayTick();
    EXPECT_EQ(window->MediaPlayer1->position(), 2293);
    EXPECT_EQ(window->ProgressBar1->value(), 100);
    EXPECT_EQ(window->lbPeso->text(), "2 Sec.");
}

} // namespace
