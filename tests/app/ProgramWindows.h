#pragma once
// The program's windows as the tests of keyboard use, accessibility and
// window hints open them: the main window and every dialog it shows, each
// made as the program makes it, shown and given the focus so that keys
// reach it.

#include "app/UMain.h"
#include "app/USetCodec.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mail/USetMail.h"
#include "mixer/UMicrophone.h"
#include "platform/mail/AddressDialog.h"
#include "update/UCheckUpdate.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

struct ProgramWindow {
    const char* name;
    // Makes the dialog over the main window; nullptr: the main window itself.
    std::function<std::unique_ptr<QWidget>(TFMain&)> make;
};

inline void PrintTo(const ProgramWindow& window, std::ostream* out) {
    *out << window.name;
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
                 TAFQuickMail::AddressTexts(LookupMessage(QStringLiteral("Select an address by double click"), QStringLiteral("SelByClick"))), &main);
             AddressBookContents book;
             book.addresses = {{QStringLiteral("Ana"), QStringLiteral("ana@example.org"), QStringLiteral("Test")},
                               {QStringLiteral("Bruno"), QStringLiteral("bruno@example.org"), QStringLiteral("Test")}};
             dialog->addBooks(book);
             return dialog;
         }},
    };
    return windows;
}

// Shows a window and waits until it has the focus.
inline bool showActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

inline std::string windowTestName(const ::testing::TestParamInfo<ProgramWindow>& info) {
    return info.param.name;
}
