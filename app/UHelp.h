#pragma once
// The help and information commands of the main window: the local help
// pages, the home page, the recommendation mail and the context help of
// the eight buttons. The main window's handlers call these.

#include <QPoint>
#include <QString>
#include <QStringList>

class TAFQuickMail;

class HelpCommands {
public:
    // mail: the main window's mail component, used for the recommendation mail.
    explicit HelpCommands(TAFQuickMail& mail);

    // The help pages open in the active language (HelpPages.h).
    void OpenHelp();      // "PRL help": pp-feat.htm
    void OpenFaq();       // "F.A.Q.": pp-faq.htm
    void OpenHomePage();  // "Homepage": http:// + the web site host
    void TellToAFriend(); // "Tell to a friend": the recommendation mail
    void OpenLicense();   // "License": pp-lic.htm
    void OpenAbout();     // "About  ...": pp-about.htm

    // Right click on a button: remembers which one (xpbRec, xpbStop,
    // xpbPlay, xpbDelete, xpbSend, xpbSave, xpbtWave, xpbtMic; any other
    // name gives 0).
    void ButtonRightClicked(const QString& buttonName);
    // "Help" of the buttons' pop-up menu: the page of the last right-clicked
    // button; nothing before any right click.
    void OpenContextHelp();

    int HelpContext() const { return helpContext_; }

    static int HelpContextOf(const QString& buttonName);
    // The help page of a context number ("pp-play.htm"), empty for numbers
    // without one.
    static QString ContextPage(int helpContext);
    // The ten lines of the recommendation mail (through the message lookup).
    static QStringList RecommendationLines();

private:
    TAFQuickMail& mail_;
    int helpContext_ = 0;
};
