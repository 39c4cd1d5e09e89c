#pragma once
// Language files and the message lookup through which every run-time text
// passes. A language file is an INI file in the program's "Languages"
// folder: one section per window (captions, hints, lines and items of its
// components) and a "Misc" section of run-time texts by key.
//
// File format (read the same on every platform):
//  - the file is read as UTF-8; a line that is not valid UTF-8 is taken as
//    Windows-1252, so files written by older editors keep their accents;
//    a UTF-8 byte order mark at the start is skipped;
//  - every line is stripped of leading and trailing blanks, control
//    characters and byte-order marks; empty lines and lines starting with
//    ";" are ignored;
//  - "[name]" opens a section; other lines before the first section count
//    for nothing; "key = value" defines a key (split at the first "=", both
//    parts stripped); a line without "=" defines nothing;
//  - section and key names compare without regard to case; a section that
//    occurs again replaces the earlier one, a key that occurs again in a
//    section replaces its earlier value;
//  - values are kept as they stand (quotes included); in "Misc" values the
//    three characters "*|*" stand for a line break (see LookupMessage).
//
// How window keys reach Qt objects. A window is addressed by its
// objectName W (such as "FMain"), its components by their objectName C,
// searched among the window's descendants depth-first in creation order.
// The search does not enter other windows parented to this one (dialogs),
// since those are translated on their own; menus are entered.
//   W.Caption            QWidget::windowTitle of the window
//   W.C.Caption          QAction::text (menu items), QMenu::title (menus,
//                        such as "File1"), QAbstractButton::text (buttons,
//                        check boxes, radio buttons), QLabel::text,
//                        QGroupBox::title, QWidget::windowTitle when C is a
//                        window of its own
//   W.C.Hint             QWidget::toolTip, QAction::toolTip; screen readers
//                        read it as the component's description
//   W.C.AccessibleName   QWidget::accessibleName: what a screen reader calls
//                        a component without a caption (a button with only
//                        an icon, a level bar); components with a caption
//                        are called by their caption
//   W.C.AccessibleDescription
//                        QWidget::accessibleDescription: what a screen
//                        reader says a component does, for components
//                        without a hint (a component with a hint is
//                        described by its hint)
//   W.C.lines[i]         line i of a QPlainTextEdit or QTextEdit (lines are
//                        the plain text split at line breaks)
//   W.C.items[i]         item i of a QComboBox; the text of the i-th radio
//                        button of a radio group, which is a QGroupBox whose
//                        direct children include radio buttons (in child
//                        order) or a QButtonGroup (in the order buttons were
//                        added)
// A component whose kind has no such text ignores the key.

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QByteArray;
class QObject;
class QWidget;

// The in-memory copy of one language file: section -> key -> value, names
// folded to lower case (they compare without regard to case).
struct LanguageFile {
    QHash<QString, QHash<QString, QString>> sections;

    // The value of a key, or defaultValue when the section or key is missing.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;

    // Reads the whole content of a language file by the format rules above.
    // Never fails: malformed lines are skipped.
    static LanguageFile parse(const QByteArray& content);
};

// The active language file's name ("PRL"/"UserLanguage"), such as "English.ini".
extern QString ActiveLanguage;
// The loaded copy of the active language file, or nothing.
extern std::optional<LanguageFile> LanguageTexts;

// Program folder + "Languages/" + name (found without regard to case), read
// when such a file exists; nothing otherwise. Only the final component of
// the name is used, so a stored name cannot point outside the folder.
std::optional<LanguageFile> LoadLanguage(const QString& name);

// Applies a loaded copy to each window of the list (captions, hints, lines,
// items); null entries are skipped. Only existing texts are replaced.
void TranslateWindows(const QList<QWidget*>& windows, const LanguageFile& texts);

// Sets property "Caption", "Hint", "AccessibleName" or "AccessibleDescription" of a
// component when the text is not empty and the component has that text (see
// the mapping above).
void SetStringProperty(QObject* component, const QString& propertyName, const QString& text);

// The text to show for a run-time message: the default text when no
// language is loaded, else the "Misc" entry of the key (empty when the key
// is missing), with each "*|*" turned into a CR LF line break.
QString LookupMessage(const QString& defaultText, const QString& key);

// What every window does when shown: LanguageTexts becomes
// LoadLanguage(ActiveLanguage), Qt's own texts follow its language
// (QtTexts), and the window is translated when a file was
// loaded; a fixed-size window then grows if its texts need more room.
void ApplyActiveLanguage(QWidget* window);
