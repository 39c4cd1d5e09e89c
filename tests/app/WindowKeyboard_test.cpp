// Every window used without a mouse: Tab walks its controls from top to
// bottom, and each of its commands runs from the keyboard alone (standard
// keys, menu and caption mnemonics, Tab and Space, Enter and Esc), doing
// what the matching button or menu item does.
#include "ProgramWindows.h"

#include "addressbook/ContactText.h"
#include "addressbook/PhotoTile.h"
#include "app/MainKeyboard.h"
#include "app/Windows.h"
#include "mixer/VolumePanels.h"
#include "platform/HTTPGet.h"
#include "platform/IniFile.h"
#include "support/MailTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"
#include "support/TestHttpServer.h"
#include "update/UpdateCheck.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kEmpty = QStringLiteral("Empty file, Please record your voice first");

// The key a caption's mnemonic stands for ("E&xit": X), pressed alone
// inside an open menu.
Qt::Key mnemonicKey(const QString& caption) {
    const QKeySequence sequence = QKeySequence::mnemonic(caption);
    return sequence.isEmpty() ? Qt::Key_unknown : Qt::Key(sequence[0].key());
}

// The controls Tab can reach, in the window's focus chain from its first.
QList<QWidget*> tabStops(QWidget* window) {
    QList<QWidget*> stops;
    QWidget* first = QApplication::focusWidget();
    if (!first || first->window() != window)
        return stops;
    QWidget* current = first;
    do {
        stops.append(current);
        QTest::keyClick(current, Qt::Key_Tab);
        current = QApplication::focusWidget();
    } while (current && current != first && !stops.contains(current) && stops.size() < 50);
    return stops;
}

QString describe(const QList<QWidget*>& widgets) {
    QStringList names;
    for (QWidget* w : widgets)
        names.append(w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className()) : w->objectName());
    return names.join(QStringLiteral(", "));
}

// Presses Esc in the next modal window the command opens, and tells which
// one it was.
class ModalCloser {
public:
    ModalCloser() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            closed.append(modal->objectName());
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        timer_.start();
    }
    QStringList closed;

private:
    QTimer timer_;
};

// Runs a script in a window once it is shown modally and has the focus
// (the command that showed it waits in the window's own event loop).
class ModalScript {
public:
    ModalScript(const char* window, std::function<void(QWidget*)> script)
        : window_(QString::fromUtf8(window)), script_(std::move(script)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != window_ || !modal->isVisible())
                return;
            timer_.stop();
            ran = showActive(modal);
            if (ran)
                script_(modal);
        });
        timer_.start();
    }
    bool ran = false;

private:
    QString window_;
    std::function<void(QWidget*)> script_;
    QTimer timer_;
};

class KeyboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ActiveLanguage.clear();
        LanguageTexts.reset();
        ASSERT_TRUE(folder.write(QStringLiteral("Config.ini"),
                                 "[PRL]\nVersion=1.0\nVersionCode=100\nUserLanguage=English.ini\n"
                                 "[Compressor]\nCodec=DSP TrueSpeech\n"));
        // No volume panel program: the panel commands say so instead of
        // starting one; no proxy between the update check and its server.
        qputenv("PATH", emptyFolder.path().toUtf8());
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        main = std::make_unique<TFMain>();
    }
    void TearDown() override {
        dialog.reset();
        main.reset();
        Windows::FSetMail = nullptr;
        Windows::FSetCodec = nullptr;
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    ScopedEnvironment environment{"PATH", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    QTemporaryDir emptyFolder;
    TestFolder folder;
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    RecordingMailClient mail;
    std::unique_ptr<TFMain> main;
    std::unique_ptr<QWidget> dialog;
    // Answers the update check: a version other than the installed one.
    TestHttpServer server{{TestHttpServer::answer(200, "99\r\n")}};
};

class WindowKeyboardTest : public KeyboardFixture, public ::testing::WithParamInterface<ProgramWindow> {
protected:
    QWidget* open() {
        dialog = GetParam().make ? GetParam().make(*main) : nullptr;
        if (dialog)
            main->show();
        if (auto* update = qobject_cast<TFCheckUpdate*>(dialog.get()))
            update->WebGet->URL = UpdateCheck::VersionFileAddress(server.host());
        QWidget* window = dialog ? dialog.get() : static_cast<QWidget*>(main.get());
        EXPECT_TRUE(showActive(window));
        return window;
    }
};

// Tab reaches every control that takes the focus, once each, row by row
// from the top and from left to right within a row.
TEST_P(WindowKeyboardTest, TabWalksEveryControlFromTopToBottom) {
    QWidget* window = open();
    if (auto* update = qobject_cast<TFCheckUpdate*>(window)) { // its buttons come with the answer
        ASSERT_TRUE(QTest::qWaitFor([update] { return update->xpbtYes->isVisible(); }, 20000));
    }
    // An active window gives its first control the focus.
    if (!QApplication::focusWidget())
        QTest::keyClick(window, Qt::Key_Tab);
    const QList<QWidget*> stops = tabStops(window);
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const bool takesTab = (control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(window) &&
                              control->isEnabled() && control->window() == window;
        // An exclusive radio group is one stop: its checked button.
        auto* radio = qobject_cast<QRadioButton*>(control);
        if (takesTab && !(radio && !radio->isChecked())) {
            EXPECT_TRUE(stops.contains(control))
                << control->objectName().toStdString() << " not in " << describe(stops).toStdString();
        }
    }
    ASSERT_FALSE(stops.isEmpty());
    // Tab goes round: read from its top control the chain runs row by row
    // downwards, so only the step from its last control back to the first
    // goes back up. (The window may start the focus further down, such as
    // in the name field beside a photo.)
    QStringList backwards;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        QWidget* previous = stops[(i + stops.size() - 1) % stops.size()];
        const QRect before(previous->mapTo(window, QPoint()), previous->size());
        const QRect after(stops[i]->mapTo(window, QPoint()), stops[i]->size());
        const bool sameRow = after.center().y() >= before.top() && after.center().y() <= before.bottom();
        const bool inOrder = sameRow ? after.left() > before.left() : after.top() > before.center().y();
        if (!inOrder)
            backwards.append(describe({previous, stops[i]}));
    }
    EXPECT_LE(backwards.size(), 1) << backwards.join(u" | ").toStdString() << " in " << describe(stops).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowKeyboardTest, ::testing::ValuesIn(programWindows()), windowTestName);

