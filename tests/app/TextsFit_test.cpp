// No caption is cut in any language: every window of the program, in every
// shipped language, at the normal text size and at twice that size, shows
// each caption of its labels, buttons, check boxes, radio buttons and menu
// bar in full, and a fixed-size window stays fixed at no less than the size
// it was designed with.
#include "addressbook/UAddressBook.h"
#include "addressbook/USendMail.h"
#include "app/UMain.h"
#include "app/USetCodec.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mail/USetMail.h"
#include "mail/contacts/AddressDialog.h"
#include "mixer/UMicrophone.h"
#include "platform/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "update/UCheckUpdate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace {

// The program's windows as the program creates them, with the size each
// was designed with; a window without a designed size is resizable and is
// checked at the size it opens with.
struct WindowKind {
    const char* name;
    std::optional<QSize> designed;
    std::function<std::unique_ptr<QWidget>(TFMain&)> make; // nullptr: the main window itself
};

// The address dialog with a note under its list, so that the note's
// wrapped text is measured too.
std::unique_ptr<QWidget> addressDialogWithNote(TFMain& main) {
    auto dialog = std::make_unique<AddressDialog>(
        TAFQuickMail::AddressTexts(
            LookupMessage(QStringLiteral("Select an address by double click"), QStringLiteral("SelByClick"))),
        &main);
    AddressBookContents contents;
    contents.addresses.append(DesktopAddress{QStringLiteral("Ana Pérez"), QStringLiteral("ana@example.org")});
    contents.notes.append(AddressBookNote{QStringLiteral("/home/user/.thunderbird/default/abook.sqlite"),
                                          QStringLiteral("database is locked")});
    dialog->addBooks(contents);
    return dialog;
}

// The update dialog once the server named a newer version: the question
// and its Yes / No buttons show.
std::unique_ptr<QWidget> checkUpdateOfferingANewVersion(TFMain& main) {
    auto dialog = std::make_unique<TFCheckUpdate>(&main);
    const QString answer = ProgramFolder::path() + QStringLiteral("version-answer.txt");
    QFile file(answer);
    if (file.open(QIODevice::WriteOnly))
        file.write("999.0.0\n");
    file.close();
    dialog->WebGetDoneFile(answer, 8);
    return dialog;
}

const WindowKind kWindows[] = {
    {"FMain", QSize(368, 274), nullptr},
    {"FSetMail", QSize(452, 293), [](TFMain& main) { return std::make_unique<TFSetMail>(&main); }},
    {"FSetCodec", QSize(452, 293), [](TFMain& main) { return std::make_unique<TFSetCodec>(&main, main.lbCodec); }},
    {"FCheckUpdate", QSize(331, 236), [](TFMain& main) { return std::make_unique<TFCheckUpdate>(&main); }},
    {"FCheckUpdate", QSize(331, 236), checkUpdateOfferingANewVersion},
    {"FMicrophone", std::nullopt, [](TFMain& main) { return std::make_unique<TFMicrophone>(&main); }},
    {"AddressDialog", std::nullopt, addressDialogWithNote},
    {"FAddressBook", QSize(635, 454), [](TFMain& main) { return std::make_unique<TFAddressBook>(&main); }},
    {"FSendMail", QSize(635, 413),
     [](TFMain& main) { return std::make_unique<TFSendMail>(&main, *main.AFQuickMail1); }},
};

QStringList shippedLanguages() {
    return QDir(runtimeDir() + QStringLiteral("/Languages"))
        .entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
}

QString describe(const QWidget* widget, const QString& text, QSize needed) {
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(widget->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(widget->width())
        .arg(widget->height());
}

// The captions of a window that do not fit in the room their widget has.
QStringList cutCaptions(QWidget* window) {
    QStringList cut;
    auto check = [&cut](const QWidget* widget, const QString& text, QSize needed) {
        if (needed.width() > widget->width() || needed.height() > widget->height())
            cut.append(describe(widget, text, needed));
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Widgets of dialogs parented to this window belong to those.
        if (widget->window() != window || !widget->isVisibleTo(window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (!button->text().isEmpty())
                check(button, button->text(), button->sizeHint());
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap())
                check(label, label->text(), QSize(0, label->heightForWidth(label->width())));
            else
                check(label, label->text(), label->sizeHint());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            check(group, group->title(), group->minimumSizeHint());
        } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            check(bar, QStringLiteral("menu bar"), QSize(bar->sizeHint().width(), 0));
        }
    }
    return cut;
}

