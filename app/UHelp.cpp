/*
 * Opens the program's help pages and home page, and composes a recommendation mail. kButtonHelp
 * maps a right-clicked button to a help context, which ButtonRightClicked stores. OpenContextHelp
 * later opens the page for the last stored context. TellToAFriend fills the shared TAFQuickMail,
 * sends it with the dialog shown and clears it afterwards.
 */
#include "UHelp.h"

#include "i18n/HelpPages.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "platform/DesktopOpener.h"

#include <array>

namespace {

struct ButtonHelp {
    const char* button;
    int context;
    const char* page;
};

// Each button object name maps to its own context number and a page, and several buttons share a
// page. No entry uses 0, which therefore finds no page.
constexpr std::array<ButtonHelp, 8> kButtonHelp{{
    {"xpbRec", 1, "pp-play.htm"},
    {"xpbStop", 2, "pp-play.htm"},
    {"xpbPlay", 3, "pp-play.htm"},
    {"xpbDelete", 4, "pp-save.htm"},
    {"xpbSend", 5, "pp-save.htm"},
    {"xpbSave", 6, "pp-save.htm"},
    {"xpbtWave", 7, "pp-spk.htm"},
    {"xpbtMic", 8, "pp-mic.htm"},
}};

QString webSiteHost() { return QStringLiteral(PARLORA_WEBSITE_HOST); }

} // namespace

HelpCommands::HelpCommands(TAFQuickMail& mail) : mail_(mail) {}

void HelpCommands::OpenHelp() { OpenHelpPage(QStringLiteral("pp-feat.htm")); }
void HelpCommands::OpenFaq() { OpenHelpPage(QStringLiteral("pp-faq.htm")); }
void HelpCommands::OpenLicense() { OpenHelpPage(QStringLiteral("pp-lic.htm")); }
void HelpCommands::OpenAbout() { OpenHelpPage(QStringLiteral("pp-about.htm")); }

void HelpCommands::OpenHomePage() {
    // The home page is the build's website host over plain http. A failed open is reported with
    // that URL.
    const QUrl home(QStringLiteral("http://") + webSiteHost());
    if (!DesktopOpener::current().openUrl(home))
        ReportPageNotOpened(home.toString());
}

// Each line is looked up under its own TellN key. The empty string gives a blank line before the
// download line, whose URL follows the looked-up text.
QStringList HelpCommands::RecommendationLines() {
    return {
        LookupMessage(QStringLiteral("Hi,"), QStringLiteral("Tell1")),
        LookupMessage(QStringLiteral("I've discovered a great software called Parlora."), QStringLiteral("Tell2")),
        LookupMessage(QStringLiteral("With Parlora you can send voice mail messages to anyone with a email address."),
                      QStringLiteral("Tell3")),
        LookupMessage(QStringLiteral("The recipient don't need any special software to listen your messages,"),
                      QStringLiteral("Tell4")),
        LookupMessage(QStringLiteral("only by double-click the file, can listen it using the default audio player."),
                      QStringLiteral("Tell5")),
        LookupMessage(QStringLiteral("Only 32 KB for a 30 seconds voice message and it's a very light software,"),
                      QStringLiteral("Tell6")),
        LookupMessage(QStringLiteral("less than 700 KB for the installer file."), QStringLiteral("Tell7")),
        QString(),
        LookupMessage(QStringLiteral("For download go to: "), QStringLiteral("Tell9")) + QStringLiteral("  http://") +
            webSiteHost() + QStringLiteral("/download.html"),
        LookupMessage(QStringLiteral("Best wishes!"), QStringLiteral("Tell10")),
    };
}

void HelpCommands::TellToAFriend() {
    // The subject is a fixed name and is not looked up. The lines are appended to any text already
    // in the mail, Send's result is not used, and Clear empties the fields for the next mail.
    mail_.Subject = QStringLiteral("Parlora");
    mail_.TextToSend += RecommendationLines();
    mail_.ShowDialog = true;
    mail_.Send();
    mail_.Clear();
}

// Names are compared exactly, and an unknown name gives 0.
int HelpCommands::HelpContextOf(const QString& buttonName) {
    for (const ButtonHelp& entry : kButtonHelp) {
        if (buttonName == QLatin1String(entry.button))
            return entry.context;
    }
    return 0;
}

// Returns the page of the first entry with that context. A 0, or any number not in the table,
// gives an empty string.
QString HelpCommands::ContextPage(int helpContext) {
    for (const ButtonHelp& entry : kButtonHelp) {
        if (entry.context == helpContext)
            return QLatin1String(entry.page);
    }
    return {};
}

// The context is stored even when it is 0, so right-clicking a button not in the table replaces
// the earlier context with one that has no page.
void HelpCommands::ButtonRightClicked(const QString& buttonName) { helpContext_ = HelpContextOf(buttonName); }

void HelpCommands::OpenContextHelp() {
    const QString page = ContextPage(helpContext_);
    // With no page for the stored context, nothing opens.
    if (!page.isEmpty())
        OpenHelpPage(page);
}
