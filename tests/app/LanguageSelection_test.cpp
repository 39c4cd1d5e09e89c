// Choosing the language: the first run takes the installer's or the
// desktop's language and tells once who translated it; "Language" in the
// "Configuration" menu changes it, the main window at once, the other
// windows when next shown.
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "i18n/IniLang.h"
#include "platform/IniFile.h"
#include "support/DesktopSession.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Expected notices end with this mail address, appended after the language's name and translator
// lines.
const QString kMail = QStringLiteral(PARLORA_SUPPORT_MAIL);

QString storedLanguage(const TestFolder& folder) {
    return IniFile(folder.file("Config.ini")).readString("PRL", "UserLanguage", "<none>");
}

// SetUp and TearDown both clear ActiveLanguage and LanguageTexts, so a language loaded by one test
// cannot carry over into the next one's captions or dialog titles.
class LanguageSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }
    void TearDown() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    void writeConfig(const char* userLanguage) {
        // The first-run cases pass "?", a value the tests treat as no language chosen yet.
        ASSERT_TRUE(folder.write("Config.ini", QByteArray("[PRL]\nVersion=1.0\nUserLanguage=") + userLanguage + "\n"));
    }

    // A start of the program: the window created, shown and activated.
    std::unique_ptr<TFMain> start() {
        auto window = std::make_unique<TFMain>();
        window->show();
        // Called directly after show so that the first-run choice and its notice are done before
        // start returns; tests call it again to stand for coming back from a dialog.
        window->FMainOnActivate();
        return window;
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
    DesktopSession session;
};

TEST_F(LanguageSelectionTest, FirstRunTakesTheRecordedOrDesktopLanguageAndTellsItOnce) {
    using Env = std::optional<QByteArray>;
    // store is the machine store's content, and language and lang are the LANGUAGE and LANG
    // values. For example, "Italian record" has Lang=1040 with LANG=de_DE and still ends on
    // Italian.ini, so the record wins over the desktop. Lang=2057 is not in the table and falls
    // back to English. No case gives English a notice on a first run.
    const struct {
        const char* what;
        std::optional<QByteArray> store;
        Env language, lang;
        const char* file;
        const char* recCaption;
        const char* notice; // nullptr: none
    } cases[] = {
        {"Italian record",
         "Lang=1040\n",
         {},
         Env("de_DE.UTF-8"),
         "Italian.ini",
         "Registra",
         "Italiano\nTradotto da:\nIl team di Parlora\n"},
        {"English record", "Lang=1033\n", {}, {}, "English.ini", "Rec", nullptr},
        {"record outside the table", "Lang=2057\n", {}, {}, "English.ini", "Rec", nullptr},
        {"no record, LANG=C", std::nullopt, {}, Env("C"), "English.ini", "Rec", nullptr},
        {"no record, German desktop",
         std::nullopt,
         {},
         Env("de_DE.UTF-8"),
         "German.ini",
         "Aufnahme",
         "Deutsch\n\u00dcbersetzt von:\nDas Parlora-Team\n"},
        {"no record, LANGUAGE list", std::nullopt, Env("pt_BR:pt"), Env("en_GB.UTF-8"), "Portuguese.ini", "Gravar",
         "Portugu\u00eas\nTraduzido por:\nOs autores do Parlora\n"},
        // The C library ignores LANGUAGE under the C locale.
        {"no record, LANGUAGE under LANG=C", std::nullopt, Env("de"), Env("C"), "English.ini", "Rec", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This session is made per case and shadows the fixture's, so each case writes its own
        // machine store.
        DesktopSession session;
        if (c.store) {
            ASSERT_TRUE(session.writeMachineStore(*c.store));
        }
        DesktopSession::set("LANGUAGE", c.language);
        DesktopSession::set("LANG", c.lang);
        // Each case starts from the "?" value, so every case is a first run.
        writeConfig("?");
        dialogs.shown.clear();

        auto window = start();
        EXPECT_EQ(storedLanguage(folder), QString::fromUtf8(c.file));
        EXPECT_EQ(window->xpbRec->text(), QString::fromUtf8(c.recCaption));
        const QStringList expectedNotices = c.notice ? QStringList{QString::fromUtf8(c.notice) + kMail} : QStringList{};
        EXPECT_EQ(dialogs.shown, expectedNotices);
        // A second activation must not show the translator notice again, so the list stays as it
        // was.
        window->FMainOnActivate(); // back from a dialog: no second notice
        EXPECT_EQ(dialogs.shown, expectedNotices);
        window.reset();

        // The next start is no first run: same language, no notice, even
        // after the machine's language changed.
        ASSERT_TRUE(session.writeMachineStore("Lang=1049\n"));
        // The store now says Lang=1049, yet the language saved at the first start must stay, with
        // FirstRunLanguage false and no notice.
        dialogs.shown.clear();
        window = start();
        EXPECT_FALSE(window->FirstRunLanguage);
        EXPECT_EQ(storedLanguage(folder), QString::fromUtf8(c.file));
        EXPECT_EQ(window->xpbRec->text(), QString::fromUtf8(c.recCaption));
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(u'|').toStdString();
    }
}

TEST_F(LanguageSelectionTest, AChosenLanguageIsNeverReplacedByTheRecordedOne) {
    // Lang=1040 maps to Italian in the first-run table, so this checks that an explicit
    // Swedish.ini overrides it.
    ASSERT_TRUE(session.writeMachineStore("Lang=1040\n"));
    writeConfig("Swedish.ini");
    auto window = start();
    EXPECT_EQ(storedLanguage(folder), "Swedish.ini");
    EXPECT_EQ(window->xpbRec->text(), "Spela in");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LanguageSelectionTest, ChoosingSpanishChangesTheMainWindowAtOnceAndTheCodecDialogWhenNextShown) {
    writeConfig("English.ini");
    auto window = start();
    // The codec dialog is built and shown in English before the change, giving a caption to
    // compare against later.
    TFSetCodec codec(window.get(), window->lbCodec);
    codec.FormShow();
    EXPECT_EQ(codec.windowTitle(), "Codec");
    const QString englishCodecTitle = codec.stTitle->text();

    // The scripted answer stands for the file the user picks, and openSetups records how the
    // dialog was set up.
    dialogs.openAnswers = {folder.file("Languages/Spanish.ini")};
    window->menuAction("Language1")->trigger();

    ASSERT_EQ(dialogs.openSetups.size(), 1);
    const OpenDialogSetup& setup = dialogs.openSetups.constFirst();
    EXPECT_EQ(setup.title, "Select Your Language");
    EXPECT_EQ(setup.filters, QStringList{"Language ini file (*.ini)"});
    // Canonical paths are compared so that different spellings of the same Languages folder still
    // match.
    EXPECT_EQ(QFileInfo(setup.initialFolder).canonicalFilePath(),
              QFileInfo(folder.file("Languages")).canonicalFilePath());

    EXPECT_EQ(storedLanguage(folder), "Spanish.ini");
    EXPECT_EQ(ActiveLanguage, "Spanish.ini");
    EXPECT_EQ(window->xpbRec->text(), "Grabar");
    EXPECT_EQ(window->menuAction("Salir1")->text(), "&Salir");
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("Espa\u00f1ol\nTraducido por:\nEl equipo de Parlora\n") + kMail});
    // The codec dialog has not been shown again since the change, so it still carries the English
    // text.
    EXPECT_EQ(codec.stTitle->text(), englishCodecTitle) << "other windows follow when shown";
    codec.FormShow();
    EXPECT_NE(codec.stTitle->text(), englishCodecTitle);
    EXPECT_EQ(codec.xpbtCancel->text(), "Cancelar");

    // The dialog's title is now looked up in Spanish.
    dialogs.openAnswers = {QString()};
    window->ChangeLanguage();
    EXPECT_EQ(dialogs.openSetups.last().title, "Elija su idioma");
}

