// The help pages that the program's commands open, in every language of the
// language files: present in the laid-out program folder, well-formed,
// titled, written in their language, linking only to pages that exist, and
// saying what the English page says (the same links, Opus among the codecs).
#include "i18n/QtTexts.h"
#include "i18n/USearchLanguage.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Every page a menu item, a context help or a dialog's Help button opens.
constexpr const char* kPages[] = {
    "pp-feat.htm", "pp-faq.htm",      "pp-lic.htm",     "pp-about.htm", "pp-play.htm", "pp-save.htm", "pp-spk.htm",
    "pp-mic.htm",  "pp-setcodec.htm", "pp-setmail.htm", "pp-foto.htm",  "pp-add.htm",  "pp-mod.htm",  "pp-sendmail.htm",
};

// The language files the program ships, read from the source tree so that a
// language added there is checked without a change here.
std::vector<std::string> shippedLanguages() {
    std::vector<std::string> files;
    const QStringList names =
        QDir(sourceDir() + QStringLiteral("/data/Languages")).entryList({QStringLiteral("*.ini")}, QDir::Files);
    for (const QString& name : names)
        files.push_back(name.toStdString());
    return files;
}

// English pages are the files of help/ itself, another language's those of
// help/ + the language file's name without ".ini".
QString helpFolder(const std::string& languageFile) {
    const QString base = QFileInfo(QString::fromStdString(languageFile)).completeBaseName();
    const QString folder = runtimeDir() + QStringLiteral("/help/");
    return base == u"English" ? folder : folder + base + u'/';
}

QString readPage(const QString& path, bool* validUtf8) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    *validUtf8 = !decoder.hasError();
    return text;
}

QString readPage(const QString& path) {
    bool utf8 = false;
    return readPage(path, &utf8);
}

// Checks that every non-void element is closed in the right order; returns
// the first fault, or an empty text.
QString nestingFault(const QString& html) {
    static const QSet<QString> voidElements = {QStringLiteral("meta"), QStringLiteral("link"), QStringLiteral("br"),
                                               QStringLiteral("img"),  QStringLiteral("hr"),   QStringLiteral("input")};
    static const QRegularExpression tag(QStringLiteral(R"(<(/?)([A-Za-z][A-Za-z0-9]*)[^>]*>)"));
    QStringList open;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2).toLower();
        if (voidElements.contains(name))
            continue;
        if (m.captured(1).isEmpty()) {
            open.append(name);
        } else if (open.isEmpty() || open.last() != name) {
            return QStringLiteral("unexpected </%1> at offset %2").arg(name).arg(m.capturedStart());
        } else {
            open.removeLast();
        }
    }
    return open.isEmpty() ? QString() : QStringLiteral("<%1> never closed").arg(open.last());
}

// The targets of a page's links and embedded files, in order.
QStringList linkTargets(const QString& html) {
    static const QRegularExpression link(QStringLiteral(R"re((?:href|src)="([^"]*)")re"));
    QStringList targets;
    for (auto it = link.globalMatch(html); it.hasNext();)
        targets.append(it.next().captured(1));
    return targets;
}

// Links between pages, without the style sheet (which translated pages
// reach one folder up).
QStringList pageLinks(const QString& html) {
    QStringList links = linkTargets(html);
    links.removeIf([](const QString& target) { return target.endsWith(u".css"); });
    return links;
}

using LanguagePage = std::tuple<std::string, const char*>;

class HelpPageTest : public ::testing::TestWithParam<LanguagePage> {
protected:
    std::string language() const { return std::get<0>(GetParam()); }
    QString page() const { return QString::fromUtf8(std::get<1>(GetParam())); }
    QString path() const { return helpFolder(language()) + page(); }
};

TEST_P(HelpPageTest, IsAWellFormedTitledPageInItsLanguage) {
    bool utf8 = false;
    const QString html = readPage(path(), &utf8);
    ASSERT_FALSE(html.isEmpty()) << "missing from the program folder: " << path().toStdString();
    EXPECT_TRUE(utf8);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // A browser and a screen reader read the page in the language it names.
    const QString locale = LocaleForLanguageFile(QString::fromStdString(language()));
    const QString lang = locale.isEmpty() ? QString() : locale.section(u'_', 0, 0);
    EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"%1\">").arg(lang))) << lang.toStdString();
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    const auto m = title.match(html);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_TRUE(m.captured(1).contains(QStringLiteral("Parlora")));
    EXPECT_EQ(nestingFault(html), QString());
    // Text outside tags must not hold a bare "<" or a stray ">" of a broken tag.
    QString text = html;
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    EXPECT_FALSE(text.contains(u'<')) << "unescaped <";
    EXPECT_FALSE(text.contains(u'>')) << "unescaped >";
}

TEST_P(HelpPageTest, LinksOnlyToFilesThatExist) {
    const QStringList targets = linkTargets(readPage(path()));
    for (const QString& target : targets) {
        EXPECT_FALSE(target.contains(u':')) << "the pages are local: " << target.toStdString();
        EXPECT_TRUE(QFileInfo(helpFolder(language()) + target.section(u'#', 0, 0)).isFile()) << target.toStdString();
    }
    EXPECT_GT(targets.size(), 1) << "every page links to the others";
}

