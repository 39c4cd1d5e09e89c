// Language file reading, window translation and the message lookup.
#include "i18n/IniLang.h"

#include "support/TestFolder.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// Every test starts and ends without a loaded language.
class LanguageTest : public ::testing::Test {
protected:
    // SetUp and TearDown both clear the process-wide LanguageTexts and ActiveLanguage, so a
    // language loaded by one test can never leak into the lookups or window texts of the next,
    // whatever order the tests run in.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // After this LanguageTexts holds nothing and ActiveLanguage is empty, which is the state
    // LookupMessage treats as "no language loaded".
    static void reset() {
        LanguageTexts.reset();
        ActiveLanguage.clear();
    }
    // Installs parsed text directly as the loaded language, without any file on disk, so lookup
    // tests control the content byte for byte.
    static void loadText(const QByteArray& content) { LanguageTexts = LanguageFile::parse(content); }
};

// ---------------------------------------------------------------- reading

struct ReadCase {
    // Description of the case; PrintTo shows it as the parameter, and it is appended to the
    // failing expectation.
    const char* what;
    // Raw bytes handed to LanguageFile::parse, so encodings, line ends and byte-order marks can be
    // written exactly as a file would hold them.
    QByteArray content;
    // Section and key are written as UTF-8 and converted with fromUtf8 before the lookup.
    const char* section;
    const char* key;
    const char* expected; // nullptr: the key must be missing
};

// gtest calls this overload when it reports a failing parameter, so the report shows the case's
// description instead of the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

// Parsing needs no global state, so this fixture does not derive from LanguageTest.
class ReadingTest : public ::testing::TestWithParam<ReadCase> {};

// Parses one file, reads one key and compares it with the expected text, or with the sentinel when
// the key must be absent.
TEST_P(ReadingTest, ReadsTheValueTheFormatGives) {
    const ReadCase& c = GetParam();
    const LanguageFile file = LanguageFile::parse(c.content);
    // A sentinel that no case produces lets a missing key be told apart from an empty one:
    // "[Misc]\nA=\n" must give "" and not "<missing>".
    const QString missing = QStringLiteral("<missing>");
    // value takes the section, the key and the text returned when either is not in the file.
    const QString value = file.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key), missing);
    if (c.expected)
        EXPECT_EQ(value, QString::fromUtf8(c.expected)) << c.what;
    else
        EXPECT_EQ(value, missing) << c.what;
}

// Each case pins one format rule. For example "[Misc]\nA = b = c\n" is split at the first '=', so
// A gives "b = c"; "[Misc]\nA=1\n[Other]\n[misc]\nB=2\n" shows that a repeated section, matched
// without case, replaces the earlier one, so A is missing while B is "2". The naming lambda uses
// the index because the descriptions hold blanks and symbols gtest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(
    FormatRules, ReadingTest,
    ::testing::Values(
        ReadCase{"blanks around key and value are stripped", "[Misc]\n   Ready   =   < Ready >   \n", "Misc", "Ready",
                 "< Ready >"},
        ReadCase{"tabs and control characters are stripped", "[Misc]\n\tReady\t=\t<R>\x01\r\n", "Misc", "Ready", "<R>"},
        ReadCase{"blanks inside a value stay", "[Misc]\nNoName=Please write a  valid name\n", "Misc", "NoName",
                 "Please write a  valid name"},
        ReadCase{"section name is stripped", "[  Misc  ]\nA=1\n", "Misc", "A", "1"},
        ReadCase{"indented section line", "   [Misc]   \nA=1\n", "Misc", "A", "1"},
        ReadCase{"section and key without regard to case", "[MISC]\nREADY=x\n", "misc", "ready", "x"},
        ReadCase{"comment lines define nothing", "[Misc]\n;A=1\n", "Misc", ";A", nullptr},
        ReadCase{"indented comment", "[Misc]\n   ; A=1\n", "Misc", "; A", nullptr},
        ReadCase{"semicolon inside a value is kept", "[Misc]\nA=x ; y\n", "Misc", "A", "x ; y"},
        ReadCase{"line without = defines nothing", "[Misc]\nJustText\n", "Misc", "JustText", nullptr},
        ReadCase{"split at the first =", "[Misc]\nA = b = c\n", "Misc", "A", "b = c"},
        ReadCase{"empty value is a value", "[Misc]\nA=\n", "Misc", "A", ""},
        ReadCase{"quotes are kept", "[Misc]\nA=\"quoted\"\n", "Misc", "A", "\"quoted\""},
        ReadCase{"lines before the first section are ignored", "A=1\n[Misc]\nB=2\n", "Misc", "A", nullptr},
        ReadCase{"last key wins", "[Misc]\nA=1\nB=x\na=2\n", "Misc", "A", "2"},
        ReadCase{"repeated section replaces the earlier one", "[Misc]\nA=1\n[Other]\n[misc]\nB=2\n", "Misc", "A",
                 nullptr},
        ReadCase{"repeated section keeps its own keys", "[Misc]\nA=1\n[Other]\n[misc]\nB=2\n", "Misc", "B", "2"},
        ReadCase{"keys stay in their section", "[One]\nA=1\n[Two]\nB=2\n", "Two", "A", nullptr},
        ReadCase{"[x]=y is an entry, not a section", "[Misc]\n[x]=y\n", "Misc", "[x]", "y"},
        ReadCase{"CR LF line ends", "[Misc]\r\nA=1\r\nB=2\r\n", "Misc", "B", "2"},
        ReadCase{"CR alone ends a line", "[Misc]\rA=1\rB=2", "Misc", "A", "1"},
        ReadCase{"last line without line end", "[Misc]\nA=1", "Misc", "A", "1"},
        ReadCase{"UTF-8 byte order mark is skipped", "\xEF\xBB\xBF[Misc]\nA=1\n", "Misc", "A", "1"},
        ReadCase{"a mark inside the file (two files joined) is stripped like a blank",
                 "[Misc]\n \xEF\xBB\xBF"
                 "A=1\xEF\xBB\xBF\n",
                 "Misc", "A", "1"},
        ReadCase{"UTF-8 text", "[Misc]\nLang=Espa\xC3\xB1ol\n", "Misc", "Lang", "Espa\xC3\xB1ol"},
        ReadCase{"Windows-1252 line", "[Misc]\nLang=Espa\xF1ol \x80\n", "Misc", "Lang", "Espa\xC3\xB1ol \xE2\x82\xAC"},
        ReadCase{"the *|* mark is kept in the file copy", "[Misc]\nA=a*|*b\n", "Misc", "A", "a*|*b"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::to_string(info.index); });

