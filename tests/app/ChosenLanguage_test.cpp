// A user who chose a language meets it everywhere: F1 opens the help page
// of that language, file dialogs name their file types in it, and dates
// read in it even where the system's locale is C.
#include "ProgramWindows.h"

#include "app/SaveCommand.h"
#include "app/TakeKeeper.h"
#include "app/UMain.h"
#include "i18n/IniLang.h"
#include "support/MailTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ChosenLanguageTest : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    // A start of the program with a language chosen earlier.
    TFMain* start(const char* languageFile) {
        EXPECT_TRUE(folder.write(QStringLiteral("Config.ini"),
                                 QByteArray("[PRL]\nVersion=1.0\nUserLanguage=") + languageFile + "\n"));
        window = std::make_unique<TFMain>();
        EXPECT_TRUE(showActive(window.get()));
        return window.get();
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    std::unique_ptr<TFMain> window;
};

TEST_F(ChosenLanguageTest, F1OpensTheHelpPageOfTheLanguage) {
    const struct {
        const char* file;
        const char* page;
        const char* lang;
    } cases[] = {
        {"German.ini", "help/German/pp-feat.htm", "de"},
        {"Russian.ini", "help/Russian/pp-feat.htm", "ru"},
        {"Turkish.ini", "help/Turkish/pp-feat.htm", "tr"},
        {"English.ini", "help/pp-feat.htm", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        start(c.file);
        opener.opened.clear();
        QTest::keyClick(window.get(), Qt::Key_F1);
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(folder.file(QString::fromUtf8(c.page))));
        QFile page(opener.opened[0].toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(page.readAll().contains(QByteArray("<html lang=\"") + c.lang + "\">"));
        window.reset();
    }
}

TEST_F(ChosenLanguageTest, TheLanguageDialogNamesItsFileTypeInTheLanguage) {
    start("German.ini");
    dialogs.openAnswers = {QString()};
    window->ChangeLanguage();
    ASSERT_EQ(dialogs.openSetups.size(), 1);
    EXPECT_EQ(dialogs.openSetups[0].filters, QStringList{QStringLiteral("Sprachdatei (*.ini)")});
}

// Dates read in the chosen language whatever the system's locale: under the
// C locale, where the tests run, they used to read "16 Dec 2026" in every
// language. Both the recovery question and the names of saved messages.
TEST_F(ChosenLanguageTest, DatesReadInTheLanguageUnderTheCLocale) {
    const QDateTime when(QDate(2026, 12, 16), QTime(14, 7, 9));
    const struct {
        const char* file;
        QLocale locale;
        const char* stamp;
    } cases[] = {
        {"Turkish.ini", QLocale(QLocale::Turkish), "16Ara26_140709"},
        {"German.ini", QLocale(QLocale::German), "16Dez26_140709"},
        {"Russian.ini", QLocale(QLocale::Russian), "16\u0434\u0435\u043a26_140709"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        start(c.file);
        const QString question = TakeKeeper::recoveryQuestion(65000, when);
        EXPECT_TRUE(question.contains(c.locale.toString(when, QLocale::ShortFormat))) << question.toStdString();
        EXPECT_FALSE(question.contains(QStringLiteral("Dec"))) << question.toStdString();
        EXPECT_EQ(SavedMessageName(when), QStringLiteral("PLO_") + QString::fromUtf8(c.stamp));
        window.reset();
    }
}

} // namespace