// A translation says what the English page says: it links to the same pages
// in the same order, so no section went missing.
TEST_P(HelpPageTest, LinksWhereTheEnglishPageLinks) {
    const QString english = readPage(helpFolder("English.ini") + page());
    ASSERT_FALSE(english.isEmpty());
    EXPECT_EQ(pageLinks(readPage(path())), pageLinks(english));
}

std::vector<LanguagePage> everyLanguagePage() {
    std::vector<LanguagePage> cases;
    for (const std::string& language : shippedLanguages())
        for (const char* page : kPages)
            cases.emplace_back(language, page);
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<LanguagePage>& info) {
    const QString language = QString::fromStdString(std::get<0>(info.param)).section(u'.', 0, 0).remove(u'-');
    const QString page = QString::fromUtf8(std::get<1>(info.param)).section(u'.', 0, 0).remove(u'-');
    return (language + u'_' + page).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shipped, HelpPageTest, ::testing::ValuesIn(everyLanguagePage()), caseName);

class HelpLanguageTest : public ::testing::TestWithParam<std::string> {};

TEST_P(HelpLanguageTest, ContentsPageReachesEveryOtherPage) {
    const QString folder = helpFolder(GetParam());
    QSet<QString> reached = {QStringLiteral("pp-feat.htm")};
    QStringList queue = {QStringLiteral("pp-feat.htm")};
    static const QRegularExpression link(QStringLiteral(R"re(href="([^"#]*\.htm)[^"]*")re"));
    while (!queue.isEmpty()) {
        const QString html = readPage(folder + queue.takeFirst());
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (!reached.contains(target)) {
                reached.insert(target);
                queue.append(target);
            }
        }
    }
    for (const char* page : kPages)
        EXPECT_TRUE(reached.contains(QString::fromUtf8(page))) << page;
}

// About and the codec page name every codec the program compresses with.
TEST_P(HelpLanguageTest, AboutAndCodecPagesNameEveryCodec) {
    for (const char* page : {"pp-about.htm", "pp-setcodec.htm"}) {
        const QString html = readPage(helpFolder(GetParam()) + QString::fromUtf8(page));
        for (const char* codec : {"TrueSpeech", "GSM 6.10", "MP3", "Opus"})
            EXPECT_TRUE(html.contains(QString::fromUtf8(codec))) << page << ": " << codec;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, HelpLanguageTest, ::testing::ValuesIn(shippedLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return QString::fromStdString(info.param).section(u'.', 0, 0).remove(u'-').toStdString();
                         });

// The first cells of the contents page's key table (<table id="keys">): the
// keys, in the page's spelling.
QStringList keyCells(const QString& html) {
    static const QRegularExpression table(QStringLiteral(R"(<table id="keys">(.*?)</table>)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral(R"(<tr><td>([^<]*)</td>)"));
    QStringList cells;
    for (auto it = row.globalMatch(table.match(html).captured(1)); it.hasNext();)
        cells.append(it.next().captured(1));
    return cells;
}

// Every language's contents page lists the keys of the English one, spelt
// as the menus and the buttons' hints spell them in that language (Qt's
// catalog: Strg+R under German), so that what the page says is what the
// window shows. One case for all languages: each is a table lookup.
TEST(HelpPages, EveryLanguageListsTheEnglishKeysAsTheWindowSpellsThem) {
    const QStringList englishCells = keyCells(readPage(helpFolder("English.ini") + QStringLiteral("pp-feat.htm")));
    ASSERT_GE(englishCells.size(), 6) << "the English page has no key table";
    const auto backToEnglish = qScopeGuard([] { QtTexts::Follow(QStringLiteral("English.ini")); });
    for (const std::string& language : shippedLanguages()) {
        SCOPED_TRACE(language);
        const QString file = QString::fromStdString(language);
        QtTexts::Follow(file);
        if (LocaleForLanguageFile(file) != u"en") {
            ASSERT_FALSE(QtTexts::CatalogLocale().isEmpty()) << "Qt's catalog is not installed";
        }
        const QStringList cells = keyCells(readPage(helpFolder(language) + QStringLiteral("pp-feat.htm")));
        ASSERT_EQ(cells.size(), englishCells.size());
        for (qsizetype i = 0; i < cells.size(); ++i)
            for (const QString& key : englishCells[i].split(QStringLiteral(" or ")))
                EXPECT_TRUE(cells[i].contains(QKeySequence(key).toString(QKeySequence::NativeText)))
                    << cells[i].toStdString() << " lacks " << key.toStdString();
    }
}

TEST(HelpPages, FaultFinderSpotsBrokenNesting) {
    EXPECT_EQ(nestingFault(QStringLiteral("<p><b>x</b></p><br>")), QString());
    EXPECT_NE(nestingFault(QStringLiteral("<p><b>x</p></b>")), QString());
    EXPECT_NE(nestingFault(QStringLiteral("<ul><li>x</li>")), QString());
}

} // namespace