// Parsing never reports failure: empty or broken input simply yields no sections, which lookups
// then see as missing keys.
TEST(LanguageFileReading, EmptyAndBrokenContentGivesNoSections) {
    EXPECT_TRUE(LanguageFile::parse(QByteArray()).sections.isEmpty());
    // Nothing here is stored: "no sections" and "= =" come before any section header, and ";[x]"
    // is a comment line, not a header.
    EXPECT_TRUE(LanguageFile::parse(QByteArray("no sections\n= =\n;[x]\n")).sections.isEmpty());
    // NUL, bytes that are no UTF-8 and control characters in one line.
    const char raw[] = "[S]\n\x00\xff=\x01v\n";
    // The explicit length keeps the embedded NUL, which a plain C-string constructor would stop
    // at; sizeof counts the terminator, hence the minus one.
    const LanguageFile file = LanguageFile::parse(QByteArray(raw, sizeof raw - 1));
    // The expectation shows what the broken line becomes: NUL and the control character are
    // stripped, the 0xFF byte is read as the single character U+00FF, and "v" remains as the
    // value.
    EXPECT_EQ(file.value(QStringLiteral("S"), QString(QChar(0xFF))), QStringLiteral("v"));
}

// A language file saved as "Unicode" by an editor on Windows: UTF-16 in
// either byte order, told by its byte-order mark.
TEST(LanguageFileReading, Utf16FilesAreReadByTheirByteOrderMark) {
    // The text holds non-ASCII characters and CR LF line ends, so reading with the wrong byte
    // order would show up as mismatched values.
    const QString text = QString::fromUtf8(
        "[FMain]\r\nLabel1.Caption=Espa\u00f1ol \u20ac\r\n[Misc]\r\nReady=\u0413\u043e\u0442\u043e\u0432\u043e\r\n");
    for (const QStringEncoder::Encoding encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        // WriteBom puts the byte-order mark first; it is the only hint parse gets about which byte
        // order was used.
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QByteArray bytes = encoder(text);
        const LanguageFile file = LanguageFile::parse(bytes);
        // The first two bytes are the mark, printed in hex so a failure names the byte order that
        // failed.
        SCOPED_TRACE(bytes.left(2).toHex().toStdString());
        EXPECT_EQ(file.value(QStringLiteral("FMain"), QStringLiteral("Label1.Caption")),
                  QString::fromUtf8("Espa\u00f1ol \u20ac"));
        EXPECT_EQ(file.value(QStringLiteral("Misc"), QStringLiteral("Ready")),
                  QString::fromUtf8("\u0413\u043e\u0442\u043e\u0432\u043e"));
    }
}

// ---------------------------------------------------------------- lookup