TEST_F(LanguageSelectionTest, CancellingTheDialogChangesNothing) {
    writeConfig("German.ini");
    auto window = start();
    // No scripted answer is given, which is taken here as a cancel. The German title shows the
    // dialog itself used the current language.
    window->ChangeLanguage();
    EXPECT_EQ(dialogs.openSetups.size(), 1);
    EXPECT_EQ(dialogs.openSetups.constFirst().title, "W\u00e4hlen Sie Ihre Sprache");
    EXPECT_EQ(storedLanguage(folder), "German.ini");
    EXPECT_EQ(window->xpbRec->text(), "Aufnahme");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Only the name is kept: a file elsewhere counts by the file of that name in
// the program's "Languages" folder, found without regard to case.
TEST_F(LanguageSelectionTest, AFilePickedElsewhereCountsByItsName) {
    writeConfig("English.ini");
    auto window = start();
    QTemporaryDir elsewhere;
    const QString klingon = elsewhere.filePath("Klingon.ini");
    const QString italian = elsewhere.filePath("italian.INI");
    for (const QString& path : {klingon, italian}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both files share this content. Their own caption "taH" must never appear, because only
        // the picked file's name is used.
        file.write("[FMain]\nFMain.xpbRec.Caption=taH\n[Misc]\nLang=tlhIngan\n");
    }

    dialogs.openAnswers = {klingon};
    window->ChangeLanguage();
    EXPECT_EQ(storedLanguage(folder), "Klingon.ini");
    // The Languages folder has no Klingon.ini, so no texts load and the Rec button keeps its
    // built-in "Rec".
    EXPECT_FALSE(LanguageTexts);
    EXPECT_EQ(window->xpbRec->text(), "Rec");
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Espa\u00f1ol\nTraducido por:\nFMain\n") + kMail});

    dialogs.shown.clear();
    dialogs.openAnswers = {italian};
    window->ChangeLanguage();
    // The name is stored exactly as picked. It matches Italian.ini in Languages despite the case,
    // so the caption is "Registra" from that file, not "taH".
    EXPECT_EQ(storedLanguage(folder), "italian.INI");
    EXPECT_EQ(window->xpbRec->text(), "Registra");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.constFirst().startsWith("Italiano\n"));
}

// Choosing English tells who stands behind it too, unlike a first run.
TEST_F(LanguageSelectionTest, ChoosingEnglishShowsTheNotice) {
    writeConfig("Italian.ini");
    auto window = start();
    dialogs.openAnswers = {folder.file("Languages/English.ini")};
    // The first-run English case showed no notice, but picking English through the dialog does
    // show one.
    window->ChangeLanguage();
    EXPECT_EQ(window->xpbRec->text(), "Rec");
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("English\nTranslated by:\nThe Parlora team\n") + kMail});
}

} // namespace