class TextsFitTest : public ::testing::TestWithParam<std::tuple<QString, int>> {
protected:
    void SetUp() override {
        normalFont_ = QApplication::font();
        QFont scaled = normalFont_;
        scaled.setPointSizeF(normalFont_.pointSizeF() * std::get<1>(GetParam()) / 100.0);
        QApplication::setFont(scaled);
    }
    void TearDown() override {
        QApplication::setFont(normalFont_);
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    QFont normalFont_;
    TestFolder folder;
    ScriptedDialogs dialogs;
};

TEST_P(TextsFitTest, NoCaptionIsCutInAnyWindow) {
    const QString language = std::get<0>(GetParam());
    // No codec chosen: the codec label names the default one as such, its
    // longest caption.
    ASSERT_TRUE(folder.write("Config.ini", "[PRL]\nVersion=1.0\nUserLanguage=" + language.toUtf8() + "\n"));
    TFMain main;
    main.show();
    QApplication::processEvents();
    for (const WindowKind& kind : kWindows) {
        SCOPED_TRACE(std::string(kind.name) + " #" + std::to_string(&kind - kWindows));
        std::unique_ptr<QWidget> dialog = kind.make ? kind.make(main) : nullptr;
        QWidget* window = dialog ? dialog.get() : &main;
        // Shown without the focus: the update check starts its transfer
        // when its window is activated.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        QApplication::processEvents();
        ASSERT_TRUE(LanguageTexts) << language.toStdString();
        EXPECT_EQ(window->objectName(), QString::fromUtf8(kind.name));
        if (kind.designed) {
            EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "stays fixed-size";
            EXPECT_GE(window->width(), kind.designed->width());
            EXPECT_GE(window->height(), kind.designed->height());
        }
        const QStringList cut = cutCaptions(window);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
        if (dialog)
            dialog->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TextsFitTest,
                         ::testing::Combine(::testing::ValuesIn(shippedLanguages()), ::testing::Values(100, 200)),
                         [](const ::testing::TestParamInfo<std::tuple<QString, int>>& info) {
                             QString name = std::get<0>(info.param).section(u'.', 0, 0).remove(u'-');
                             return name.toStdString() + "_" + std::to_string(std::get<1>(info.param));
                         });

// The check itself: squeezed captions are found, roomy ones are not.
TEST(CutCaptions, AreFoundWhereTheRoomIsTooSmall) {
    QWidget window;
    auto* roomy = new QPushButton(QStringLiteral("Aufnahme"), &window);
    roomy->setObjectName(QStringLiteral("roomy"));
    roomy->resize(roomy->sizeHint() + QSize(10, 10));
    auto* narrow = new QPushButton(QStringLiteral("Wiedergabe"), &window);
    narrow->setObjectName(QStringLiteral("narrow"));
    narrow->resize(narrow->sizeHint().width() / 2, narrow->sizeHint().height());
    auto* label = new QLabel(QStringLiteral("Neue Datei -> Aufnahme"), &window);
    label->setObjectName(QStringLiteral("label"));
    label->resize(label->sizeHint().width() - 5, label->sizeHint().height());
    auto* wrapped = new QLabel(QStringLiteral("Ein langer Text, der in mehrere Zeilen umbrochen wird"), &window);
    wrapped->setObjectName(QStringLiteral("wrapped"));
    wrapped->setWordWrap(true);
    wrapped->resize(60, wrapped->fontMetrics().height());
    auto* hidden = new QPushButton(QStringLiteral("Versteckt"), &window);
    hidden->resize(1, 1);
    hidden->hide();
    const QStringList cut = cutCaptions(&window);
    ASSERT_EQ(cut.size(), 3) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("narrow "))) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].startsWith(QStringLiteral("label "))) << cut[1].toStdString();
    EXPECT_TRUE(cut[2].startsWith(QStringLiteral("wrapped "))) << cut[2].toStdString();
}

} // namespace
