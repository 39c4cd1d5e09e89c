#include "app/Program.h"

#include "addressbook/UAdd.h"
#include "addressbook/UAddressBook.h"
#include "addressbook/UMod.h"
#include "addressbook/USendMail.h"
#include "app/Config.h"
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "app/Windows.h"
#include "i18n/IniLang.h"
#include "i18n/QtTexts.h"
#include "icons/Icons.h"
#include "mail/USetMail.h"
#include "platform/DesktopWindows.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "platform/widgets/UserDialogs.h"
#include "update/UCheckUpdate.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace {

// Off unless asked for (QT_LOGGING_RULES="parlora.instance.info=true"):
// what became of the requests of later starts.
Q_LOGGING_CATEGORY(lcInstance, "parlora.instance", QtWarningMsg)

// The texts of the start-up messages follow the chosen language, which the
// main window has not loaded yet.
void loadChosenLanguage() {
    const QString chosen = Config::read(QStringLiteral("PRL"), QStringLiteral("UserLanguage"), QString());
    LanguageTexts = LoadLanguage(chosen);
    QtTexts::Follow(chosen);
}

// Takes the program folder for this program, or hands this start over to
// the program that has it. The status to end with, or nothing to run on.
std::optional<int> claimProgramFolder(SingleInstance& instance, const QString& activationToken) {
    switch (instance.claim(activationToken)) {
    case SingleInstance::Claim::Owner: return std::nullopt;
    case SingleInstance::Claim::HandedOver:
        qCInfo(lcInstance) << "handed over to the program running on" << ProgramFolder::path();
        return 0;
    case SingleInstance::Claim::NoAnswer:
        loadChosenLanguage();
        UserDialogs::current().error(
            nullptr, LookupMessage(QStringLiteral("Parlora is already running on this folder but does not answer.*|*"
                                                  "Close it, or end it if it hangs, and start Parlora again."),
                                   QStringLiteral("AlreadyRunning")));
        return 1;
    case SingleInstance::Claim::Failed:
        // The user's runtime folder is unusable: the program still runs, and
        // the user knows that a second start is not kept from this folder.
        loadChosenLanguage();
        UserDialogs::current().error(
            nullptr, LookupMessage(QStringLiteral("Parlora cannot make sure that it runs only once on this folder:"),
                                   QStringLiteral("InstanceLock")) +
                         u'\n' + instance.errorText());
        return std::nullopt;
    }
    return std::nullopt;
}

// A later start asked for the program: the window the user works in (a
// dialog open over the main window, else the main window) comes to the front.
void raiseForLaterStart(const QString& token) {
    QPointer<QWidget> window = QApplication::activeModalWidget();
    if (!window)
        window = Windows::FMain;
    if (!window)
        return;
    DesktopWindows::activate(window, token);
    // Reported once the window system has acted on it; a test without a
    // window manager learns from here that the window came up.
    QTimer::singleShot(200, window, [window, token] {
        qCInfo(lcInstance).noquote() << QStringLiteral("activation request (token \"%1\"): window %2, %3, %4")
                                            .arg(token, window->objectName(),
                                                 window->isVisible() && !window->isMinimized()
                                                     ? QStringLiteral("shown")
                                                     : QStringLiteral("hidden"),
                                                 window->isActiveWindow() ? QStringLiteral("active")
                                                                          : QStringLiteral("inactive"));
    });
}

} // namespace

int RunProgram(QApplication& app, const QString& activationToken) {
    QApplication::setApplicationName(QStringLiteral("Parlora"));
    QApplication::setWindowIcon(Icons::program());
    // Wayland takes a window's icon from the desktop entry it names.
    QGuiApplication::setDesktopFileName(QStringLiteral(PARLORA_APP_ID));
    ProgramFolder::init(QCoreApplication::applicationDirPath());
    SingleInstance instance(ProgramFolder::path());
    if (const std::optional<int> endStatus = claimProgramFolder(instance, activationToken))
        return *endStatus;
    ProgramFolder::bringUpToShipped();
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, &raiseForLaterStart);
    // A settings file that cannot be written is told by the write itself.
    Config::recordRunningVersion();

    TFMain mainWindow;
    Windows::FMain = &mainWindow;
    TFSetMail setMail(&mainWindow);
    Windows::FSetMail = &setMail;
    TFSetCodec setCodec(&mainWindow, mainWindow.lbCodec);
    Windows::FSetCodec = &setCodec;
    TFAddressBook addressBook(&mainWindow);
    Windows::FAddressBook = &addressBook;
    const auto refreshBook = [&addressBook] { addressBook.RefreshThumb(); };
    TFAdd add(&addressBook, addressBook.MLB, refreshBook);
    Windows::FAdd = &add;
    TFMod mod(&addressBook, addressBook.MLB, refreshBook);
    Windows::FMod = &mod;
    addressBook.UseContactEditor(add, mod);
    TFSendMail sendMail(&mainWindow, *mainWindow.AFQuickMail1);
    Windows::FSendMail = &sendMail;
    TFCheckUpdate checkUpdate(&mainWindow);
    Windows::FCheckUpdate = &checkUpdate;

    // For the start-up benchmark: end as soon as the window is on screen.
    if (qEnvironmentVariableIsSet("PARLORA_QUIT_AFTER_SHOW"))
        QObject::connect(&mainWindow, &TFMain::firstPainted, &app, &QCoreApplication::quit);
    // For the screenshot tools: a menu command (by its item's name, such as
    // "SetCoedec1") run once the window is on screen.
    if (const QString item = qEnvironmentVariable("PARLORA_RUN_MENU_ITEM"); !item.isEmpty()) {
        QObject::connect(
            &mainWindow, &TFMain::firstPainted, &mainWindow,
            [&mainWindow, item] {
                if (QAction* action = mainWindow.menuAction(item))
                    QTimer::singleShot(0, action, &QAction::trigger);
            },
            Qt::SingleShotConnection);
    }
    mainWindow.show();
    const int status = app.exec();
    Windows::FCheckUpdate = nullptr;
    Windows::FSendMail = nullptr;
    Windows::FMod = nullptr;
    Windows::FAdd = nullptr;
    Windows::FAddressBook = nullptr;
    Windows::FSetCodec = nullptr;
    Windows::FSetMail = nullptr;
    Windows::FMain = nullptr;
    return status;
}
