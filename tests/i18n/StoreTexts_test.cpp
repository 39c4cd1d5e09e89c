// What the desktop's menu and software store show before the program runs:
// the desktop entry and the AppStream data speak every language of the
// language files, and name every codec the program compresses with.
#include "i18n/USearchLanguage.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMultiHash>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString readSource(const char* path) {
    QFile file(sourceDir() + u'/' + QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The language codes of the shipped language files other than English, as
// the desktop writes them ("de", "pt"): one code serves every territory of a
// language.
QStringList translatedLanguages() {
    QStringList codes;
    const QStringList files =
        QDir(sourceDir() + QStringLiteral("/data/Languages")).entryList({QStringLiteral("*.ini")}, QDir::Files);
    for (const QString& file : files) {
        const QString code = LocaleForLanguageFile(file).section(u'_', 0, 0);
        if (code != u"en")
            codes.append(code.isEmpty() ? file : code);
    }
    return codes;
}

// The desktop entry's keys with their values ("Comment[de]" -> text).
QHash<QString, QString> desktopEntry() {
    QHash<QString, QString> keys;
    for (const QString& line : readSource("packaging/parlora.desktop.in").split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

TEST(StoreTexts, DesktopEntrySpeaksEveryLanguage) {
    const QHash<QString, QString> entry = desktopEntry();
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_TRUE(entry.value(QStringLiteral("Keywords")).contains(QStringLiteral("opus;")));
    for (const QString& code : translatedLanguages()) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(entry.value(QStringLiteral("Name[%1]").arg(code)), QStringLiteral("Parlora"));
        for (const char* key : {"GenericName", "Comment", "Keywords"}) {
            const QString translated = entry.value(QStringLiteral("%1[%2]").arg(QString::fromUtf8(key), code));
            EXPECT_FALSE(translated.isEmpty()) << key;
            EXPECT_NE(translated, entry.value(QString::fromUtf8(key))) << key << " left in English";
        }
        const QString keywords = entry.value(QStringLiteral("Keywords[%1]").arg(code));
        EXPECT_TRUE(keywords.endsWith(u';'));
        for (const char* codec : {"gsm;", "mp3;", "opus;"})
            EXPECT_TRUE(keywords.contains(QString::fromUtf8(codec))) << codec;
    }
}

// The texts of the AppStream data by element and language ("" for English).
struct AppStreamTexts {
    QMultiHash<QString, QString> byElementAndLanguage; // "li/de" -> text
    QString homepage;
    QStringList images;
};

AppStreamTexts appStream() {
    AppStreamTexts texts;
    QXmlStreamReader xml(readSource("packaging/parlora.metainfo.xml.in"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == u"summary" || name == u"p" || name == u"li" || name == u"caption") {
            const QString language = xml.attributes().value(QStringLiteral("xml:lang")).toString();
            texts.byElementAndLanguage.insert(name + u'/' + language, xml.readElementText());
        } else if (name == u"url" && xml.attributes().value(QStringLiteral("type")) == u"homepage") {
            texts.homepage = xml.readElementText();
        } else if (name == u"image") {
            texts.images.append(xml.readElementText());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

// Every English text has its translation in each language; the release
// notes stay English (AppStream leaves them untranslated).
TEST(StoreTexts, AppStreamDataSpeaksEveryLanguageAndNamesOpus) {
    const AppStreamTexts texts = appStream();
    const QStringList englishItems = texts.byElementAndLanguage.values(QStringLiteral("li/"));
    ASSERT_FALSE(englishItems.isEmpty());
    EXPECT_TRUE(std::any_of(englishItems.begin(), englishItems.end(),
                            [](const QString& item) { return item.contains(QStringLiteral("Opus")); }));
    for (const QString& code : translatedLanguages()) {
        SCOPED_TRACE(code.toStdString());
        for (const char* element : {"summary", "li", "caption"}) {
            const QString name = QString::fromUtf8(element);
            EXPECT_EQ(texts.byElementAndLanguage.count(name + u'/' + code),
                      texts.byElementAndLanguage.count(name + u'/'))
                << element;
        }
        // The description's paragraphs, without the release's English note.
        EXPECT_EQ(texts.byElementAndLanguage.count(QStringLiteral("p/") + code),
                  texts.byElementAndLanguage.count(QStringLiteral("p/")) - 1);
        const QStringList items = texts.byElementAndLanguage.values(QStringLiteral("li/") + code);
        EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                                [](const QString& item) { return item.contains(QStringLiteral("Opus")); }));
    }
}

// The manual pages name every codec too, and the converter's page shows its
// Opus mode in the synopsis, among the options and in an example.
TEST(StoreTexts, ManualPagesNameEveryCodec) {
    const QString program = readSource("packaging/parlora.1");
    const QString description =
        program.section(QStringLiteral(".SH DESCRIPTION"), 1).section(QStringLiteral(".SH"), 0, 0);
    for (const char* codec : {"TrueSpeech", "GSM 6.10", "MP3", "Opus"})
        EXPECT_TRUE(description.contains(QString::fromUtf8(codec))) << "parlora.1: " << codec;
    const QString converter = readSource("packaging/parlora-convert.1");
    for (const char* section : {".SH SYNOPSIS", ".SH OPTIONS", ".SH EXAMPLES"})
        EXPECT_TRUE(converter.section(QString::fromUtf8(section), 1)
                        .section(QStringLiteral(".SH"), 0, 0)
                        .contains(QStringLiteral("\\-\\-opus")))
            << "parlora-convert.1: " << section;
}

TEST(StoreTexts, HomepageAndScreenshotsShareTheirScheme) {
    const AppStreamTexts texts = appStream();
    ASSERT_FALSE(texts.homepage.isEmpty());
    ASSERT_FALSE(texts.images.isEmpty());
    for (const QString& image : texts.images)
        EXPECT_EQ(QUrl(image).scheme(), QUrl(texts.homepage).scheme()) << image.toStdString();
}

} // namespace