// --- The main window ------------------------------------------------------------

class MainWindowKeyboardTest : public KeyboardFixture {
protected:
    // The main window with the focus (back from a dialog it opened).
    TFMain* window() {
        EXPECT_TRUE(showActive(main.get()));
        return main.get();
    }
    QAction* action(const char* name) { return main->menuAction(QString::fromUtf8(name)); }

    // Opens a menu of the bar with Alt and its mnemonic.
    QMenu* openMenu(const char* name) {
        auto* menu = main->findChild<QMenu*>(QString::fromUtf8(name));
        EXPECT_NE(menu, nullptr) << name;
        if (!menu)
            return nullptr;
        QTest::keyClick(window(), mnemonicKey(menu->title()), Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 10000)) << name;
        return menu;
    }

    // Alt + the menu's mnemonic, then the item's mnemonic.
    void chooseByMnemonics(const char* menuName, const char* itemName) {
        QMenu* menu = openMenu(menuName);
        ASSERT_NE(menu, nullptr);
        QSignalSpy triggered(action(itemName), &QAction::triggered);
        QTest::keyClick(menu, mnemonicKey(action(itemName)->text()));
        EXPECT_EQ(triggered.count(), 1) << itemName;
        EXPECT_FALSE(menu->isVisible());
    }
};

// The standard keys are shown beside the items and run what the item or the
// button runs; the buttons' keys click the button itself.
TEST_F(MainWindowKeyboardTest, StandardKeysRunTheirItemsAndButtons) {
    window();
    const struct Case {
        QKeySequence key;
        const char* component;
        std::function<bool()> done;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), "SalvarGrabacion1",
         [this] { return dialogs.shown == QStringList{kEmpty}; }},
        {QKeySequence(Qt::CTRL | Qt::Key_M), "Enviar1", [this] { return dialogs.shown == QStringList{kEmpty}; }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), "CopyMessage1",
         [this] { return dialogs.shown == QStringList{kEmpty}; }},
        {QKeySequence(Qt::CTRL | Qt::Key_P), "xpbPlay", [this] { return dialogs.shown == QStringList{kEmpty}; }},
        {QKeySequence(Qt::Key_Escape), "xpbStop", [this] { return dialogs.shown == QStringList{kEmpty}; }},
        {QKeySequence(Qt::CTRL | Qt::Key_Space), "xpbStop", [this] { return dialogs.shown == QStringList{kEmpty}; }},
        {QKeySequence(Qt::Key_F1), "AyudaDeParlora1",
         [this] { return opener.opened.size() == 1 && opener.opened[0].toString().endsWith(u"/help/pp-feat.htm"); }},
        {QKeySequence(Qt::CTRL | Qt::Key_R), "xpbRec", [this] { return main->IsRecording && main->HasTake; }},
        {QKeySequence(Qt::Key_Escape), "xpbStop", [this] { return !main->IsRecording && dialogs.shown.isEmpty(); }},
        // The new take, once the recorded one is discarded, also lets the
        // window close without a question.
        {QKeySequence(Qt::CTRL | Qt::Key_N), "NuevaGrabacion2",
         [this] { return !main->HasTake && main->lbEstado->text() == u"New File -> Rec"; }},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), "Salir1", [this] { return !main->isVisible(); }},
    };
    dialogs.choices = {0}; // Ctrl+N discards the recorded take
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toString().toStdString());
        dialogs.shown.clear();
        opener.opened.clear();
        main->lbEstado->setText(QStringLiteral("-"));
        QObject* component = main->findChild<QObject*>(QString::fromUtf8(c.component));
        ASSERT_NE(component, nullptr);
        auto* item = qobject_cast<QAction*>(component);
        if (item) {
            EXPECT_EQ(item->shortcut(), c.key) << "shown beside the item";
        }
        QSignalSpy ran(component, item ? SIGNAL(triggered(bool)) : SIGNAL(clicked(bool)));
        QTest::keySequence(main.get(), c.key);
        EXPECT_EQ(ran.count(), 1);
        EXPECT_TRUE(c.done()) << dialogs.shown.join(u'|').toStdString();
    }
}

