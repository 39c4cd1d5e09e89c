// Which file a help command opens: the active language's page, else the
// English one.
#include "i18n/HelpPages.h"
#include "i18n/IniLang.h"

#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(HelpPagePath, TheActiveLanguagesPageElseTheEnglishOne) {
    TestFolder folder(false);
    for (const char* page :
         {"help/pp-feat.htm", "help/pp-faq.htm", "help/German/pp-feat.htm", "help/turkish/pp-feat.htm"})
        ASSERT_TRUE(folder.write(QString::fromUtf8(page), "<!DOCTYPE html>"));
    const struct {
        const char* language;
        const char* page;
        const char* opened;
    } cases[] = {
        {"German.ini", "pp-feat.htm", "help/German/pp-feat.htm"},
        {"German.ini", "pp-faq.htm", "help/pp-faq.htm"},            // missing in German
        {"Turkish.ini", "pp-feat.htm", "help/Turkish/pp-feat.htm"}, // found without regard to case
        {"English.ini", "pp-feat.htm", "help/pp-feat.htm"},
        {"Klingon.ini", "pp-feat.htm", "help/pp-feat.htm"},          // a language without help
        {"", "pp-feat.htm", "help/pp-feat.htm"},                     // none chosen yet
        {"../German.ini", "pp-feat.htm", "help/German/pp-feat.htm"}, // only the name counts
    };
    for (const auto& c : cases) {
        ActiveLanguage = QString::fromUtf8(c.language);
        EXPECT_EQ(HelpPagePath(QString::fromUtf8(c.page)), QString::fromUtf8(c.opened)) << c.language;
    }
    ActiveLanguage.clear();
}

} // namespace
