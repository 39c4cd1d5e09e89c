#include "IniLang.h"

QString ActiveLanguage;
std::optional<LanguageFile> LanguageTexts;

QString LanguageFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    const auto s = sections.constFind(section.toLower());
    if (s == sections.cend())
        return defaultValue;
    const auto k = s->constFind(key.toLower());
    return k == s->cend() ? defaultValue : *k;
}

std::optional<LanguageFile> LoadLanguage(const QString&) { return std::nullopt; }

void TranslateWindows(const QList<QWidget*>&, const LanguageFile&) {}

void SetStringProperty(QObject*, const QString&, const QString&) {}

QString LookupMessage(const QString& defaultText, const QString&) { return defaultText; }

void ApplyActiveLanguage(QWidget* window) {
    LanguageTexts = LoadLanguage(ActiveLanguage);
    if (LanguageTexts)
        TranslateWindows({window}, *LanguageTexts);
}
