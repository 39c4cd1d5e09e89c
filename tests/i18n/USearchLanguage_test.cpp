// The first run's language: the identifier table, desktop locale names,
// where the installer's record is looked for, and the translator notice.
#include "i18n/IniLang.h"
#include "i18n/USearchLanguage.h"

#include "support/DesktopSession.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each identifier in the table maps to its own language file, and 1046 and 2070 both map to
// Portuguese.ini, so one file can serve two identifiers. Identifiers with no entry fall back to
// English.ini: 2057, 3082, zero and a negative value all come back as English.ini rather than as
// an error or an empty name.
TEST(LanguageIdentifiers, MapToTheirFilesAndAnyOtherToEnglish) {
    const struct {
        int identifier;
        const char* file;
    } cases[] = {
        {1027, "Catalan.ini"},    {1029, "Czech.ini"},         {1031, "German.ini"},     {1033, "English.ini"},
        {1034, "Spanish.ini"},    {1036, "French-France.ini"}, {1038, "Hungarian.ini"},  {1040, "Italian.ini"},
        {1043, "Dutch.ini"},      {1045, "Polish.ini"},        {1046, "Portuguese.ini"}, {1049, "Russian.ini"},
        {1051, "Slovak.ini"},     {1053, "Swedish.ini"},       {1055, "Turkish.ini"},    {1058, "Ukrainian.ini"},
        {2070, "Portuguese.ini"}, {2057, "English.ini"},       {3082, "English.ini"},    {0, "English.ini"},
        {-1040, "English.ini"},
    };
    // The identifier is streamed into the failure message so a failed expectation names the case
    // that broke.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFileForIdentifier(c.identifier), QString::fromUtf8(c.file)) << c.identifier;
}