// Each button with a key names it at the end of its tooltip, in the window's
// language (the language file's hint, Qt's spelling of the key); a change of
// language replaces the key rather than adding it again.
TEST_F(MainWindowKeyboardTest, ButtonTooltipsNameTheirKeysInTheActiveLanguage) {
    const struct Case {
        const char* language;
        const char* button;
        const char* tooltip;
    } cases[] = {
        {"English.ini", "xpbRec", "Rec file (Ctrl+R)"},
        {"English.ini", "xpbStop", "Stop file (Esc)"},
        {"English.ini", "xpbPlay", "Play file (Ctrl+P)"},
        {"English.ini", "xpbDelete", "Delete file and open a new one (Ctrl+N)"},
        {"English.ini", "xpbSave", "Save compressed voice file to hard disk (Ctrl+S)"},
        {"English.ini", "xpbSend", "Send compressed file with your e-mail client (Ctrl+M)"},
        {"English.ini", "xpbtMic", "Config mic volume control"},
        {"German.ini", "xpbRec", "Aufnahme starten (Strg+R)"},
        {"German.ini", "xpbSave", "Komprimierte Sprachdatei auf der Festplatte speichern (Strg+S)"},
        {"Russian.ini", "xpbStop", "Остановить запись или воспроизведение (Esc)"},
        {"English.ini", "xpbRec", "Rec file (Ctrl+R)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.button);
        ActiveLanguage = QString::fromUtf8(c.language);
        main->SetLanguage();
        auto* button = main->findChild<QAbstractButton*>(QString::fromUtf8(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tooltip));
    }
}

// The items of standard commands carry the desktop's keys for them.
TEST_F(MainWindowKeyboardTest, StandardCommandsFollowTheDesktopsKeys) {
    const struct Case {
        const char* item;
        QKeySequence::StandardKey command;
    } cases[] = {
        {"NuevaGrabacion2", QKeySequence::New},
        {"SalvarGrabacion1", QKeySequence::Save},
        {"Salir1", QKeySequence::Quit},
        {"AyudaDeParlora1", QKeySequence::HelpContents},
    };
    for (const Case& c : cases) {
        const QList<QKeySequence> desktop = QKeySequence::keyBindings(c.command);
        if (!desktop.isEmpty())
            EXPECT_EQ(action(c.item)->shortcuts(), desktop) << c.item;
        EXPECT_FALSE(action(c.item)->shortcut().isEmpty()) << c.item;
    }
}

// Every key of the table reaches its component; none is given twice.
TEST_F(MainWindowKeyboardTest, EveryTableKeyBelongsToAComponentOfTheWindow) {
    QSet<QString> keys;
    for (const MainKeyboard::CommandKeys& command : MainKeyboard::Table()) {
        EXPECT_NE(main->findChild<QObject*>(QString::fromUtf8(command.component)), nullptr) << command.component;
        for (const QKeySequence& key : command.keys) {
            EXPECT_FALSE(keys.contains(key.toString())) << key.toString().toStdString();
            keys.insert(key.toString());
        }
    }
}

// Alt and a menu's mnemonic open it; the arrow keys walk all its items, and
// an item's mnemonic runs it.
TEST_F(MainWindowKeyboardTest, EveryMenuAndItemIsReachedByKeys) {
    for (const char* name : {"File1", "Configuracion1", "Help1"}) {
        SCOPED_TRACE(name);
        QMenu* menu = openMenu(name);
        ASSERT_NE(menu, nullptr);
        QSet<QAction*> visited;
        for (int step = 0; step < 2 * menu->actions().size(); ++step) {
            QTest::keyClick(menu, Qt::Key_Down);
            if (menu->activeAction())
                visited.insert(menu->activeAction());
        }
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator()) {
                EXPECT_TRUE(visited.contains(item)) << item->objectName().toStdString();
            }
        }
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 10000));
    }
}