TEST_F(LanguageTest, WithoutLanguageTheDefaultTextIsReturned) {
    // Without a language the default is returned as given, and its "*|*" is not turned into a line
    // break; only texts read from a file get that treatment.
    EXPECT_EQ(LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec")), QStringLiteral("Sec."));
    EXPECT_EQ(LookupMessage(QStringLiteral("a*|*b"), QStringLiteral("Sec")), QStringLiteral("a*|*b"));
}

// Once any language is loaded, a key missing from [Misc] yields an empty string rather than the
// default, so callers cannot count on the default as a fallback.
TEST_F(LanguageTest, WithLanguageAMissingKeyGivesTheEmptyText) {
    loadText("[Misc]\nKB=KB\n");
    EXPECT_EQ(LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec")), QString());
    // Lookup reads only the Misc section: Sec exists, but under FMain, so it still counts as
    // missing.
    loadText("[FMain]\nSec=Seg.\n"); // in another section it does not count
    EXPECT_EQ(LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec")), QString());
}

// The outer blanks of key and value go while the inner ones of "< Listo >" stay, and the key
// matches whatever its case.
TEST_F(LanguageTest, LookupStripsBlanksAndIgnoresKeyCase) {
    loadText("[Misc]\n  Ready =   < Listo >   \n");
    EXPECT_EQ(LookupMessage(QStringLiteral("< Ready >"), QStringLiteral("Ready")), QStringLiteral("< Listo >"));
    EXPECT_EQ(LookupMessage(QStringLiteral("< Ready >"), QStringLiteral("READY")), QStringLiteral("< Listo >"));
}

// One value written after "Msg=" and the text LookupMessage must return for it.
struct BreakCase {
    const char* value;
    const char* expected;
};

// Names a failing parameter by its raw value.
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.value; }

// Derives from LanguageTest so the loaded text is cleared between parameter runs.
class LineBreakTest : public LanguageTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreakTest, MarksBecomeCrLf) {
    // Builds a one-key Misc section around the value; the key exists, so the "default" text is
    // never what comes back.
    loadText(QByteArray("[Misc]\nMsg=") + GetParam().value + "\n");
    EXPECT_EQ(LookupMessage(QStringLiteral("default"), QStringLiteral("Msg")), QString::fromUtf8(GetParam().expected))
        << GetParam().value;
}

// Each "*|*" becomes CR LF and empty pieces between texts are kept ("one*|**|*three" gives two
// breaks), but leading empty pieces are special: "*|*one" and "*|**|**|*one" both give one leading
// break, "*|*" alone gives one, yet "*|*one*|*two" gives none. "a*|b*|*c" shows that only the full
// three-character mark counts.
INSTANTIATE_TEST_SUITE_P(StarBarStar, LineBreakTest,
                         ::testing::Values(BreakCase{"no mark", "no mark"},
                                           BreakCase{"one*|*two*|*three", "one\r\ntwo\r\nthree"},
                                           BreakCase{"one*|*", "one\r\n"}, BreakCase{"*|*one", "\r\none"},
                                           BreakCase{"*|**|**|*one", "\r\none"},
                                           BreakCase{"one*|**|*three", "one\r\n\r\nthree"}, BreakCase{"*|*", "\r\n"},
                                           // leading empty pieces collapse even before later pieces
                                           BreakCase{"*|*one*|*two", "one\r\ntwo"},
                                           BreakCase{"a*|b*|*c", "a*|b\r\nc"}));

// ---------------------------------------------------------------- loading

TEST_F(LanguageTest, LoadLanguageFindsTheFileWithoutRegardToCase) {
    // The file is written under a lower-case "languages" folder while other tests use "Languages",
    // and each of the three spellings of its name must find it, so the tests expect folder and
    // file matching to ignore case.
    TestFolder folder(false);
    ASSERT_TRUE(folder.write(QStringLiteral("languages/Spanish.ini"), "[Misc]\nSec=Seg.\n"));
    for (const char* name : {"Spanish.ini", "spanish.INI", "SPANISH.ini"}) {
        const auto texts = LoadLanguage(QString::fromUtf8(name));
        ASSERT_TRUE(texts) << name;
        EXPECT_EQ(texts->value(QStringLiteral("Misc"), QStringLiteral("Sec")), QStringLiteral("Seg.")) << name;
    }
}

// Every name below must yield no texts at all, not an empty language.
TEST_F(LanguageTest, LoadLanguageGivesNothingForMissingNames) {
    TestFolder folder(false);
    ASSERT_TRUE(folder.write(QStringLiteral("Languages/English.ini"), "[Misc]\nSec=Sec.\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("Config.ini"), "[Misc]\nSec=outside\n"));
    // Creates a folder Sub inside Languages, so the name "Sub" matches an entry that is a
    // directory, not a file.
    ASSERT_TRUE(folder.write(QStringLiteral("Languages/Sub/Italian.ini/keep"), "x"));
    // An empty name and "?" match no file.
    EXPECT_FALSE(LoadLanguage(QString()));
    EXPECT_FALSE(LoadLanguage(QStringLiteral("?")));
    EXPECT_FALSE(LoadLanguage(QStringLiteral("French.ini")));
    EXPECT_FALSE(LoadLanguage(QStringLiteral("Sub"))) << "a folder is no language file";
    // Only the final component counts: these never leave the Languages folder.
    EXPECT_FALSE(LoadLanguage(QStringLiteral("../Config.ini")));
    // The backslash form is rejected as well, so the expectation holds for either separator style.
    EXPECT_FALSE(LoadLanguage(QStringLiteral("..\\Config.ini")));
    EXPECT_FALSE(LoadLanguage(QStringLiteral("..")));
    // Only "English.ini" is taken from the path, and that name exists in Languages, so its value
    // comes from there.
    const auto picked = LoadLanguage(QStringLiteral("/somewhere/else/English.ini"));
    ASSERT_TRUE(picked) << "a file picked elsewhere is looked for by name in Languages";
    EXPECT_EQ(picked->value(QStringLiteral("Misc"), QStringLiteral("Sec")), QStringLiteral("Sec."));
}

// LanguageTexts is filled from disk when ApplyActiveLanguage runs, not at each lookup, so a change
// to the file shows only after the next apply.
TEST_F(LanguageTest, LoadingReadsTheFileAsItIsAtThatMoment) {
    TestFolder folder(false);
    ASSERT_TRUE(folder.write(QStringLiteral("Languages/English.ini"), "[Misc]\nSec=first\n"));
    // ApplyActiveLanguage loads whatever name this global holds.
    ActiveLanguage = QStringLiteral("English.ini");
    QWidget window;
    window.setObjectName(QStringLiteral("FMain"));
    ApplyActiveLanguage(&window);
    ASSERT_TRUE(folder.write(QStringLiteral("Languages/English.ini"), "[Misc]\nSec=second\n"));
    // Still "first": the file was rewritten, but nothing reread it between the two applies.
    EXPECT_EQ(LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec")), QStringLiteral("first"));
    ApplyActiveLanguage(&window);
    EXPECT_EQ(LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec")), QStringLiteral("second"));
}

// A name whose file is gone must leave no language loaded, not the one loaded before.
TEST_F(LanguageTest, ShowingWithAMissingFileDropsTheEarlierLanguage) {
    TestFolder folder(false);
    ASSERT_TRUE(
        folder.write(QStringLiteral("Languages/Spanish.ini"), "[Misc]\nSec=Seg.\n[FMain]\nFMain.Caption=Hola\n"));
    QWidget window;
    window.setObjectName(QStringLiteral("FMain"));
    window.setWindowTitle(QStringLiteral("Parlora  v 1"));
    ActiveLanguage = QStringLiteral("Spanish.ini");
    ApplyActiveLanguage(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Hola"));
    // No file of this name exists in Languages.
    ActiveLanguage = QStringLiteral("Gone.ini");
    window.setWindowTitle(QStringLiteral("Parlora  v 1"));
    ApplyActiveLanguage(&window);
    // The failed load clears LanguageTexts instead of keeping the Spanish texts.
    EXPECT_FALSE(LanguageTexts);
    // The title reset before the second apply survives, because with no language nothing is
    // translated, and lookups return their defaults again.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Parlora  v 1"));
    EXPECT_EQ(LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec")), QStringLiteral("Sec."));
}

// ---------------------------------------------------------------- translation

// A small window with one component of every kind the files address.
struct TestWindow {
    // The window owns every object below through Qt parenting, so this one pointer frees them all;
    // the raw pointers stay valid while the TestWindow lives unless a test deletes an object
    // itself.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Each member's object name equals its member name, and keys reach it as
    // "FTest.<name>.<property>".
    QLabel* lbCodec = nullptr;
    QPushButton* xpbRec = nullptr;
    QCheckBox* NoticeCheck = nullptr;
    QLineEdit* edName = nullptr;
    QGroupBox* rgCodec = nullptr;
    // The radio buttons have no object name; they are reached only as items[i] of rgCodec, in the
    // order they were created and laid out.
    QList<QRadioButton*> radios;
    QComboBox* cbList = nullptr;
    QPlainTextEdit* mmNotes = nullptr;
    QTextEdit* mmRich = nullptr;
    QMenu* File1 = nullptr;
    QAction* Salir1 = nullptr;
    // A context menu that is never shown; its action Help2 is still translated as a descendant of
    // the window.
    QMenu* PopupMenu1 = nullptr;
    QAction* Help2 = nullptr;
    // Not a widget: its items are its buttons in the order addButton received them.
    QButtonGroup* bgPick = nullptr;
    QPushButton* pickA = nullptr;
    QPushButton* pickB = nullptr;
    // A dialog parented to the window, with its own name FOther, holding a button with the same
    // object name as the window's xpbRec.
    QDialog* dialog = nullptr;
    QPushButton* dialogRec = nullptr;

    // Builds the whole tree per test; every object hangs under window directly or through the
    // layout, the menu bar, a menu or the dialog.
    TestWindow() {
        window->setObjectName(QStringLiteral("FTest"));
        window->setWindowTitle(QStringLiteral("Built-in title"));
        auto* layout = new QVBoxLayout(window.get());
        // setMenuBar keeps the bar out of the layout's item list, but the bar is still a child of
        // window, so the walk reaches File1 and Salir1.
        auto* bar = new QMenuBar(window.get());
        layout->setMenuBar(bar);
        File1 = named(bar->addMenu(QStringLiteral("File")), "File1");
        Salir1 = named(File1->addAction(QStringLiteral("Exit")), "Salir1");
        lbCodec = add(layout, new QLabel(QStringLiteral("Codec")), "lbCodec");
        xpbRec = add(layout, new QPushButton(QStringLiteral("Rec")), "xpbRec");
        xpbRec->setToolTip(QStringLiteral("Rec file"));
        NoticeCheck = add(layout, new QCheckBox(QStringLiteral("Notice")), "NoticeCheck");
        edName = add(layout, new QLineEdit(QStringLiteral("typed")), "edName");
        rgCodec = add(layout, new QGroupBox(QStringLiteral("Codecs")), "rgCodec");
        auto* groupLayout = new QVBoxLayout(rgCodec);
        for (const char* text : {"one", "two", "three"}) {
            radios.append(new QRadioButton(QString::fromUtf8(text)));
            groupLayout->addWidget(radios.last());
        }
        cbList = add(layout, new QComboBox, "cbList");
        cbList->addItems({QStringLiteral("first"), QStringLiteral("second")});
        mmNotes = add(layout, new QPlainTextEdit(QStringLiteral("line 0\nline 1\nline 2")), "mmNotes");
        mmRich = add(layout, new QTextEdit, "mmRich");
        mmRich->setPlainText(QStringLiteral("rich 0\nrich 1\n"));
        PopupMenu1 = named(new QMenu(window.get()), "PopupMenu1");
        Help2 = named(PopupMenu1->addAction(QStringLiteral("Help")), "Help2");
        pickA = add(layout, new QPushButton(QStringLiteral("A")), "pickA");
        pickB = add(layout, new QPushButton(QStringLiteral("B")), "pickB");
        bgPick = named(new QButtonGroup(window.get()), "bgPick");
        bgPick->addButton(pickB); // order of adding, not of creation
        bgPick->addButton(pickA);
        // Its object name FOther is also the section it takes when translated on its own.
        dialog = named(new QDialog(window.get()), "FOther");
        dialog->setWindowTitle(QStringLiteral("Other"));
        // Sharing the name xpbRec with the window's button lets tests see which of the two a key
        // reaches.
        dialogRec = named(new QPushButton(QStringLiteral("Rec"), dialog), "xpbRec");
    }

    // Sets the object name and hands the object back, so creating and naming fit in one
    // expression.
    template <typename T>
    static T* named(T* object, const char* name) {
        object->setObjectName(QString::fromUtf8(name));
        return object;
    }
    // Adding to the layout first gives the widget the window as parent; then it is named.
    template <typename T>
    T* add(QVBoxLayout* layout, T* widget, const char* name) {
        layout->addWidget(widget);
        return named(widget, name);
    }
    // Translates only this window with a freshly parsed file; no global language is involved, so
    // tests using it need no LanguageTest fixture.
    void translate(const QByteArray& content) { TranslateWindows({window.get()}, LanguageFile::parse(content)); }
};

// Caption maps to the window title, label, button and checkbox text, group box and menu titles and
// action text; Hint maps to the tooltip on widgets and actions alike.
TEST(TranslateWindows, SetsCaptionsAndHintsOfEveryKind) {
    TestWindow w;
    w.translate("[FTest]\n"
                "FTest.Caption=Ventana\n"
                "FTest.lbCodec.Caption=Codificador\n"
                "FTest.lbCodec.Hint=Pista del codificador\n"
                "FTest.xpbRec.Caption=Grabar\n"
                "FTest.xpbRec.Hint=Grabar archivo\n"
                "FTest.NoticeCheck.Caption=Aviso\n"
                "FTest.rgCodec.Caption=Codificadores\n"
                "FTest.File1.Caption=Archivo\n"
                "FTest.Salir1.Caption=Salir\n"
                "FTest.Salir1.Hint=Cierra el programa\n"
                "FTest.Help2.Caption=Ayuda\n");
    EXPECT_EQ(w.window->windowTitle(), QStringLiteral("Ventana"));
    EXPECT_EQ(w.lbCodec->text(), QStringLiteral("Codificador"));
    EXPECT_EQ(w.lbCodec->toolTip(), QStringLiteral("Pista del codificador"));
    EXPECT_EQ(w.xpbRec->text(), QStringLiteral("Grabar"));
    EXPECT_EQ(w.xpbRec->toolTip(), QStringLiteral("Grabar archivo"));
    EXPECT_EQ(w.NoticeCheck->text(), QStringLiteral("Aviso"));
    EXPECT_EQ(w.rgCodec->title(), QStringLiteral("Codificadores"));
    EXPECT_EQ(w.File1->title(), QStringLiteral("Archivo"));
    EXPECT_EQ(w.Salir1->text(), QStringLiteral("Salir"));
    EXPECT_EQ(w.Salir1->toolTip(), QStringLiteral("Cierra el programa"));
    EXPECT_EQ(w.Help2->text(), QStringLiteral("Ayuda"));
}

// Empty and blank-only values count as no translation: "FTest.File1.Caption=   " is stripped to
// nothing, and every built-in text stays.
TEST(TranslateWindows, EmptyOrMissingKeysLeaveTextsUnchanged) {
    TestWindow w;
    w.translate("[FTest]\n"
                "FTest.Caption=\n"
                "FTest.xpbRec.Caption=\n"
                "FTest.xpbRec.Hint=\n"
                "FTest.File1.Caption=   \n");
    EXPECT_EQ(w.window->windowTitle(), QStringLiteral("Built-in title"));
    EXPECT_EQ(w.xpbRec->text(), QStringLiteral("Rec"));
    EXPECT_EQ(w.xpbRec->toolTip(), QStringLiteral("Rec file"));
    EXPECT_EQ(w.File1->title(), QStringLiteral("File"));
    EXPECT_EQ(w.lbCodec->text(), QStringLiteral("Codec"));
}

// Section, window name, component name and property name all match without regard to case.
TEST(TranslateWindows, KeysAreFoundWhateverTheirCase) {
    TestWindow w;
    w.translate("[FTEST]\nFTEST.XPBREC.CAPTION=GRABAR\nftest.xpbrec.hint=grabar archivo\n");
    EXPECT_EQ(w.xpbRec->text(), QStringLiteral("GRABAR"));
    EXPECT_EQ(w.xpbRec->toolTip(), QStringLiteral("grabar archivo"));
}

TEST(TranslateWindows, OnlyTheWindowsOwnSectionCounts) {
    TestWindow w;
    // The right full key in the wrong section changes nothing: the window reads only the section
    // named after its own object name.
    w.translate(
        "[Misc]\nFTest.xpbRec.Caption=wrong\n[FOther]\nFTest.xpbRec.Caption=wrong too\nFOther.xpbRec.Caption=other\n");
    EXPECT_EQ(w.xpbRec->text(), QStringLiteral("Rec"));
    EXPECT_EQ(w.dialogRec->text(), QStringLiteral("Rec")) << "a dialog is translated only on its own";
}

TEST(TranslateWindows, DialogsParentedToTheWindowKeepTheirTexts) {
    TestWindow w;
    // "FTest.FOther.Caption" names the dialog from the window's section, yet the dialog keeps its
    // title and button text: translating FTest does not enter the child dialog.
    w.translate("[FTest]\nFTest.xpbRec.Caption=Grabar\nFTest.FOther.Caption=Changed\n");
    EXPECT_EQ(w.xpbRec->text(), QStringLiteral("Grabar"));
    EXPECT_EQ(w.dialogRec->text(), QStringLiteral("Rec"));
    EXPECT_EQ(w.dialog->windowTitle(), QStringLiteral("Other"));
    // Translated on its own, the dialog takes its own section.
    TranslateWindows({w.dialog, nullptr},
                     LanguageFile::parse("[FOther]\nFOther.Caption=Otra\nFOther.xpbRec.Caption=Grabar\n"));
    // The list held a null entry as well; it was passed over and the dialog still took its own
    // section.
    EXPECT_EQ(w.dialog->windowTitle(), QStringLiteral("Otra"));
    EXPECT_EQ(w.dialogRec->text(), QStringLiteral("Grabar"));
}

TEST(TranslateWindows, MemoLinesAreReplacedOneByOneEvenByEmptyText) {
    TestWindow w;
    w.translate("[FTest]\n"
                "FTest.mmNotes.lines[0]=linea 0\n"
                "FTest.mmNotes.lines[1]=\n"
                "FTest.mmNotes.lines[3]=never added\n"
                "FTest.mmRich.lines[1]=rica 1\n"
                "FTest.mmRich.lines[2]=never added\n");
    EXPECT_EQ(w.mmNotes->toPlainText(), QStringLiteral("linea 0\n\nline 2"));
    EXPECT_EQ(w.mmRich->toPlainText(), QStringLiteral("rich 0\nrica 1\n"));
}

// Translating one component may delete objects met later in the walk (a
// memo's new text replaces its document's frames); those are skipped, and
// the components after them are still translated.
TEST(TranslateWindows, ComponentsDeletedWhileTranslatingAreSkipped) {
    TestWindow w;
    // QPointer turns null when the label is deleted, which is how the test sees that the deletion
    // happened.
    QPointer<QLabel> doomed =
        w.add(static_cast<QVBoxLayout*>(w.window->layout()), new QLabel(QStringLiteral("doomed")), "lbDoomed");
    // Setting Salir1's caption emits changed, and the handler deletes the label in the middle of
    // the translation pass.
    QObject::connect(w.Salir1, &QAction::changed, [&doomed] { delete doomed.data(); });
    w.translate("[FTest]\n"
                "FTest.Salir1.Caption=Salir\n"
                "FTest.lbDoomed.Caption=never read\n"
                "FTest.mmNotes.lines[0]=linea 0\n"
                "FTest.mmRich.lines[0]=rica 0\n"
                "FTest.pickB.Caption=Be\n");
    // The label is gone, and the memos and pickB, set in the same pass, still took their texts.
    EXPECT_TRUE(doomed.isNull());
    EXPECT_EQ(w.Salir1->text(), QStringLiteral("Salir"));
    EXPECT_EQ(w.mmNotes->toPlainText(), QStringLiteral("linea 0\nline 1\nline 2"));
    EXPECT_EQ(w.mmRich->toPlainText(), QStringLiteral("rica 0\nrich 1\n"));
    EXPECT_EQ(w.pickB->text(), QStringLiteral("Be"));
}

// A memo line whose value is "fsdef" leaves that line as it was.
TEST(TranslateWindows, MemoLineReadingFsdefIsLeftAlone) {
    TestWindow w;
    w.translate("[FTest]\nFTest.mmNotes.lines[2]=fsdef\n");
    EXPECT_EQ(w.mmNotes->toPlainText(), QStringLiteral("line 0\nline 1\nline 2"));
}

TEST(TranslateWindows, EmptyMemoGainsNoLines) {
    TestWindow w;
    w.mmNotes->clear();
    w.translate("[FTest]\nFTest.mmNotes.lines[0]=new\n");
    EXPECT_EQ(w.mmNotes->toPlainText(), QString());
}

TEST(TranslateWindows, ItemsOfListsAndRadioGroupsAreReplacedNeverAdded) {
    TestWindow w;
    w.translate("[FTest]\n"
                "FTest.cbList.items[0]=primero\n"
                "FTest.cbList.items[1]=\n"
                "FTest.cbList.items[2]=never added\n"
                "FTest.rgCodec.items[0]=uno\n"
                "FTest.rgCodec.items[2]=tres\n"
                "FTest.rgCodec.items[3]=never added\n"
                "FTest.bgPick.items[0]=be\n"
                "FTest.bgPick.items[1]=a\n");
    // Still two items: items[2] found nothing to replace and created nothing.
    ASSERT_EQ(w.cbList->count(), 2);
    EXPECT_EQ(w.cbList->itemText(0), QStringLiteral("primero"));
    // An empty item value keeps the old item text, unlike an empty memo line.
    EXPECT_EQ(w.cbList->itemText(1), QStringLiteral("second"));
    EXPECT_EQ(w.radios[0]->text(), QStringLiteral("uno"));
    EXPECT_EQ(w.radios[1]->text(), QStringLiteral("two"));
    EXPECT_EQ(w.radios[2]->text(), QStringLiteral("tres"));
    // rgCodec still holds exactly three radio buttons; items[3] created none.
    EXPECT_EQ(w.rgCodec->findChildren<QRadioButton*>().size(), 3);
    // bgPick's items follow addButton order: pickB was added first, so items[0] reaches it though
    // pickA was created first.
    EXPECT_EQ(w.pickB->text(), QStringLiteral("be"));
    EXPECT_EQ(w.pickA->text(), QStringLiteral("a"));
}

// A line edit has no caption, so Caption is ignored and the typed text stays, while Hint and the
// two accessibility properties apply; lines[0] on a label does nothing.
TEST(TranslateWindows, ComponentsWithoutSuchTextIgnoreTheKey) {
    TestWindow w;
    w.translate(
        "[FTest]\nFTest.edName.Caption=no caption here\nFTest.edName.Hint=but a hint\nFTest.lbCodec.lines[0]=x\n"
        "FTest.edName.AccessibleName=Name field\nFTest.edName.AccessibleDescription=Who the message is for\n");
    EXPECT_EQ(w.edName->text(), QStringLiteral("typed"));
    EXPECT_EQ(w.edName->toolTip(), QStringLiteral("but a hint"));
    EXPECT_EQ(w.edName->accessibleName(), QStringLiteral("Name field"));
    EXPECT_EQ(w.edName->accessibleDescription(), QStringLiteral("Who the message is for"));
    EXPECT_EQ(w.lbCodec->text(), QStringLiteral("Codec"));
}

TEST(TranslateWindows, MiscLineBreakMarksStayInWindowTexts) {
    TestWindow w;
    w.translate("[FTest]\nFTest.xpbRec.Caption=a*|*b\n");
    // The mark is expanded only by LookupMessage; window texts keep it as written.
    EXPECT_EQ(w.xpbRec->text(), QStringLiteral("a*|*b"));
}

// What the label shows, drawn at the given size on white.
QImage Rendering(QLabel* label, const QSize& size) {
    // A fixed size makes both images equal in size and layout, so they can be compared pixel for
    // pixel; the white fill defines the pixels the label leaves undrawn.
    label->setFixedSize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    label->render(&image);
    return image;
}

// What a label shows when it holds the text as plain text: the reference
// the translated labels are drawn against.
QImage PlainRendering(const QString& text, const QSize& size) {
    QLabel plain;
    // Forcing plain text removes any guess about markup, giving the look the translated labels
    // must match.
    plain.setTextFormat(Qt::PlainText);
    plain.setText(text);
    return Rendering(&plain, size);
}

// A translator's value is text: tags in it are shown as typed, never taken
// as markup that makes the label bold, hides words or loads a picture.
// That holds for captions the file names and for messages the program puts
// into a window's labels later.
TEST_F(LanguageTest, LabelTextsFromTheFileShowAsTypedNotAsMarkup) {
    TestWindow w;
    // An unnamed label that receives a looked-up message after translation, as the program does
    // with its own status texts.
    auto* status = new QLabel(w.window.get());
    loadText("[FTest]\nFTest.lbCodec.Caption=<b>GSM</b> 6.10\n"
             "[Misc]\nReady=<font color=red>Listo</font><!-- hidden -->\n");
    // loadText has just filled LanguageTexts, so dereferencing it here is valid.
    TranslateWindows({w.window.get()}, *LanguageTexts);
    // The key exists in [Misc], so the tag-laden value is returned rather than the default.
    status->setText(LookupMessage(QStringLiteral("Ready"), QStringLiteral("Ready")));
    struct Case {
        const char* what;
        QLabel* label;
        const char* shown;
    };
    for (const Case& c : {Case{"caption", w.lbCodec, "<b>GSM</b> 6.10"},
                          Case{"message", status, "<font color=red>Listo</font><!-- hidden -->"}}) {
        // The stored text must equal the typed value exactly, tags and comment included.
        ASSERT_EQ(c.label->text(), QString::fromUtf8(c.shown)) << c.what;
        QLabel reference;
        reference.setTextFormat(Qt::PlainText);
        reference.setText(c.label->text());
        // The room a plain-text label needs for these characters; a label that took the tags as
        // markup would ask for less, since the tags would not be drawn.
        const QSize size = reference.sizeHint();
        EXPECT_EQ(c.label->sizeHint(), size) << c.what << ": room for every character typed";
        // Pixels equal to the plain-text reference mean no bold, no colour and no hidden part.
        EXPECT_EQ(Rendering(c.label, size), PlainRendering(c.label->text(), size)) << c.what;
    }
}

// Known names are Caption, Hint, AccessibleName and AccessibleDescription; an unknown name such as
// Color changes nothing, and an empty value never clears a text already set.
TEST(SetStringProperty, SetsOnlyNonEmptyKnownProperties) {
    QPushButton button(QStringLiteral("Rec"));
    SetStringProperty(&button, QStringLiteral("Caption"), QString());
    EXPECT_EQ(button.text(), QStringLiteral("Rec"));
    SetStringProperty(&button, QStringLiteral("Color"), QStringLiteral("red"));
    EXPECT_EQ(button.text(), QStringLiteral("Rec"));
    EXPECT_TRUE(button.toolTip().isEmpty());
    SetStringProperty(&button, QStringLiteral("Caption"), QStringLiteral("Grabar"));
    SetStringProperty(&button, QStringLiteral("Hint"), QStringLiteral("Pista"));
    EXPECT_EQ(button.text(), QStringLiteral("Grabar"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Pista"));
    SetStringProperty(&button, QStringLiteral("AccessibleName"), QStringLiteral("Grabar el mensaje"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Grabar el mensaje"));
    SetStringProperty(&button, QStringLiteral("AccessibleName"), QString());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Grabar el mensaje"));
    SetStringProperty(&button, QStringLiteral("AccessibleDescription"), QStringLiteral("Empieza a grabar"));
    EXPECT_EQ(button.accessibleDescription(), QStringLiteral("Empieza a grabar"));
    SetStringProperty(&button, QStringLiteral("AccessibleDescription"), QString());
    EXPECT_EQ(button.accessibleDescription(), QStringLiteral("Empieza a grabar"));
    // A null object is accepted and ignored.
    SetStringProperty(nullptr, QStringLiteral("Caption"), QStringLiteral("x")); // no crash
    QObject plain;
    // A plain QObject has no caption, and the call must not add a dynamic "Caption" property to
    // it.
    SetStringProperty(&plain, QStringLiteral("Caption"), QStringLiteral("x"));
    EXPECT_FALSE(plain.property("Caption").isValid());
}

// The codec label shows the configured codec; a language file that names its
// caption puts that text back at every show of the window.
TEST_F(LanguageTest, CodecLabelCaptionIsReappliedAtEveryShow) {
    // The configured codec name the program writes into lbCodec is replaced by the file's caption
    // each time the language is applied.
    TestFolder folder(false);
    ASSERT_TRUE(folder.write(QStringLiteral("Languages/Test.ini"), "[FTest]\nFTest.lbCodec.Caption=GSM 6.10\n"));
    ActiveLanguage = QStringLiteral("Test.ini");
    TestWindow w;
    ApplyActiveLanguage(w.window.get());
    EXPECT_EQ(w.lbCodec->text(), QStringLiteral("GSM 6.10"));
    // The program overwrites the label after translation.
    w.lbCodec->setText(QStringLiteral("MP3 HQ"));
    // The next apply rereads the file and puts the file's caption back over the program's text.
    ApplyActiveLanguage(w.window.get());
    EXPECT_EQ(w.lbCodec->text(), QStringLiteral("GSM 6.10"));
}

// Switching language does not restore built-in texts first: Short.ini has no lbCodec caption, so
// the Spanish one from the earlier apply remains while xpbRec takes the new text.
TEST_F(LanguageTest, AMissingKeyKeepsThePreviousLanguagesText) {
    TestFolder folder(false);
    ASSERT_TRUE(folder.write(QStringLiteral("Languages/Spanish.ini"),
                             "[FTest]\nFTest.xpbRec.Caption=Grabar\nFTest.lbCodec.Caption=Codificador\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("Languages/Short.ini"), "[FTest]\nFTest.xpbRec.Caption=Record\n"));
    TestWindow w;
    ActiveLanguage = QStringLiteral("Spanish.ini");
    ApplyActiveLanguage(w.window.get());
    ActiveLanguage = QStringLiteral("Short.ini");
    ApplyActiveLanguage(w.window.get());
    EXPECT_EQ(w.xpbRec->text(), QStringLiteral("Record"));
    EXPECT_EQ(w.lbCodec->text(), QStringLiteral("Codificador"));
}

} // namespace
