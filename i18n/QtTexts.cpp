#include "i18n/QtTexts.h"

#include "i18n/IniLang.h"
#include "i18n/USearchLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// The standard button texts as Qt's platform themes ask for them (the
// generic theme without mnemonics, GNOME's with them), and the language
// file keys that translate them.
struct ButtonKey {
    const char* text; // without the mnemonic '&'
    const char* key;
};
constexpr ButtonKey kButtonKeys[] = {
    {"OK", "BtnOK"},
    {"Cancel", "BtnCancel"},
    {"Yes", "BtnYes"},
    {"No", "BtnNo"},
};

bool isThemeContext(const char* context) {
    return qstrcmp(context, "QPlatformTheme") == 0 || qstrcmp(context, "QGnomeTheme") == 0;
}

// Answers the standard button texts from the loaded language file. It is
// installed before Qt's catalog, so that Qt's own texts win wherever the
// catalog has them.
class LanguageFileButtons : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (!LanguageTexts || !context || !sourceText || !isThemeContext(context))
            return {};
        const QString text = QString::fromUtf8(sourceText).remove(u'&');
        for (const ButtonKey& button : kButtonKeys)
            if (text == QLatin1String(button.text))
                return LanguageTexts->value(QStringLiteral("Misc"), QLatin1String(button.key));
        return {};
    }
};

struct Installed {
    QString locale; // of the catalog; empty: Qt's English
    std::unique_ptr<LanguageFileButtons> buttons;
    std::unique_ptr<QTranslator> catalog;
    bool done = false;
};

Installed& installed() {
    static Installed state;
    return state;
}

// Qt's catalog for a locale ("qt_es.qm" and the module catalogs it names),
// or nothing when the system has none.
std::unique_ptr<QTranslator> loadCatalog(const QString& locale) {
    auto catalog = std::make_unique<QTranslator>();
    if (!catalog->load(QLocale(locale), QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return catalog;
}

} // namespace

namespace QtTexts {

QLocale LocaleForDates(const QString& languageFile) {
    const QString name = LocaleForLanguageFile(languageFile);
    if (name.isEmpty())
        return QLocale::system();
    const QLocale language(name);
    const QLocale system = QLocale::system();
    if (system.language() == language.language())
        return system;
    return language;
}

void Follow(const QString& languageFile) {
    QLocale::setDefault(LocaleForDates(languageFile));
    Installed& state = installed();
    if (!state.buttons) {
        state.buttons = std::make_unique<LanguageFileButtons>();
        QCoreApplication::installTranslator(state.buttons.get());
    }
    QString locale = LocaleForLanguageFile(languageFile);
    if (locale == u"en")
        locale.clear();
    if (state.done && locale == state.locale)
        return;
    if (state.catalog)
        QCoreApplication::removeTranslator(state.catalog.get());
    state.catalog = locale.isEmpty() ? nullptr : loadCatalog(locale);
    if (state.catalog)
        QCoreApplication::installTranslator(state.catalog.get());
    state.locale = state.catalog ? locale : QString();
    state.done = true;
}

QString CatalogLocale() { return installed().locale; }

} // namespace QtTexts
