// Qt's own texts follow the active language file: the buttons of a message
// box read as the rest of the program, and change with the language.
#include "i18n/IniLang.h"
#include "i18n/QtTexts.h"
#include "i18n/USearchLanguage.h"

#include "support/TestFolder.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct ButtonTexts {
    QString ok, cancel, yes, no, save;
};

ButtonTexts messageBoxButtons() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Parlora"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No | QMessageBox::Save);
    return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text(),
            box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
            box.button(QMessageBox::Save)->text()};
}

// What a window does when shown, with the given language file chosen.
void choose(const char* languageFile) {
    ActiveLanguage = QString::fromUtf8(languageFile);
    QWidget window;
    ApplyActiveLanguage(&window);
}

// Spanish and Brazilian Portuguese come from Qt's catalogs (Portuguese.ini
// serves both Portuguese identifiers and Debian ships only Brazil's); Qt
// has no Swedish button texts, so Swedish takes the language file's; each
// change of language changes the buttons, English brings back Qt's own.
// "Save" has no key of ours: only Qt's catalog translates it.
TEST(QtTextsTest, MessageBoxButtonsFollowTheActiveLanguage) {
    TestFolder folder;
    const struct {
        const char* file;
        const char* catalog;
        const char* ok;
        const char* cancel;
        const char* yes;
        const char* no;
        const char* save;
    } cases[] = {
        {"English.ini", "", "OK", "Cancel", "&Yes", "&No", "Save"},
        {"Spanish.ini", "es", "Aceptar", "Cancelar", "&S\u00ed", "&No", "Guardar"},
        {"English.ini", "", "OK", "Cancel", "&Yes", "&No", "Save"},
        {"Swedish.ini", "sv", "OK", "Avbryt", "&Ja", "&Nej", "Save"},
        {"Portuguese.ini", "pt_BR", "OK", "Cancelar", "&Sim", "&N\u00e3o", "Salvar"},
        {"German.ini", "de", "OK", "Abbrechen", "&Ja", "&Nein", "Speichern"},
        {"Unknown.ini", "", "OK", "Cancel", "&Yes", "&No", "Save"},
    };
    for (const auto& c : cases) {
        choose(c.file);
        EXPECT_EQ(QtTexts::CatalogLocale(), QString::fromUtf8(c.catalog)) << c.file;
        const ButtonTexts buttons = messageBoxButtons();
        EXPECT_EQ(buttons.ok, QString::fromUtf8(c.ok)) << c.file;
        EXPECT_EQ(buttons.cancel, QString::fromUtf8(c.cancel)) << c.file;
        EXPECT_EQ(buttons.yes, QString::fromUtf8(c.yes)) << c.file;
        EXPECT_EQ(buttons.no, QString::fromUtf8(c.no)) << c.file;
        EXPECT_EQ(buttons.save, QString::fromUtf8(c.save)) << c.file;
    }
    choose("English.ini");
}

// Every shipped language file names the language of a catalog, and the
// two Portuguese identifiers share Brazil's.
TEST(QtTextsTest, EveryLanguageFileHasALocale) {
    const struct {
        const char* file;
        const char* locale;
    } cases[] = {
        {"Catalan.ini", "ca"},       {"Czech.ini", "cs"},         {"Dutch.ini", "nl"},
        {"English.ini", "en"},       {"French-France.ini", "fr"}, {"German.ini", "de"},
        {"Hungarian.ini", "hu"},     {"Italian.ini", "it"},       {"Polish.ini", "pl"},
        {"portuguese.INI", "pt_BR"}, {"Russian.ini", "ru"},       {"Slovak.ini", "sk"},
        {"Spanish.ini", "es"},       {"Swedish.ini", "sv"},       {"Turkish.ini", "tr"},
        {"Ukrainian.ini", "uk"},     {"Klingon.ini", ""},         {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleForLanguageFile(QString::fromUtf8(c.file)), QString::fromUtf8(c.locale)) << c.file;
}

} // namespace
