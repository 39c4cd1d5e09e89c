// What a screen reader and the window manager get from every window: each
// control that takes the focus has a name (in the active language; the
// icon-only buttons too) and its hint as description; the display labels'
// names are their texts, so that a change of text is a change of name; and
// the title bar offers the boxes the window should have.
#include "ProgramWindows.h"

#include "addressbook/PhotoTile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Every object in the accessibility tree under an interface.
void collectTree(QAccessibleInterface* node, QSet<QObject*>& objects, int depth = 0) {
    if (!node || depth > 30)
        return;
    if (node->object())
        objects.insert(node->object());
    for (int i = 0; i < node->childCount(); ++i)
        collectTree(node->child(i), objects, depth + 1);
}

QString accessibleText(QObject* object, QAccessible::Text kind) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
    return node ? node->text(kind) : QString();
}

bool takesFocus(const QWidget* control, const QWidget* window) {
    return (control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(window) && control->window() == window;
}

// The controls that take the focus once shown: the update dialog's buttons
// wait hidden for the server's answer.
QList<QWidget*> focusableWhenShown(const QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* control : window->findChildren<QWidget*>())
        if ((control->focusPolicy() & Qt::TabFocus) && control->window() == window)
            controls.append(control);
    return controls;
}

std::string describe(const QWidget* control) {
    return control->objectName().toStdString() + " (" + control->metaObject()->className() + ")";
}

class WindowFixture {
protected:
    void openIn(const QString& language, const ProgramWindow& kind) {
        ActiveLanguage.clear();
        LanguageTexts.reset();
        ASSERT_TRUE(
            folder.write(QStringLiteral("Config.ini"), "[PRL]\nVersion=1.0\nUserLanguage=" + language.toUtf8() + "\n"));
        main = std::make_unique<TFMain>();
        main->show();
        dialog = kind.make ? kind.make(*main) : nullptr;
        window = dialog ? dialog.get() : static_cast<QWidget*>(main.get());
        // Shown without the focus: the update check would start its
        // transfer when activated.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        QApplication::processEvents();
    }
    void close() {
        dialog.reset();
        main.reset();
        ActiveLanguage.clear();
        LanguageTexts.reset();
    }

    TestFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFMain> main;
    std::unique_ptr<QWidget> dialog;
    QWidget* window = nullptr;
};

class WindowAccessibilityTest : public WindowFixture,
                                public ::testing::TestWithParam<std::tuple<ProgramWindow, const char*>> {
protected:
    void TearDown() override { close(); }
};