TEST_F(MainWindowKeyboardTest, MenuCommandsRunByMnemonics) {
    TFSetCodec codec(main.get(), main->lbCodec);
    TFSetMail setMail(main.get());
    Windows::FSetCodec = &codec;
    Windows::FSetMail = &setMail;
    window();
    ModalCloser closer;

    chooseByMnemonics("File1", "NuevaGrabacion1");
    EXPECT_EQ(main->lbEstado->text(), "New File -> Rec");
    chooseByMnemonics("File1", "SalvarGrabacion1");
    chooseByMnemonics("File1", "Enviar1");
    EXPECT_EQ(dialogs.shown, QStringList({kEmpty, kEmpty}));

    dialogs.shown.clear();
    chooseByMnemonics("Configuracion1", "Language1");
    EXPECT_EQ(dialogs.openSetups.size(), 1);
    chooseByMnemonics("Configuracion1", "SetCoedec1");
    chooseByMnemonics("Configuracion1", "TextosdelMail1");
    chooseByMnemonics("Configuracion1", "Microphone1");
    EXPECT_EQ(closer.closed, QStringList({"FSetCodec", "FSetMail", "FMicrophone"}));
    chooseByMnemonics("Configuracion1", "WaveControl1");
    chooseByMnemonics("Configuracion1", "MicWaveControls1");
    EXPECT_EQ(dialogs.shown, QStringList({VolumePanels::NoPanelText(), VolumePanels::NoPanelText()}));

    for (const char* item : {"AyudaDeParlora1", "FAQ1", "HomePage1", "License1", "AcercaDeParlora1"})
        chooseByMnemonics("Help1", item);
    EXPECT_EQ(opener.opened.size(), 5);
    chooseByMnemonics("Help1", "ellToAFriend1");
    EXPECT_EQ(mail.messages.size(), 1);
}

// Tab and Space press every button; Shift+F10 on a button brings its help
// menu, whose item runs by its mnemonic.
TEST_F(MainWindowKeyboardTest, ButtonsRunByTabAndSpaceAndTheirHelpMenuByShiftF10) {
    window();
    QWidget* previous = main->xpbRec;
    const struct Case {
        QPushButton* button;
        QStringList said;
    } cases[] = {
        {main->xpbStop, {kEmpty}},
        {main->xpbPlay, {kEmpty}},
        {main->xpbDelete, {}},
        {main->xpbSend, {kEmpty}},
        {main->xpbSave, {kEmpty}},
        {main->xpbtWave, {VolumePanels::NoPanelText()}},
        {main->xpbtMic, {VolumePanels::NoPanelText()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        dialogs.shown.clear();
        previous->setFocus();
        QTest::keyClick(previous, Qt::Key_Tab);
        previous = c.button;
        ASSERT_EQ(QApplication::focusWidget(), c.button);
        QSignalSpy clicked(c.button, &QAbstractButton::clicked);
        QTest::keyClick(c.button, Qt::Key_Space);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(dialogs.shown, c.said);
    }

    main->xpbSave->setFocus();
    QTest::keyClick(main->xpbSave, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activePopupWidget() == main->PopupMenu1; }, 10000));
    opener.opened.clear();
    QTest::keyClick(main->PopupMenu1, mnemonicKey(action("Help2")->text()));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].toString().endsWith(u"/help/pp-save.htm"))
        << opener.opened[0].toString().toStdString();
}

// --- The dialogs ------------------------------------------------------------

TEST_F(MainWindowKeyboardTest, CodecDialogByKeys) {
    TFSetCodec codec(main.get(), main->lbCodec);
    ASSERT_TRUE(showActive(&codec));
    ASSERT_TRUE(codec.rbTrue->isChecked());
    // Alt + a codec's mnemonic picks it; Enter is OK.
    QTest::keyClick(&codec, mnemonicKey(codec.rbGsm->text()), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return codec.rbGsm->isChecked(); }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(codec.isVisible());
    EXPECT_EQ(codec.result(), QDialog::Accepted);
    EXPECT_EQ(IniFile(folder.file(QStringLiteral("Config.ini"))).readString("Compressor", "codec", ""), "GSM 6.10");
    EXPECT_EQ(main->lbCodec->text(), "GSM 6.10");

    // The arrows move through the codecs; Esc leaves the stored one.
    ASSERT_TRUE(showActive(&codec));
    codec.rbGsm->setFocus();
    QTest::keyClick(codec.rbGsm, Qt::Key_Down);
    EXPECT_TRUE(codec.rbMP3lq->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(codec.result(), QDialog::Rejected);
    EXPECT_EQ(IniFile(folder.file(QStringLiteral("Config.ini"))).readString("Compressor", "codec", ""), "GSM 6.10");

    ASSERT_TRUE(showActive(&codec));
    QTest::keyClick(&codec, mnemonicKey(codec.xpbtHelp->text()), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !opener.opened.isEmpty(); }, 10000));
    EXPECT_TRUE(opener.opened[0].toString().endsWith(u"/help/pp-setcodec.htm"));
}