// The stored text must be a whole decimal number. A trailing letter ("1040x"), a hexadecimal form,
// a decimal point, a word or an empty string all give English.ini instead of a partial parse.
// "2057" parses but has no table entry, so it also ends in English.ini.
TEST(LanguageIdentifiers, StoredAsTextMustBeADecimalNumber) {
    const struct {
        const char* stored;
        const char* file;
    } cases[] = {
        {"1040", "Italian.ini"},    {"1033", "English.ini"},  {"2057", "English.ini"},  {"", "English.ini"},
        {"Italian", "English.ini"}, {"1040x", "English.ini"}, {"0x410", "English.ini"}, {"10.40", "English.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFileForStoredIdentifier(QString::fromUtf8(c.stored)), QString::fromUtf8(c.file)) << c.stored;
}

// Only the language part of a locale name counts. Territory, codeset and modifier are ignored, so
// de_AT and ca_ES@valencia still match. Portuguese is the exception: pt_BR in either letter case
// gives 1046, while pt_PT or bare pt gives 2070. C, POSIX, their UTF-8 forms, an empty name and
// languages without a file give nullopt rather than an English identifier.
TEST(LanguageIdentifiers, OfDesktopLocaleNames) {
    const struct {
        const char* locale;
        std::optional<int> identifier;
    } cases[] = {
        {"de_DE.UTF-8", 1031},
        {"de_AT", 1031},
        {"de", 1031},
        {"ca_ES@valencia", 1027},
        {"cs_CZ.UTF-8", 1029},
        {"en_GB.UTF-8", 1033},
        {"es_MX", 1034},
        {"fr_CA.UTF-8", 1036},
        {"hu_HU", 1038},
        {"it_IT.UTF-8", 1040},
        {"nl_BE", 1043},
        {"pl_PL", 1045},
        {"pt_BR.UTF-8", 1046},
        {"pt_br", 1046},
        {"pt_PT.UTF-8", 2070},
        {"pt", 2070},
        {"ru_RU.UTF-8", 1049},
        {"sk_SK", 1051},
        {"sv_FI.UTF-8", 1053},
        {"tr_TR", 1055},
        {"uk_UA.UTF-8", 1058},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
        {"ja_JP.UTF-8", std::nullopt},
        {"gl_ES", std::nullopt},
    };
    // The optional compares equal only to the same state, so a case expecting nullopt fails if any
    // number comes back.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIdentifierForLocale(QString::fromUtf8(c.locale)), c.identifier) << c.locale;
}

// The installer's record first, then the desktop by the C library's rule:
// the first of LC_ALL, LC_MESSAGES and LANG that is set, with LANGUAGE (first
// entry) before it unless that locale is C.
TEST(InstallerLanguage, FromTheMachineStoreElseTheDesktopSession) {
    using Env = std::optional<QByteArray>;
    // none is an unset variable, unlike Env(""), which is set but empty; the "empty LANGUAGE" and
    // "empty LC_ALL is unset" cases depend on that difference.
    const Env none;
    const struct {
        const char* what;
        std::optional<QByteArray> store; // lines under [SOFTWARE\Parlora]; nothing: no store
        Env language, lcAll, lcMessages, lang;
        const char* file;
    } cases[] = {
        {"record of the table", "Lang=1040\n", none, none, none, Env("de_DE.UTF-8"), "Italian.ini"},
        {"record of English", "Lang=1033\n", none, none, none, none, "English.ini"},
        {"record outside the table", "Lang=2057\n", none, none, none, Env("de_DE.UTF-8"), "English.ini"},
        {"empty record", "Lang=\n", none, none, none, Env("de_DE.UTF-8"), "English.ini"},
        {"record that is no number", "Lang=Deutsch\n", none, none, none, Env("de_DE.UTF-8"), "English.ini"},
        {"record of Brazil", "Lang=1046\n", none, none, none, none, "Portuguese.ini"},
        {"record of Portugal", "Lang=2070\n", none, none, none, none, "Portuguese.ini"},
        {"key without the value, C", "Other=1\n", none, none, none, Env("C"), "English.ini"},
        {"no store, LANG", std::nullopt, none, none, none, Env("de_DE.UTF-8"), "German.ini"},
        {"no store, LANG=C", std::nullopt, none, none, none, Env("C"), "English.ini"},
        {"no store, nothing set", std::nullopt, none, none, none, none, "English.ini"},
        {"LANGUAGE list", std::nullopt, Env("pt_BR:pt"), none, none, Env("en_US.UTF-8"), "Portuguese.ini"},
        // Under the C locale the C library ignores LANGUAGE: every other
        // program of the session speaks English.
        {"LANGUAGE under LC_ALL=C", std::nullopt, Env("de"), Env("C"), none, Env("de_DE.UTF-8"), "English.ini"},
        {"LANGUAGE under LANG=C", std::nullopt, Env("sv"), none, none, Env("C"), "English.ini"},
        {"LANGUAGE under POSIX", std::nullopt, Env("sv"), none, Env("POSIX"), none, "English.ini"},
        {"LANGUAGE with no locale set", std::nullopt, Env("sv"), none, none, none, "English.ini"},
        {"LANGUAGE under C.UTF-8", std::nullopt, Env("sv"), Env("C.UTF-8"), none, none, "Swedish.ini"},
        {"LANGUAGE first entry only", std::nullopt, Env("ja:de"), none, none, Env("fr_FR.UTF-8"), "English.ini"},
        {"empty LANGUAGE", std::nullopt, Env(""), none, none, Env("nl_NL.UTF-8"), "Dutch.ini"},
        {"LC_ALL before LANG", std::nullopt, none, Env("fr_FR.UTF-8"), none, Env("de_DE.UTF-8"), "French-France.ini"},
        {"C in LC_ALL shadows the others", std::nullopt, none, Env("C.UTF-8"), Env("ru_RU.UTF-8"), Env("de_DE"),
         "English.ini"},
        {"empty LC_ALL is unset", std::nullopt, none, Env(""), Env("ru_RU.UTF-8"), Env("de_DE"), "Russian.ini"},
        {"LC_MESSAGES before LANG", std::nullopt, none, none, Env("uk_UA.UTF-8"), Env("en_US.UTF-8"), "Ukrainian.ini"},
        {"language without a file", std::nullopt, none, none, none, Env("ja_JP.UTF-8"), "English.ini"},
    };
    // A fresh DesktopSession is made for each case so one case's store does not reach the next.
    // All four variables are set on every pass, none included, so no value from an earlier case
    // stays in the environment.
    for (const auto& c : cases) {
        DesktopSession session;
        if (c.store) {
            // This is an ASSERT because, if the store could not be written, the case would
            // silently test the desktop fallback instead. An ASSERT failing inside the loop ends
            // the whole test, not just this case.
            ASSERT_TRUE(session.writeMachineStore(*c.store));
        }
        DesktopSession::set("LANGUAGE", c.language);
        DesktopSession::set("LC_ALL", c.lcAll);
        DesktopSession::set("LC_MESSAGES", c.lcMessages);
        DesktopSession::set("LANG", c.lang);
        EXPECT_EQ(InstallerLanguage(), QString::fromUtf8(c.file)) << c.what;
    }
}

// TearDown resets the process-wide LanguageTexts and ActiveLanguage that these tests set, so a
// loaded language does not carry into later tests. folder provides the test folder that
// LoadLanguage reads files from.
class TranslatorNoticeTest : public ::testing::Test {
protected:
    void TearDown() override {
        LanguageTexts.reset();
        ActiveLanguage.clear();
    }
    TestFolder folder;
};

// After German.ini is loaded, the notice has four lines: the language name, a "translated by"
// heading, the translator, and a last line equal to the support address macro.
TEST_F(TranslatorNoticeTest, NamesLanguageTranslatorAndAddressOfTheLoadedFile) {
    ActiveLanguage = QStringLiteral("German.ini");
    LanguageTexts = LoadLanguage(ActiveLanguage);
    ASSERT_TRUE(LanguageTexts);
    EXPECT_EQ(TranslatorNotice(), QStringLiteral("Deutsch\n\u00dcbersetzt von:\nDas Parlora-Team\n") +
                                      QStringLiteral(PARLORA_SUPPORT_MAIL));
}

// With no language texts loaded, TranslatorNotice neither fails nor returns empty. It gives
// built-in lines, here the Spanish ones, still followed by the support address.
TEST_F(TranslatorNoticeTest, WithoutALanguageFileShowsTheBuiltInLines) {
    LanguageTexts.reset();
    EXPECT_EQ(TranslatorNotice(),
              QStringLiteral("Espa\u00f1ol\nTraducido por:\nFMain\n") + QStringLiteral(PARLORA_SUPPORT_MAIL));
}

// A file that loads but lacks the notice keys gives four empty lines joined by three line breaks.
// The address line is empty too, unlike in the two cases above.
TEST_F(TranslatorNoticeTest, AFileWithoutTheNoticeKeysGivesEmptyLines) {
    // The file is written under Languages/ so that LoadLanguage finds it by bare file name; it has
    // only a [Misc] section.
    ASSERT_TRUE(folder.write("Languages/Bare.ini", "[Misc]\nSec=s\n"));
    LanguageTexts = LoadLanguage(QStringLiteral("Bare.ini"));
    ASSERT_TRUE(LanguageTexts);
    EXPECT_EQ(TranslatorNotice(), QStringLiteral("\n\n\n"));
}

} // namespace
