/*
 * Maps between numeric language identifiers, desktop locale names and language file names through
 * two fixed tables joined by identifier. A stored or locale-derived identifier chooses a file, and
 * English.ini is the fallback. A file name leads back to a locale name for Qt's catalogs.
 * InstallerLanguage takes the machine-wide stored value first, then the desktop's messages locale.
 */
#include "i18n/USearchLanguage.h"

#include "i18n/IniLang.h"
#include "platform/DesktopLanguage.h"
#include "platform/SettingsRegistry.h"

#include <QStringList>

namespace {

const QString kEnglish = QStringLiteral("English.ini");

struct IdentifierFile {
    int identifier;
    const char* file;
};

// Both Portuguese identifiers (Brazil, Portugal) share one file.
constexpr IdentifierFile kIdentifierFiles[] = {
    {1027, "Catalan.ini"},    {1029, "Czech.ini"},         {1031, "German.ini"},     {1033, "English.ini"},
    {1034, "Spanish.ini"},    {1036, "French-France.ini"}, {1038, "Hungarian.ini"},  {1040, "Italian.ini"},
    {1043, "Dutch.ini"},      {1045, "Polish.ini"},        {1046, "Portuguese.ini"}, {1049, "Russian.ini"},
    {1051, "Slovak.ini"},     {1053, "Swedish.ini"},       {1055, "Turkish.ini"},    {1058, "Ukrainian.ini"},
    {2070, "Portuguese.ini"},
};

// Desktop language codes with the identifier of the same language; a
// territory narrows a code where the identifiers differ ("pt_BR").
struct LocaleIdentifier {
    const char* language;
    const char* territory; // nullptr: any
    int identifier;
};

constexpr LocaleIdentifier kLocaleIdentifiers[] = {
    {"ca", nullptr, 1027}, {"cs", nullptr, 1029}, {"de", nullptr, 1031}, {"en", nullptr, 1033}, {"es", nullptr, 1034},
    {"fr", nullptr, 1036}, {"hu", nullptr, 1038}, {"it", nullptr, 1040}, {"nl", nullptr, 1043}, {"pl", nullptr, 1045},
    {"pt", "BR", 1046},    {"pt", nullptr, 2070}, {"ru", nullptr, 1049}, {"sk", nullptr, 1051}, {"sv", nullptr, 1053},
    {"tr", nullptr, 1055}, {"uk", nullptr, 1058},
};

} // namespace

// An identifier outside the table, such as 3082, gives English.ini, so the result is never empty.
QString LanguageFileForIdentifier(int identifier) {
    for (const IdentifierFile& entry : kIdentifierFiles)
        if (entry.identifier == identifier)
            return QString::fromUtf8(entry.file);
    return kEnglish;
}

// Text that is not a base-10 integer ("", "abc", "1031x") gives English.ini; "1031" gives
// German.ini.
QString LanguageFileForStoredIdentifier(const QString& text) {
    bool ok = false;
    const int identifier = text.toInt(&ok, 10);
    return ok ? LanguageFileForIdentifier(identifier) : kEnglish;
}

std::optional<int> LanguageIdentifierForLocale(const QString& locale) {
    if (!DesktopLanguage::isUsable(locale))
        return std::nullopt;
    // language[_territory][.codeset][@modifier]
    const QString name = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    const QString language = name.section(u'_', 0, 0).toLower();
    const QString territory = name.section(u'_', 1, 1).toUpper();
    // Row order decides: the pt/BR row comes before the pt row without a territory, so pt_BR gives
    // 1046 while pt_PT or plain pt gives 2070.
    for (const LocaleIdentifier& entry : kLocaleIdentifiers) {
        if (language != QLatin1String(entry.language))
            continue;
        if (!entry.territory || territory == QLatin1String(entry.territory))
            return entry.identifier;
    }
    return std::nullopt;
}

// The first matching rows win: "portuguese.ini" meets 1046 first and returns "pt_BR", never "pt".
// "English.ini" gives "en". A file outside the table gives an empty string.
QString LocaleForLanguageFile(const QString& file) {
    for (const IdentifierFile& entry : kIdentifierFiles) {
        if (file.compare(QLatin1String(entry.file), Qt::CaseInsensitive) != 0)
            continue;
        for (const LocaleIdentifier& locale : kLocaleIdentifiers)
            if (locale.identifier == entry.identifier)
                return QLatin1String(locale.language) +
                       (locale.territory ? QStringLiteral("_") + QLatin1String(locale.territory) : QString());
    }
    return {};
}

QString InstallerLanguage() {
    // Any stored value ends the search: one that is not a number gives English.ini without
    // consulting the desktop locale.
    const SettingsRegistry machine(SettingsRegistry::machineWidePath());
    if (const std::optional<QString> stored =
            machine.readString(QStringLiteral("SOFTWARE\\Parlora"), QStringLiteral("Lang")))
        return LanguageFileForStoredIdentifier(*stored);
    if (const std::optional<int> identifier = LanguageIdentifierForLocale(DesktopLanguage::messagesLocale()))
        return LanguageFileForIdentifier(*identifier);
    return kEnglish;
}

// With no language loaded, the four defaults are shown. With one loaded, a missing key yields an
// empty line in the notice.
QString TranslatorNotice() {
    return QStringList{LookupMessage(QStringLiteral("Espa\u00f1ol"), QStringLiteral("Lang")),
                       LookupMessage(QStringLiteral("Traducido por:"), QStringLiteral("Tit")),
                       LookupMessage(QStringLiteral("FMain"), QStringLiteral("Name")),
                       LookupMessage(QStringLiteral(PARLORA_SUPPORT_MAIL), QStringLiteral("Mail"))}
        .join(u'\n');
}
