#pragma once
// Language files and the message lookup through which every run-time text
// passes. A language file is an INI file in the program's "Languages"
// folder: one section per window (captions, hints, lines and items of its
// components) and a "Misc" section of run-time texts by key.

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QObject;
class QWidget;

// The in-memory copy of one language file: section -> key -> value, names
// folded to lower case (they compare without regard to case).
struct LanguageFile {
    QHash<QString, QHash<QString, QString>> sections;

    // The value of a key, or defaultValue when the section or key is missing.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
};

// The active language file's name ("PRL"/"UserLanguage"), such as "English.ini".
extern QString ActiveLanguage;
// The loaded copy of the active language file, or nothing.
extern std::optional<LanguageFile> LanguageTexts;

// Program folder + "Languages/" + name, read when it exists; nothing otherwise.
std::optional<LanguageFile> LoadLanguage(const QString& name);

// Applies a loaded copy to each window of the list (captions, hints, lines, items).
void TranslateWindows(const QList<QWidget*>& windows, const LanguageFile& texts);

// Sets property "Caption" or "Hint" of a component when the text is not empty.
void SetStringProperty(QObject* component, const QString& propertyName, const QString& text);

// The text to show for a run-time message: the default text when no
// language is loaded, else the "Misc" entry of the key ("*|*" = line break).
QString LookupMessage(const QString& defaultText, const QString& key);

// What every window does when shown: LanguageTexts becomes
// LoadLanguage(ActiveLanguage), and the window is translated when a file was loaded.
void ApplyActiveLanguage(QWidget* window);
