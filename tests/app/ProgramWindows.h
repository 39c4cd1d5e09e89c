#pragma once
// The program's windows as the tests of keyboard use, accessibility and
// window hints open them: the main window and every dialog it shows, each
// made as the program makes it, shown and given the focus so that keys
// reach it. The address book windows show a small address book of twelve
// contacts (two pages) written into the program folder.

#include "addressbook/UAdd.h"
#include "addressbook/UAddressBook.h"
#include "addressbook/UMod.h"
#include "addressbook/USendMail.h"
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mail/USetMail.h"
#include "mail/contacts/AddressDialog.h"
#include "mixer/UMicrophone.h"
#include "platform/ProgramFolder.h"
#include "support/ContactFixtures.h"
#include "update/UCheckUpdate.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct ProgramWindow {
    const char* name;
    // Makes the dialog over the main window; nullptr: the main window itself.
    std::function<std::unique_ptr<QWidget>(TFMain&)> make;
};

inline void PrintTo(const ProgramWindow& window, std::ostream* out) { *out << window.name; }

// Contacts of the address book windows.
constexpr int kBookContacts = 12;

// The address book window over the main window (which owns it) with the
// contact editor's two windows over it, wired as the program wires them,
// its table loaded from a fresh address book of kBookContacts contacts.
inline TFAddressBook* makeAddressBook(TFMain& main) {
    WriteContacts(ProgramFolder::path(), kBookContacts);
    auto* book = new TFAddressBook(&main);
    const auto refreshBook = [book] { book->RefreshThumb(); };
    auto* add = new TFAdd(book, book->MLB, refreshBook);
    auto* mod = new TFMod(book, book->MLB, refreshBook);
    book->UseContactEditor(*add, *mod);
    book->On_Activate();
    return book;
}

// The editor of an existing contact, filled by the address book window
// with its second contact, as Edit does.
inline std::unique_ptr<QWidget> makeContactEditor(TFMain& main) {
    TFAddressBook* book = makeAddressBook(main);
    auto* mod = book->findChild<TFMod*>();
    book->ShowModifyDialog = [mod](const ContactFields& contact) { mod->ShowContact(contact); };
    book->Select(2);
    book->Modify();
    return std::unique_ptr<QWidget>(mod);
}

inline const std::vector<ProgramWindow>& programWindows() {
    static const std::vector<ProgramWindow> windows = {
        {"FMain", nullptr},
        {"FSetMail", [](TFMain& main) { return std::make_unique<TFSetMail>(&main); }},
        {"FSetCodec", [](TFMain& main) { return std::make_unique<TFSetCodec>(&main, main.lbCodec); }},
        {"FCheckUpdate", [](TFMain& main) { return std::make_unique<TFCheckUpdate>(&main); }},
        {"FMicrophone", [](TFMain& main) { return std::make_unique<TFMicrophone>(&main); }},
        {"AddressDialog",
         [](TFMain& main) {
             auto dialog = std::make_unique<AddressDialog>(
                 TAFQuickMail::AddressTexts(
                     LookupMessage(QStringLiteral("Select an address by double click"), QStringLiteral("SelByClick"))),
                 &main);
             AddressBookContents book;
             book.addresses = {{QStringLiteral("Ana"), QStringLiteral("ana@example.org"), QStringLiteral("Test")},
                               {QStringLiteral("Bruno"), QStringLiteral("bruno@example.org"), QStringLiteral("Test")}};
             dialog->addBooks(book);
             return dialog;
         }},
        {"FAddressBook", [](TFMain& main) { return std::unique_ptr<QWidget>(makeAddressBook(main)); }},
        {"FAdd", [](TFMain& main) { return std::unique_ptr<QWidget>(makeAddressBook(main)->findChild<TFAdd*>()); }},
        {"FMod", makeContactEditor},
        {"FSendMail",
         [](TFMain& main) {
             WriteContacts(ProgramFolder::path(), kBookContacts);
             return std::make_unique<TFSendMail>(&main, *main.AFQuickMail1);
         }},
    };
    return windows;
}

// A window of the table by its name; the main window when none has it.
inline const ProgramWindow& programWindow(std::string_view name) {
    for (const ProgramWindow& window : programWindows())
        if (name == window.name)
            return window;
    ADD_FAILURE() << "no window " << name;
    return programWindows().front();
}

// Shows a window and waits until it has the focus.
inline bool showActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

inline std::string windowTestName(const ::testing::TestParamInfo<ProgramWindow>& info) { return info.param.name; }