TEST_F(MainWindowKeyboardTest, MailTextDialogByKeys) {
    TFSetMail setMail(main.get());
    ASSERT_TRUE(showActive(&setMail));
    // A caption's mnemonic leads to its field.
    QTest::keyClick(&setMail, mnemonicKey(setMail.staticText2->text()), Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), setMail.edSubject);
    setMail.edSubject->selectAll();
    QTest::keyClicks(setMail.edSubject, QStringLiteral("By keys"));
    QTest::keyClick(&setMail, mnemonicKey(setMail.StaticText3->text()), Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), setMail.edTextoMail);
    QTest::keyClick(&setMail, mnemonicKey(setMail.AutoNewFileCheck->text()), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return setMail.AutoNewFileCheck->isChecked(); }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), setMail.NoticeCheck);
    QTest::keyClick(setMail.NoticeCheck, Qt::Key_Space);
    EXPECT_TRUE(setMail.NoticeCheck->isChecked());
    QTest::keyClick(setMail.NoticeCheck, Qt::Key_Return);
    EXPECT_EQ(setMail.result(), QDialog::Accepted);
    const IniFile config(folder.file(QStringLiteral("Config.ini")));
    EXPECT_EQ(config.readString("Mail", "AutoNewFile", ""), "1");
    EXPECT_EQ(config.readString("Mail", "Notice", ""), "0");
    EXPECT_EQ(IniFile(folder.file(QStringLiteral("Languages/English.ini"))).readString("Misc", "Subject", ""),
              "By keys");

    ASSERT_TRUE(showActive(&setMail));
    QTest::keyClick(&setMail, mnemonicKey(setMail.xpbtHelp->text()), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !opener.opened.isEmpty(); }, 10000));
    EXPECT_TRUE(opener.opened[0].toString().endsWith(u"/help/pp-setmail.htm"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(setMail.result(), QDialog::Rejected);
}

// F1 in a dialog with a help button presses that button: the dialog's own
// page opens, not the main window's help.
TEST_F(MainWindowKeyboardTest, F1InADialogRunsItsHelpButton) {
    const struct Case {
        const char* window;
        const char* page;
    } cases[] = {
        {"FSetMail", "/help/pp-setmail.htm"},
        {"FSetCodec", "/help/pp-setcodec.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const auto kind = std::find_if(programWindows().begin(), programWindows().end(),
                                       [&c](const ProgramWindow& w) { return w.name == std::string(c.window); });
        ASSERT_NE(kind, programWindows().end());
        main->show();
        dialog = kind->make(*main);
        ASSERT_TRUE(showActive(dialog.get()));
        auto* help = dialog->findChild<QPushButton*>(QStringLiteral("xpbtHelp"));
        ASSERT_NE(help, nullptr);
        QSignalSpy clicked(help, &QAbstractButton::clicked);
        opener.opened.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_EQ(clicked.count(), 1);
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_TRUE(opener.opened[0].toString().endsWith(QString::fromUtf8(c.page)))
            << opener.opened[0].toString().toStdString();
        dialog.reset();
    }
}

TEST_F(MainWindowKeyboardTest, UpdateDialogByKeys) {
    TestHttpServer server({TestHttpServer::answer(200, "99\r\n")});
    TFCheckUpdate update(main.get());
    update.WebGet->URL = UpdateCheck::VersionFileAddress(server.host());
    ASSERT_TRUE(showActive(&update));
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.xpbtNo->isVisible(); }, 20000));
    QTest::keyClick(&update, mnemonicKey(update.xpbtNo->text()), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !update.isVisible(); }, 10000));
    EXPECT_EQ(update.result(), QDialog::Rejected);

    ASSERT_TRUE(showActive(&update));
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.xpbtYes->isVisible(); }, 20000));
    QTest::keyClick(&update, mnemonicKey(update.xpbtYes->text()), Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !update.isVisible(); }, 10000));
    EXPECT_EQ(update.result(), QDialog::Accepted);
    EXPECT_EQ(opener.opened.size(), 1);

    // Esc ends a check while it runs.
    ASSERT_TRUE(showActive(&update));
    QTest::keyClick(&update, Qt::Key_Escape);
    EXPECT_FALSE(update.isVisible());
}

