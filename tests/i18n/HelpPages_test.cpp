// The help pages that the program's commands open: present in the laid-out
// program folder, well-formed, titled, and linking only to pages that exist.
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Every page a menu item, a context help or a dialog's Help button opens.
constexpr const char* kPages[] = {
    "pp-feat.htm", "pp-faq.htm",      "pp-lic.htm",     "pp-about.htm", "pp-play.htm", "pp-save.htm", "pp-spk.htm",
    "pp-mic.htm",  "pp-setcodec.htm", "pp-setmail.htm", "pp-foto.htm",  "pp-add.htm",  "pp-mod.htm",  "pp-sendmail.htm",
};

QString helpFolder() { return runtimeDir() + QStringLiteral("/help/"); }

QString readPage(const QString& name, bool* validUtf8) {
    QFile file(helpFolder() + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    *validUtf8 = !decoder.hasError();
    return text;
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

class HelpPageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HelpPageTest, IsAWellFormedTitledPage) {
    bool utf8 = false;
    const QString html = readPage(QString::fromUtf8(GetParam()), &utf8);
    ASSERT_FALSE(html.isEmpty()) << "missing from the program folder";
    EXPECT_TRUE(utf8);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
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
    bool utf8 = false;
    const QString html = readPage(QString::fromUtf8(GetParam()), &utf8);
    static const QRegularExpression link(QStringLiteral(R"re((?:href|src)="([^"]*)")re"));
    int links = 0;
    for (auto it = link.globalMatch(html); it.hasNext(); ++links) {
        const QString target = it.next().captured(1);
        EXPECT_FALSE(target.contains(u':')) << "the pages are local: " << target.toStdString();
        EXPECT_TRUE(QFile::exists(helpFolder() + target.section(u'#', 0, 0))) << target.toStdString();
    }
    EXPECT_GT(links, 1) << "every page links to the others";
}

INSTANTIATE_TEST_SUITE_P(Shipped, HelpPageTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromUtf8(info.param).section(u'.', 0, 0).remove(u'-').toStdString();
                         });

TEST(HelpPages, ContentsPageReachesEveryOtherPage) {
    bool utf8 = false;
    QSet<QString> reached = {QStringLiteral("pp-feat.htm")};
    QStringList queue = {QStringLiteral("pp-feat.htm")};
    static const QRegularExpression link(QStringLiteral(R"re(href="([^"#]*\.htm)[^"]*")re"));
    while (!queue.isEmpty()) {
        const QString html = readPage(queue.takeFirst(), &utf8);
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

TEST(HelpPages, FaultFinderSpotsBrokenNesting) {
    EXPECT_EQ(nestingFault(QStringLiteral("<p><b>x</b></p><br>")), QString());
    EXPECT_NE(nestingFault(QStringLiteral("<p><b>x</p></b>")), QString());
    EXPECT_NE(nestingFault(QStringLiteral("<ul><li>x</li>")), QString());
}

} // namespace
