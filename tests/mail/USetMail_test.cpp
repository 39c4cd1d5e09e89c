/*
 * Exercises the mail text dialog TFSetMail against a test folder holding Config.ini and two
 * language files. cargar loads subject and body from the active language file's [Misc] section,
 * and the three check boxes from Config.ini's [Mail] section. xpbtOKClick writes them back, while
 * xpbtCancelClick writes nothing. Without a usable language file the texts go to Config.ini
 * instead. When a file cannot be written, the values are kept in memory for the rest of the run
 * and the user is told once per file.
 */
#include "i18n/IniLang.h"
#include "mail/USetMail.h"
#include "platform/IniFile.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class SetMailTest : public ::testing::Test {
protected:
    // The dialog member is built before this body runs and writes the files, so loading must wait
    // for show or cargar. The global ActiveLanguage is saved here so the destructor can restore it
    // after the test changes it.
    SetMailTest() {
        savedLanguage_ = ActiveLanguage;
        ActiveLanguage = QStringLiteral("English.ini");
        folder.write("Languages/English.ini",
                     "[FSetMail]\nFSetMail.stTitle.Caption=Texts of your mails\n\n[Misc]\nSubject=Voice "
                     "message\nBodyText=Hello, open the voice file.\nNewF=New File -> Rec\n");
        folder.write("Languages/Spanish.ini",
                     "[Misc]\nSubject=Mensaje de voz\nBodyText=Hola, abre el archivo de voz.\n");
        folder.write("Config.ini", "[PRL]\nUserLanguage=English.ini\n");
    }
    // LanguageTexts is reset because several tests load it with LoadLanguage, and the global would
    // otherwise leak into later tests.
    ~SetMailTest() override {
        ActiveLanguage = savedLanguage_;
        LanguageTexts.reset();
    }

    // "<absent>" as the default tells a missing key apart from one stored empty.
    QString configValue(const QString& key) const {
        return IniFile(folder.file("Config.ini")).readString("Mail", key, "<absent>");
    }
    QString languageValue(const QString& file, const QString& key) const {
        return IniFile(folder.file("Languages/" + file)).readString("Misc", key, "<absent>");
    }

    TestFolder folder{false};
    RecordingOpener opener;
    TFSetMail dialog;

private:
    QString savedLanguage_;
};