TEST_F(MainWindowKeyboardTest, MicrophoneDialogByKeys) {
    TFMicrophone microphone(main.get());
    ASSERT_TRUE(showActive(&microphone));
    ASSERT_GE(microphone.lbxDevices->count(), 2) << "the default entry and the test server's microphone";
    microphone.lbxDevices->setFocus();
    microphone.lbxDevices->setCurrentRow(0);
    QTest::keyClick(microphone.lbxDevices, Qt::Key_Down);
    const QByteArray chosen = microphone.SelectedName();
    EXPECT_EQ(microphone.lbxDevices->currentRow(), 1);
    QTest::keyClick(microphone.lbxDevices, Qt::Key_Return);
    EXPECT_EQ(microphone.result(), QDialog::Accepted);
    EXPECT_EQ(InputChoice::Stored(IniFile(folder.file(QStringLiteral("Config.ini")))), chosen);
}

TEST_F(MainWindowKeyboardTest, AddressDialogByKeys) {
    std::unique_ptr<QWidget> made = programWindow("AddressDialog").make(*main);
    auto* addresses = qobject_cast<AddressDialog*>(made.get());
    ASSERT_NE(addresses, nullptr);
    ASSERT_TRUE(showActive(addresses));
    auto* search = addresses->findChild<QLineEdit*>(QStringLiteral("edSearch"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("bru"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(addresses->result(), QDialog::Accepted);
    ASSERT_TRUE(addresses->chosen());
    EXPECT_EQ(addresses->chosen()->address, "bruno@example.org");
}

// --- The address book windows ------------------------------------------------------

class AddressBookKeyboardTest : public KeyboardFixture {
protected:
    // Alt and the mnemonic of a button's caption; true once its command ran.
    void pressMnemonic(QWidget* window, QAbstractButton* button) {
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(window, mnemonicKey(button->text()), Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&clicked] { return clicked.count() == 1; }, 10000))
            << button->objectName().toStdString();
    }
    static QString Field(TFAddressBook* book, int row, const char* field) {
        book->MLB.MoveToRow(row);
        return CellText(book->MLB.GetField(field));
    }
    QString writePicture(const QString& name) {
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = emptyFolder.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
};

// Tab reaches the tiles, the arrows walk them, Space selects one and Enter
// opens it in the editor; every button answers to its mnemonic, the tile's
// menu to Shift+F10, and F1 opens the window's help page.
TEST_F(AddressBookKeyboardTest, AddressBookByKeys) {
    TFAddressBook* book = makeAddressBook(*main);
    std::unique_ptr<QWidget> owned(book);
    main->show();
    ASSERT_TRUE(showActive(book));

    book->xpbtRestore->setFocus();
    QTest::keyClick(book->xpbtRestore, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), book->Thumbnail[0]);
    for (const auto& [key, tile] :
         {std::pair{Qt::Key_Right, 2}, {Qt::Key_Down, 7}, {Qt::Key_Left, 6}, {Qt::Key_Up, 1}, {Qt::Key_Right, 2}}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(QApplication::focusWidget(), book->Thumbnail[tile - 1]) << tile;
    }
    QTest::keyClick(book->Thumbnail[1], Qt::Key_Space);
    EXPECT_EQ(book->Pages().Selected(), 2);
    EXPECT_TRUE(book->Thumbnail[1]->Selected());

    // Remove, asked and confirmed.
    dialogs.answers = {UserDialogs::Answer::Ok};
    pressMnemonic(book, book->xpbtDelete);
    EXPECT_EQ(dialogs.shown, QStringList{"Delete Name 2?"});
    ASSERT_EQ(book->MLB.RowCount(), kBookContacts - 1);
    EXPECT_EQ(book->Thumbnail[1]->Title(), "Name 3");

    // Enter on a tile: the editor, typed into and saved by keys.
    book->Thumbnail[0]->setFocus();
    ModalScript rename("FMod", [](QWidget* window) {
        auto* mod = static_cast<TFMod*>(window);
        ASSERT_EQ(QApplication::focusWidget(), mod->edName);
        mod->edName->selectAll();
        QTest::keyClicks(mod->edName, QStringLiteral("Renamed by keys"));
        QTest::keyClick(mod->edName, Qt::Key_Return);
    });
    QTest::keyClick(book->Thumbnail[0], Qt::Key_Return);
    EXPECT_TRUE(rename.ran);
    // A window manager gives the focus back to the window under a closed
    // dialog; offscreen, the test does.
    ASSERT_TRUE(showActive(book));
    EXPECT_EQ(Field(book, 1, "Name"), "Renamed by keys");
    EXPECT_EQ(book->Thumbnail[0]->Title(), "Renamed by keys");
    EXPECT_EQ(book->Thumbnail[0]->accessibleName(), "Renamed by keys");

    // Add New, its fields reached by their captions' mnemonics.
    ModalScript add("FAdd", [](QWidget* window) {
        auto* dialog = static_cast<TFAdd*>(window);
        ASSERT_EQ(QApplication::focusWidget(), dialog->edName);
        QTest::keyClicks(dialog->edName, QStringLiteral("Added by keys"));
        QTest::keyClick(dialog, mnemonicKey(dialog->lbMailAddress->text()), Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), dialog->edMailAddress);
        QTest::keyClicks(dialog->edMailAddress, QStringLiteral("keys@example.org"));
        QTest::keyClick(dialog->edMailAddress, Qt::Key_Return);
    });
    pressMnemonic(book, book->xpbtAdd);
    EXPECT_TRUE(add.ran);
    ASSERT_TRUE(showActive(book));
    ASSERT_EQ(book->MLB.RowCount(), kBookContacts);
    EXPECT_EQ(Field(book, kBookContacts, "Name"), "Added by keys");
    EXPECT_EQ(Field(book, kBookContacts, "Email"), "keys@example.org");

    // Paging.
    pressMnemonic(book, book->xpbtNext);
    EXPECT_EQ(book->Pages().Page(), 2);
    EXPECT_EQ(book->Thumbnail[1]->accessibleName(), "Added by keys");
    EXPECT_EQ(book->Thumbnail[1]->toolTip(), "E-mail address: keys@example.org");
    pressMnemonic(book, book->xpbtPrevious);
    EXPECT_EQ(book->Pages().Page(), 1);

    // BackUp, then a removal from the tile's menu, then Restore brings it back.
    const QString archive = emptyFolder.filePath(QStringLiteral("keys.plo"));
    dialogs.saveAnswers = {archive};
    pressMnemonic(book, book->xpbtBackUp);
    ASSERT_TRUE(QFileInfo::exists(archive));

    book->Thumbnail[2]->setFocus();
    QTest::keyClick(book->Thumbnail[2], Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([book] { return QApplication::activePopupWidget() == book->PopupMenu; }, 10000));
    EXPECT_EQ(book->Pages().Selected(), 3);
    dialogs.shown.clear();
    dialogs.answers = {UserDialogs::Answer::Ok};
    auto* removeItem = book->PopupMenu->findChild<QAction*>(QStringLiteral("Delete1"));
    ASSERT_NE(removeItem, nullptr);
    QTest::keyClick(book->PopupMenu, mnemonicKey(removeItem->text()));
    EXPECT_EQ(dialogs.shown, QStringList{"Delete Name 4?"});
    EXPECT_EQ(book->MLB.RowCount(), kBookContacts - 1);
    ASSERT_TRUE(QTest::qWaitFor([book] { return !book->PopupMenu->isVisible(); }, 10000));
    ASSERT_TRUE(showActive(book));

    dialogs.openAnswers = {archive};
    pressMnemonic(book, book->xpbtRestore);
    EXPECT_EQ(book->MLB.RowCount(), kBookContacts);
    EXPECT_EQ(book->Thumbnail[2]->Title(), "Name 4");

    // F1 and the help button open the same page.
    opener.opened.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    pressMnemonic(book, book->xpbtHelp);
    ASSERT_EQ(opener.opened.size(), 2);
    for (const QUrl& page : opener.opened)
        EXPECT_TRUE(page.toString().endsWith(u"/help/pp-foto.htm")) << page.toString().toStdString();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(book->isVisible());
}