TEST_P(WindowAccessibilityTest, EveryFocusableControlHasANameInTheTreeAndItsHintAsDescription) {
    const auto& [kind, language] = GetParam();
    openIn(QString::fromUtf8(language), kind);
    ASSERT_TRUE(LanguageTexts) << language;
    QSet<QObject*> tree;
    collectTree(QAccessible::queryAccessibleInterface(window), tree);
    int focusable = 0;
    for (QWidget* control : focusableWhenShown(window)) {
        const std::string where = describe(control);
        const QString description = accessibleText(control, QAccessible::Description);
        EXPECT_FALSE(description.trimmed().isEmpty()) << where << " has no description";
        if (!control->toolTip().isEmpty() && control->accessibleDescription().isEmpty()) {
            EXPECT_EQ(description, control->toolTip()) << where;
        }
        if (!takesFocus(control, window))
            continue;
        ++focusable;
        EXPECT_TRUE(tree.contains(control)) << where << " is missing from the accessibility tree";
        EXPECT_FALSE(accessibleText(control, QAccessible::Name).trimmed().isEmpty()) << where;
    }
    // Before its answer the update dialog shows no button.
    if (kind.name != std::string("FCheckUpdate")) {
        EXPECT_GT(focusable, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowAccessibilityTest,
                         ::testing::Combine(::testing::ValuesIn(programWindows()),
                                            ::testing::Values("English.ini", "Spanish.ini")),
                         [](const ::testing::TestParamInfo<std::tuple<ProgramWindow, const char*>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    QString::fromUtf8(std::get<1>(info.param)).section(u'.', 0, 0).toStdString();
                         });

// A screen reader reads the descriptions in the language of the window: no
// control keeps its English description under the Spanish file.
class WindowDescriptionLanguageTest : public WindowFixture, public ::testing::TestWithParam<ProgramWindow> {
protected:
    void TearDown() override { close(); }

    QStringList descriptionsIn(const char* language) {
        openIn(QString::fromUtf8(language), GetParam());
        QStringList descriptions;
        for (QWidget* control : focusableWhenShown(window))
            descriptions.append(accessibleText(control, QAccessible::Description));
        names.clear();
        for (QWidget* control : focusableWhenShown(window))
            names.push_back(describe(control));
        close();
        return descriptions;
    }
    std::vector<std::string> names;
};

TEST_P(WindowDescriptionLanguageTest, DescriptionsFollowTheActiveLanguage) {
    const QStringList english = descriptionsIn("English.ini");
    const QStringList spanish = descriptionsIn("Spanish.ini");
    ASSERT_EQ(english.size(), spanish.size());
    ASSERT_FALSE(english.isEmpty());
    for (qsizetype i = 0; i < english.size(); ++i) {
        EXPECT_NE(english[i], spanish[i]) << names[size_t(i)] << ": " << english[i].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowDescriptionLanguageTest, ::testing::ValuesIn(programWindows()),
                         windowTestName);

class MainWindowAccessibilityTest : public WindowFixture, public ::testing::Test {
protected:
    void TearDown() override { close(); }
};

// The two buttons with only an icon are called by the language file's
// names, and described by their hints.
TEST_F(MainWindowAccessibilityTest, IconButtonsAreNamedInTheActiveLanguage) {
    const struct Case {
        const char* language;
        const char* wave;
        const char* mic;
        const char* waveHint;
    } cases[] = {
        {"English.ini", "Speakers volume", "Microphone volume", "Config wave volume control"},
        {"Spanish.ini", "Volumen de los altavoces",
         "Volumen del micr\xC3\xB3"
         "fono",
         "Ajustar el volumen de los altavoces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        openIn(QString::fromUtf8(c.language), programWindows().front());
        EXPECT_TRUE(main->xpbtWave->text().isEmpty());
        EXPECT_EQ(accessibleText(main->xpbtWave, QAccessible::Name), QString::fromUtf8(c.wave));
        EXPECT_EQ(accessibleText(main->xpbtMic, QAccessible::Name), QString::fromUtf8(c.mic));
        EXPECT_EQ(accessibleText(main->xpbtWave, QAccessible::Description), QString::fromUtf8(c.waveHint));
        EXPECT_FALSE(accessibleText(main->ProgressBar1, QAccessible::Name).isEmpty());
        close();
    }
}

// The status, seconds and size labels carry no fixed name: a label's name
// is then its text, and the toolkit sends a name-change event with every
// new text, which is how a screen reader hears "Recording...". Their hints
// say what each one shows.
TEST_F(MainWindowAccessibilityTest, DisplayLabelsAreNamedByTheirChangingTexts) {
    openIn(QStringLiteral("Spanish.ini"), programWindows().front());
    for (QLabel* label : {main->lbEstado, main->lbPeso, main->lbSize}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(label->accessibleName().isEmpty());
        label->setText(QStringLiteral("-"));
        EXPECT_EQ(accessibleText(label, QAccessible::Name), QStringLiteral("-"));
        EXPECT_EQ(accessibleText(label, QAccessible::Description), label->toolTip());
        EXPECT_FALSE(label->toolTip().isEmpty());
    }
    main->NuevaGrabacion2Click();
    EXPECT_EQ(accessibleText(main->lbEstado, QAccessible::Name), QStringLiteral("Archivo nuevo -> Grabar"));
    EXPECT_EQ(accessibleText(main->lbPeso, QAccessible::Name), QStringLiteral("0 Seg."));
    EXPECT_EQ(accessibleText(main->lbSize, QAccessible::Name), QStringLiteral("0 KB"));
}

// What the accessibility layer sends while a test listens, in place of a
// screen reader: each name change with the name it announces.
class AccessibilityListener {
public:
    struct Change {
        QObject* object;
        QString name;
    };

    AccessibilityListener() {
        changes().clear();
        previous_ = QAccessible::installUpdateHandler(&record);
    }
    ~AccessibilityListener() { QAccessible::installUpdateHandler(previous_); }
    // The names announced for one object, in order.
    static QStringList namesOf(QObject* object) {
        QStringList names;
        for (const Change& change : changes())
            if (change.object == object)
                names.append(change.name);
        return names;
    }

private:
    static std::vector<Change>& changes() {
        static std::vector<Change> all;
        return all;
    }
    static void record(QAccessibleEvent* event) {
        if (event->type() != QAccessible::NameChanged)
            return;
        QAccessibleInterface* node = event->accessibleInterface();
        changes().push_back({event->object(), node ? node->text(QAccessible::Name) : QString()});
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};

// Qt sends accessibility events only while a screen reader's bus is there:
// the test runs again inside such a session (on a private X server) and
// passes when it passes there.
bool inScreenReaderSession() { return qEnvironmentVariableIsSet("PARLORA_SCREEN_READER_SESSION"); }

void expectToPassInScreenReaderSession() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess session;
    session.setProcessChannelMode(QProcess::MergedChannels);
    session.start(QStringLiteral("bash"),
                  {sourceDir() + QStringLiteral("/tests/support/screen-reader-session.sh"),
                   QCoreApplication::applicationFilePath(),
                   QStringLiteral("--gtest_filter=%1.%2")
                       .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    ASSERT_TRUE(session.waitForFinished(240000));
    const QByteArray output = session.readAll();
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

// A screen reader hears the display change: taking a message announces
// "Recording...", the growing seconds and size, and "< Ready >" at its end.
TEST_F(MainWindowAccessibilityTest, DisplayLabelsAnnounceTheirNewTexts) {
    if (!inScreenReaderSession()) {
        expectToPassInScreenReaderSession();
        return;
    }
    openIn(QStringLiteral("Spanish.ini"), programWindows().front());
    // The bridge turns on once the accessibility bus has answered.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "the accessibility bridge did not start";
    // A codec for the size estimate.
    main->lbCodec->setText(QStringLiteral("GSM 6.10"));
    AccessibilityListener listener;
    main->xpbRecClick();
    ASSERT_TRUE(main->IsRecording);
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->lbPeso->text() == u"1 Seg."; }, 10000))
        << main->lbPeso->text().toStdString();
    main->xpbStopClick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->lbEstado->text().startsWith(u"< Listo >"); }, 10000))
        << main->lbEstado->text().toStdString();

    const QStringList status = AccessibilityListener::namesOf(main->lbEstado);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.first().startsWith(u"Grabando...")) << status.join(u'|').toStdString();
    EXPECT_TRUE(status.last().startsWith(u"< Listo >")) << status.join(u'|').toStdString();
    EXPECT_TRUE(AccessibilityListener::namesOf(main->lbPeso).contains(QStringLiteral("1 Seg.")))
        << AccessibilityListener::namesOf(main->lbPeso).join(u'|').toStdString();
    const QStringList sizes = AccessibilityListener::namesOf(main->lbSize);
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_NE(sizes.last(), QStringLiteral("0 KB"));
    EXPECT_TRUE(sizes.last().endsWith(u" KB")) << sizes.last().toStdString();
}