// These are the names and built-in texts before any translation. findChild looks widgets up by
// these object names, so renaming a widget breaks the lookup; the texts are compared exactly,
// accelerators and spacing included.
TEST_F(SetMailTest, ComponentsCarryTheirNamesAndBuiltInTexts) {
    EXPECT_EQ(dialog.objectName(), QStringLiteral("FSetMail"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mail text"));
    EXPECT_EQ(dialog.size(), QSize(452, 293));
    struct Named {
        const char* name;
        const char* text;
    } const labels[] = {{"staticText2", "&Subjet Text"}, {"StaticText3", "&Body Text"}};
    for (const Named& n : labels)
        EXPECT_EQ(dialog.findChild<QLabel*>(n.name)->text(), QLatin1String(n.text));
    const Named buttons[] = {{"AutoNewFileCheck", "&Open new file after mail was sent"},
                             {"NoticeCheck", "&Not send Parlora notice with mails  :- ("},
                             {"usePhotoAddressCheck", "&Use Parlora Photo Address Book"},
                             {"xpbtHelp", "  &Help"},
                             {"xpbtOK", "OK"},
                             {"xpbtCancel", "Cancel"}};
    for (const Named& n : buttons) {
        auto* button = dialog.findChild<QAbstractButton*>(n.name);
        ASSERT_NE(button, nullptr) << n.name;
        EXPECT_EQ(button->text(), QLatin1String(n.text));
    }
    for (const char* name : {"xpContainer", "stTitle", "edSubject", "edTextoMail"})
        EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
}

// Showing the dialog applies the [FSetMail] translation and loads the texts, without an explicit
// call to cargar.
TEST_F(SetMailTest, ShowingTranslatesAndLoads) {
    dialog.show();
    EXPECT_EQ(dialog.stTitle->text(), QStringLiteral("Texts of your mails"));
    EXPECT_EQ(dialog.edSubject->text(), QStringLiteral("Voice message"));
    EXPECT_EQ(dialog.edTextoMail->text(), QStringLiteral("Hello, open the voice file."));
    dialog.hide();
}

// The fixture's Config.ini has no [Mail] section, so all three boxes load unchecked.
TEST_F(SetMailTest, WithoutMailKeysEveryBoxIsUnchecked) {
    dialog.cargar();
    EXPECT_FALSE(dialog.NoticeCheck->isChecked());
    EXPECT_FALSE(dialog.AutoNewFileCheck->isChecked());
    EXPECT_FALSE(dialog.usePhotoAddressCheck->isChecked());
}

// Notice works inverted: only a stored "0" checks its box, anything else, "yes" included, leaves
// it unchecked, and OK then writes "1". The other two boxes check only on exactly "1"; values such
// as "true" or "One" uncheck them and are rewritten as "0".
TEST_F(SetMailTest, StoredValuesAreComparedExactlyAndWrittenBackNormalised) {
    struct Case {
        const char* key;
        const char* stored;
        QCheckBox* TFSetMail::*box;
        bool checked;
        const char* afterOk;
    } const cases[] = {
        {"Notice", "yes", &TFSetMail::NoticeCheck, false, "1"},
        {"Notice", "0", &TFSetMail::NoticeCheck, true, "0"},
        {"Notice", "1", &TFSetMail::NoticeCheck, false, "1"},
        {"AutoNewFile", "true", &TFSetMail::AutoNewFileCheck, false, "0"},
        {"AutoNewFile", "1", &TFSetMail::AutoNewFileCheck, true, "1"},
        {"UsePRLAddressBook", "1", &TFSetMail::usePhotoAddressCheck, true, "1"},
        {"UsePRLAddressBook", "One", &TFSetMail::usePhotoAddressCheck, false, "0"},
    };
    for (const Case& c : cases) {
        // Config.ini is rewritten on each pass so one case's stored value cannot carry into the
        // next.
        folder.write("Config.ini", QByteArray("[Mail]\n") + c.key + '=' + c.stored + '\n');
        dialog.cargar();
        EXPECT_EQ((dialog.*(c.box))->isChecked(), c.checked) << c.key << '=' << c.stored;
        dialog.xpbtOKClick();
        EXPECT_EQ(configValue(QLatin1String(c.key)), QLatin1String(c.afterOk)) << c.key << '=' << c.stored;
    }
}

// Subject and body go to [Misc] of the active file, and other keys such as NewF are kept. An empty
// body is stored empty, and LookupMessage then returns empty rather than its fallback. A checked
// Notice box is written as "0".
TEST_F(SetMailTest, OkStoresTextsInTheActiveLanguageWhereTheLookupFindsThem) {
    dialog.cargar();
    dialog.edSubject->setText(QStringLiteral("My voice"));
    dialog.edTextoMail->setText(QString());
    dialog.NoticeCheck->setChecked(true);
    dialog.AutoNewFileCheck->setChecked(true);
    dialog.xpbtOKClick();

    EXPECT_EQ(languageValue("English.ini", "Subject"), QStringLiteral("My voice"));
    EXPECT_EQ(languageValue("English.ini", "BodyText"), QString()); // empty texts are stored empty
    EXPECT_EQ(languageValue("English.ini", "NewF"), QStringLiteral("New File -> Rec"));
    EXPECT_EQ(configValue("Notice"), QStringLiteral("0"));
    EXPECT_EQ(configValue("AutoNewFile"), QStringLiteral("1"));
    EXPECT_EQ(configValue("UsePRLAddressBook"), QStringLiteral("0"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Reloaded so that LookupMessage reads what OK just wrote rather than texts loaded earlier.
    LanguageTexts = LoadLanguage(ActiveLanguage);
    EXPECT_EQ(LookupMessage(QString(), QStringLiteral("Subject")), QStringLiteral("My voice"));
    EXPECT_EQ(LookupMessage(QStringLiteral("Hello, open the voice file."), QStringLiteral("BodyText")), QString());
}

// Cancel writes to neither file, and the next cargar reloads from the files, discarding the edits.
TEST_F(SetMailTest, CancelLeavesEveryFileAsItWas) {
    const QByteArray config = folder.read("Config.ini");
    const QByteArray language = folder.read("Languages/English.ini");
    dialog.cargar();
    dialog.edSubject->setText(QStringLiteral("changed"));
    dialog.NoticeCheck->setChecked(true);
    dialog.xpbtCancelClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(folder.read("Config.ini"), config);
    EXPECT_EQ(folder.read("Languages/English.ini"), language);
    dialog.cargar();
    EXPECT_EQ(dialog.edSubject->text(), QStringLiteral("Voice message"));
    EXPECT_FALSE(dialog.NoticeCheck->isChecked());
}

// OK writes only to the file named by ActiveLanguage; English.ini keeps its subject.
TEST_F(SetMailTest, SwitchedLanguageShowsItsOwnTexts) {
    ActiveLanguage = QStringLiteral("Spanish.ini");
    dialog.cargar();
    EXPECT_EQ(dialog.edSubject->text(), QStringLiteral("Mensaje de voz"));
    EXPECT_EQ(dialog.edTextoMail->text(), QStringLiteral("Hola, abre el archivo de voz."));
    dialog.edSubject->setText(QStringLiteral("Hola"));
    dialog.xpbtOKClick();
    EXPECT_EQ(languageValue("Spanish.ini", "Subject"), QStringLiteral("Hola"));
    EXPECT_EQ(languageValue("English.ini", "Subject"), QStringLiteral("Voice message"));
}

// Without a language file the texts the user types are kept in Config.ini,
// where the send command finds them; no language file is made.
TEST_F(SetMailTest, WithoutLanguageFileTheTextsAreKeptInTheSettings) {
    // The three names cover a missing file, an empty name and a path leading out of Languages;
    // none of them may create a file. The subject loads empty, while the body falls back to the
    // English text shown.
    for (const char* name : {"Missing.ini", "", "../../outside.ini"}) {
        folder.write("Config.ini", "");
        ActiveLanguage = QLatin1String(name);
        dialog.cargar();
        EXPECT_EQ(dialog.edSubject->text(), QString()) << name; // what a send would use now
        EXPECT_EQ(dialog.edTextoMail->text(), QStringLiteral("Hello, open the voice file.")) << name;
        dialog.edSubject->setText(QStringLiteral("Kept?"));
        dialog.edTextoMail->setText(QStringLiteral("Listen to this."));
        dialog.usePhotoAddressCheck->setChecked(true);
        dialog.xpbtOKClick();
        EXPECT_FALSE(QFile::exists(folder.file("Languages/Missing.ini")));
        EXPECT_FALSE(QFile::exists(folder.file("outside.ini")));
        EXPECT_EQ(configValue("Subject"), QStringLiteral("Kept?")) << name;
        EXPECT_EQ(configValue("BodyText"), QStringLiteral("Listen to this.")) << name;
        EXPECT_EQ(configValue("UsePRLAddressBook"), QStringLiteral("1")) << name;
        EXPECT_EQ(languageValue("English.ini", "Subject"), QStringLiteral("Voice message"));

        // The field is cleared first so the check below can only pass if cargar read the subject
        // back from Config.ini.
        dialog.edSubject->clear();
        dialog.cargar();
        EXPECT_EQ(dialog.edSubject->text(), QStringLiteral("Kept?")) << name;
        EXPECT_EQ(dialog.edTextoMail->text(), QStringLiteral("Listen to this.")) << name;
    }
}

// Read-only files: OK tells the user once for each file which cannot be
// written, and what was typed and ticked holds for the rest of the run, in
// the dialog and for the send command.
TEST_F(SetMailTest, UnwritableFilesKeepTheTextsAndChoicesForTheRunAndSaySo) {
    // ScriptedDialogs records the boxes instead of showing them. Both files are made readable but
    // not writable.
    ScriptedDialogs dialogs;
    for (const char* name : {"Config.ini", "Languages/English.ini"})
        ASSERT_TRUE(QFile::setPermissions(folder.file(name), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray config = folder.read("Config.ini");
    const QByteArray language = folder.read("Languages/English.ini");
    dialog.cargar();
    dialog.edSubject->setText(QStringLiteral("Mine"));
    dialog.edTextoMail->setText(QStringLiteral("Listen to this."));
    dialog.NoticeCheck->setChecked(true);
    dialog.xpbtOKClick();

    const QString notice =
        QStringLiteral("Your settings cannot be written to this file. Parlora keeps them only until it is closed:\n");
    // The language file is reported first, then Config.ini, each with its full path.
    EXPECT_EQ(dialogs.shown,
              QStringList({notice + folder.file("Languages/English.ini"), notice + folder.file("Config.ini")}));
    EXPECT_EQ(folder.read("Config.ini"), config);
    EXPECT_EQ(folder.read("Languages/English.ini"), language);

    // The fields are changed before cargar so the check below shows cargar restores the kept
    // values, not what is on screen.
    dialog.edSubject->clear();
    dialog.NoticeCheck->setChecked(false);
    dialog.cargar();
    EXPECT_EQ(dialog.edSubject->text(), QStringLiteral("Mine"));
    EXPECT_EQ(dialog.edTextoMail->text(), QStringLiteral("Listen to this."));
    EXPECT_TRUE(dialog.NoticeCheck->isChecked());
    // Even after the unchanged file is reloaded, LookupMessage returns the subject kept for the
    // run.
    LanguageTexts = LoadLanguage(ActiveLanguage);
    EXPECT_EQ(LookupMessage(QString(), QStringLiteral("Subject")), QStringLiteral("Mine"));

    // A second OK on the same files adds no box; the count stays at two.
    dialog.xpbtOKClick();
    EXPECT_EQ(dialogs.shown.size(), 2) << "each file is told once a run";
}

// Line breaks become spaces, "\n" one each and "\r\n" two, so typed text can start neither a new
// section nor a new key. Config.ini's Notice stays "1" because the box was not checked.
TEST_F(SetMailTest, TextWithLineBreaksStaysOneValue) {
    dialog.cargar();
    dialog.edSubject->setText(QStringLiteral("Hi\n[Mail]\nNotice=0"));
    dialog.edTextoMail->setText(QStringLiteral("Body\r\nSubject=evil"));
    dialog.xpbtOKClick();
    EXPECT_EQ(languageValue("English.ini", "Subject"), QStringLiteral("Hi [Mail] Notice=0"));
    EXPECT_EQ(languageValue("English.ini", "BodyText"), QStringLiteral("Body  Subject=evil"));
    EXPECT_EQ(IniFile(folder.file("Languages/English.ini")).readString("Mail", "Notice", "<absent>"),
              QStringLiteral("<absent>"));
    EXPECT_EQ(configValue("Notice"), QStringLiteral("1"));
}

// The help page is looked up under the test folder's help directory and opened as a local file
// URL.
TEST_F(SetMailTest, HelpOpensTheMailTextPage) {
    folder.write("help/pp-setmail.htm", "<html></html>");
    dialog.xpbtHelp->click();
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(folder.file("help/pp-setmail.htm"))});
}

} // namespace