// The new contact's photo from the photo tile (Shift+Tab back from the
// name, Space), its address from the "..." button, Ok by its mnemonic;
// Cancel by its mnemonic adds nothing; F1 opens the help page.
TEST_F(AddressBookKeyboardTest, ContactEditorByKeys) {
    TFAddressBook* book = makeAddressBook(*main);
    auto* add = book->findChild<TFAdd*>();
    main->show();
    ASSERT_TRUE(showActive(add));
    ASSERT_EQ(QApplication::focusWidget(), add->edName);

    const QString picture = writePicture(QStringLiteral("face.png"));
    dialogs.openAnswers = {picture};
    QTest::keyClick(add->edName, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), add->ThumbnailAdd);
    QTest::keyClick(add->ThumbnailAdd, Qt::Key_Space);
    EXPECT_EQ(add->PickedPicture(), picture);
    ASSERT_EQ(QApplication::focusWidget(), add->edName);
    QTest::keyClicks(add->edName, QStringLiteral("Picked"));

    mail.picked = QList<PickedRecipient>{{1, QStringLiteral("picked@example.org")}};
    QTest::keyClick(add, mnemonicKey(add->lbMailAddress->text()), Qt::AltModifier);
    QTest::keyClick(add->edMailAddress, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), add->xpbtMailAddress);
    QTest::keyClick(add->xpbtMailAddress, Qt::Key_Space);
    EXPECT_EQ(mail.pickCaptions.size(), 1);
    EXPECT_EQ(add->edMailAddress->text(), "picked@example.org");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].toString().endsWith(u"/help/pp-add.htm"));

    pressMnemonic(add, add->xpbtOk);
    EXPECT_EQ(add->result(), QDialog::Accepted);
    ASSERT_EQ(book->MLB.RowCount(), kBookContacts + 1);
    EXPECT_EQ(Field(book, kBookContacts + 1, "Email"), "picked@example.org");
    const QString photo = Field(book, kBookContacts + 1, "Foto");
    EXPECT_TRUE(photo.startsWith(u"Photo")) << photo.toStdString();
    EXPECT_EQ(QImage(folder.file("PRL-Photo/" + photo)).size(), QSize(200, 100));

    ASSERT_TRUE(showActive(add));
    QTest::keyClicks(add->edName, QStringLiteral("Not kept"));
    pressMnemonic(add, add->xpbtCancel);
    EXPECT_EQ(add->result(), QDialog::Rejected);
    EXPECT_EQ(book->MLB.RowCount(), kBookContacts + 1);
}