// A photo tile is a button called by its contact's name and described by
// the address; an empty one says so in the active language. In the
// address book window a tile also tells whether it is selected; in the
// picker, which selects nothing, it does not.
TEST_F(MainWindowAccessibilityTest, PhotoTilesSpeakTheirContacts) {
    openIn(QStringLiteral("Spanish.ini"), programWindow("FAddressBook"));
    auto* book = static_cast<TFAddressBook*>(window);
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(book->Thumbnail[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Name 1"));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("Direcci\u00F3n de correo: c1@example.org"));
    EXPECT_TRUE(first->state().checkable);
    EXPECT_FALSE(first->state().checked);
    book->ThumbnailClick(1);
    EXPECT_TRUE(first->state().checked);

    book->xpbtNextClick();
    EXPECT_EQ(accessibleText(book->Thumbnail[1], QAccessible::Name), QStringLiteral("Name 12"));
    EXPECT_EQ(accessibleText(book->Thumbnail[2], QAccessible::Name), QStringLiteral("Lugar vac\u00EDo"));
    EXPECT_EQ(accessibleText(book->Thumbnail[2], QAccessible::Description),
              QStringLiteral("No hay ning\u00FAn contacto en este lugar"));
    EXPECT_EQ(accessibleText(book->xpbtNext, QAccessible::Name), QStringLiteral("P\u00E1gina siguiente"));
    close();

    openIn(QStringLiteral("Spanish.ini"), programWindow("FSendMail"));
    auto* picker = static_cast<TFSendMail*>(window);
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(picker->Thumbnail[0]);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("Name 1"));
    EXPECT_FALSE(tile->state().checkable);
    // Pressing it as a screen reader does picks the contact.
    ASSERT_NE(tile->actionInterface(), nullptr);
    tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(main->AFQuickMail1->ToEmail, QStringList{"c1@example.org"});
}

// The main window has a close and a minimise box and keeps its size; every
// dialog has a close box only.
class WindowHintsTest : public WindowFixture, public ::testing::TestWithParam<ProgramWindow> {
protected:
    void TearDown() override { close(); }
};

TEST_P(WindowHintsTest, TitleBarOffersOnlyTheWindowsBoxes) {
    openIn(QStringLiteral("English.ini"), GetParam());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    // The toolkit adds no box of its own to the ones named.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    if (window == main.get()) {
        EXPECT_EQ(window->windowType(), Qt::Window);
        EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
    } else {
        EXPECT_EQ(window->windowType(), Qt::Dialog);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowHintsTest, ::testing::ValuesIn(programWindows()), windowTestName);

} // namespace