TEST_F(AddressBookKeyboardTest, ContactChangesByKeys) {
    std::unique_ptr<QWidget> made = makeContactEditor(*main);
    auto* mod = static_cast<TFMod*>(made.get());
    auto* book = static_cast<TFAddressBook*>(mod->parentWidget());
    main->show();
    ASSERT_TRUE(showActive(mod));
    EXPECT_EQ(mod->edName->text(), "Name 2");

    QTest::keyClick(mod, Qt::Key_F1);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].toString().endsWith(u"/help/pp-mod.htm"));

    QTest::keyClick(mod, mnemonicKey(mod->lbMailAddress->text()), Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), mod->edMailAddress);
    mod->edMailAddress->selectAll();
    QTest::keyClicks(mod->edMailAddress, QStringLiteral("changed@example.org"));
    QTest::keyClick(mod, mnemonicKey(mod->lbName->text()), Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), mod->edName);
    pressMnemonic(mod, mod->xpbtOk);
    EXPECT_EQ(mod->result(), QDialog::Accepted);
    EXPECT_EQ(Field(book, 2, "Email"), "changed@example.org");
    EXPECT_EQ(Field(book, 2, "Name"), "Name 2");
}

// The picker: the arrows walk the tiles, Space or Enter picks the contact
// as a click does; an empty tile says so and keeps the picker open.
TEST_F(AddressBookKeyboardTest, RecipientPickerByKeys) {
    std::unique_ptr<QWidget> made = programWindow("FSendMail").make(*main);
    auto* picker = static_cast<TFSendMail*>(made.get());
    main->show();
    ASSERT_TRUE(showActive(picker));
    ASSERT_EQ(QApplication::focusWidget(), picker->Thumbnail[0])
        << describe({QApplication::focusWidget()}).toStdString();
    EXPECT_EQ(picker->Thumbnail[0]->accessibleName(), "Name 1");
    EXPECT_EQ(picker->Thumbnail[0]->toolTip(), "E-mail address: c1@example.org");
    QTest::keyClick(picker->Thumbnail[0], Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(main->AFQuickMail1->ToEmail, QStringList{"c2@example.org"});
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->result(), QDialog::Accepted);

    main->AFQuickMail1->ToEmail.clear();
    ASSERT_TRUE(showActive(picker));
    pressMnemonic(picker, picker->xpbtNext);
    EXPECT_EQ(picker->Pages().Page(), 2);
    // The mnemonic leaves the focus on the first tile, now of page 2.
    ASSERT_EQ(QApplication::focusWidget(), picker->Thumbnail[0])
        << describe({QApplication::focusWidget()}).toStdString();
    QTest::keyClick(picker->Thumbnail[0], Qt::Key_Right);
    QTest::keyClick(picker->Thumbnail[1], Qt::Key_Right);
    EXPECT_EQ(picker->Thumbnail[2]->accessibleName(), "Empty place");
    QTest::keyClick(picker->Thumbnail[2], Qt::Key_Return);
    EXPECT_EQ(dialogs.shown, QStringList{"No User Selected"});
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(main->AFQuickMail1->ToEmail.isEmpty());

    QTest::keyClick(picker, Qt::Key_F1);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].toString().endsWith(u"/help/pp-sendmail.htm"));

    QTest::keyClick(picker->Thumbnail[2], Qt::Key_Left);
    QTest::keyClick(picker->Thumbnail[1], Qt::Key_Return);
    EXPECT_EQ(main->AFQuickMail1->ToEmail, QStringList{"c12@example.org"});
    EXPECT_FALSE(picker->isVisible());
}

} // namespace
