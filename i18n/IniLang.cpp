#include "IniLang.h"

#include "i18n/QtTexts.h"
#include "i18n/SettingsFile.h"
#include "i18n/WindowFit.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

QString ActiveLanguage;
std::optional<LanguageFile> LanguageTexts;

namespace {

const QString kMiscSection = QStringLiteral("misc");
const QString kLineBreakMark = QStringLiteral("*|*");
const QString kCrLf = QStringLiteral("\r\n");
// Read in place of a missing memo line key, so that an empty value can
// still empty a line.
const QString kMissingLine = QStringLiteral("fsdef");

// The final component of a stored name, which may use '/' or '\'.
QString finalComponent(const QString& name) {
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(slash + 1);
}

QString lineKey(const QString& prefix, const QString& kind, int index) {
    return prefix + u'.' + kind + u'[' + QString::number(index) + u']';
}

// Another window parented to this one (a dialog) is translated on its own
// and is not part of this window's components. Menus are popup windows in
// Qt but belong to the window that owns them.
bool isSeparateWindow(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

// The window's named components, depth-first in creation order. They are
// held by guarded pointers: translating one component may delete objects
// collected after it (setting a memo's text replaces its document's frames),
// and those are then skipped instead of read after they are gone.
void collectComponents(const QObject* parent, QList<QPointer<QObject>>& components) {
    for (QObject* child : parent->children()) {
        if (isSeparateWindow(child))
            continue;
        if (!child->objectName().isEmpty())
            components.append(child);
        collectComponents(child, components);
    }
}

// Splits the plain text of a memo into its lines: an empty memo has none,
// and a final line break does not start another line.
QStringList memoLines(const QString& text) {
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

QString memoText(const QStringList& lines, bool endsWithBreak) {
    QString text = lines.join(u'\n');
    if (endsWithBreak)
        text.append(u'\n');
    return text;
}

// Replaces the lines that the file names, leaving the others as they are.
// Returns the new text, or nothing when no line was named.
std::optional<QString> translatedMemo(const QString& text, const LanguageFile& texts, const QString& section,
                                      const QString& prefix) {
    QStringList lines = memoLines(text);
    bool changed = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString value = texts.value(section, lineKey(prefix, QStringLiteral("lines"), i), kMissingLine);
        if (value != kMissingLine) {
            lines[i] = value;
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return memoText(lines, text.endsWith(u'\n'));
}

void translateLines(QObject* component, const LanguageFile& texts, const QString& section, const QString& prefix) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(component)) {
        if (auto text = translatedMemo(plain->toPlainText(), texts, section, prefix))
            plain->setPlainText(*text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(component)) {
        if (auto text = translatedMemo(rich->toPlainText(), texts, section, prefix))
            rich->setPlainText(*text);
    }
}

// The radio buttons that are the items of a radio group, in order; empty
// when the component is no radio group.
QList<QAbstractButton*> radioGroupItems(QObject* component) {
    if (auto* group = qobject_cast<QButtonGroup*>(component))
        return group->buttons();
    QList<QAbstractButton*> items;
    if (auto* box = qobject_cast<QGroupBox*>(component)) {
        for (QObject* child : box->children())
            if (auto* radio = qobject_cast<QRadioButton*>(child))
                items.append(radio);
    }
    return items;
}

void translateItems(QObject* component, const LanguageFile& texts, const QString& section, const QString& prefix) {
    const QList<QAbstractButton*> radios = radioGroupItems(component);
    for (int i = 0; i < radios.size(); ++i) {
        const QString value = texts.value(section, lineKey(prefix, QStringLiteral("items"), i));
        if (!value.isEmpty())
            radios[i]->setText(value);
    }
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
        for (int i = 0; i < combo->count(); ++i) {
            const QString value = texts.value(section, lineKey(prefix, QStringLiteral("items"), i));
            if (!value.isEmpty())
                combo->setItemText(i, value);
        }
    }
}

void translateComponent(QObject* component, const LanguageFile& texts, const QString& section) {
    const QString prefix = section + u'.' + component->objectName();
    SetStringProperty(component, QStringLiteral("Caption"), texts.value(section, prefix + QStringLiteral(".Caption")));
    SetStringProperty(component, QStringLiteral("Hint"), texts.value(section, prefix + QStringLiteral(".Hint")));
    SetStringProperty(component, QStringLiteral("AccessibleName"),
                      texts.value(section, prefix + QStringLiteral(".AccessibleName")));
    SetStringProperty(component, QStringLiteral("AccessibleDescription"),
                      texts.value(section, prefix + QStringLiteral(".AccessibleDescription")));
    translateLines(component, texts, section, prefix);
    translateItems(component, texts, section, prefix);
}

// A language file's values are plain text: a translator's tags are shown
// as typed, never taken as markup. Labels meant for markup say so with
// Qt::RichText and keep it.
void showAsPlainText(QLabel* label) {
    if (label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
}

void setPlainText(QLabel* label, const QString& text) {
    showAsPlainText(label);
    label->setText(text);
}

// Every label of the window, named or not: the program fills some of them
// later with texts of the language file (the status line's messages).
void showLabelsAsPlainText(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->window() == window)
            showAsPlainText(label);
}

void translateWindow(QWidget* window, const LanguageFile& texts) {
    showLabelsAsPlainText(window);
    const QString section = window->objectName();
    const QString caption = texts.value(section, section + QStringLiteral(".Caption"));
    if (!caption.isEmpty())
        window->setWindowTitle(caption);
    QList<QPointer<QObject>> components;
    collectComponents(window, components);
    for (const QPointer<QObject>& component : components)
        if (component)
            translateComponent(component, texts, section);
}

void setCaption(QObject* component, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(component))
        action->setText(text);
    else if (auto* menu = qobject_cast<QMenu*>(component))
        menu->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(component))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(component))
        setPlainText(label, text);
    else if (auto* box = qobject_cast<QGroupBox*>(component))
        box->setTitle(text);
    else if (auto* widget = qobject_cast<QWidget*>(component); widget && widget->isWindow())
        widget->setWindowTitle(text);
}

void setHint(QObject* component, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(component))
        action->setToolTip(text);
    else if (auto* widget = qobject_cast<QWidget*>(component))
        widget->setToolTip(text);
}

// The rule for "*|*": the pieces are joined by CR LF, except that empty
// pieces at the start collapse into nothing, so any number of marks at the
// very start give a single leading line break.
QString withLineBreaks(const QString& value) {
    if (!value.contains(kLineBreakMark))
        return value;
    const QStringList pieces = value.split(kLineBreakMark);
    QString result;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        if (result.isEmpty())
            result = pieces[i];
        else
            result += kCrLf + pieces[i];
    }
    result += kCrLf + pieces.last();
    return result;
}

} // namespace

std::optional<LanguageFile> LoadLanguage(const QString& name) {
    const QString fileName = finalComponent(name);
    if (fileName.isEmpty() || fileName == u"." || fileName == u".." || ProgramFolder::path().isEmpty())
        return std::nullopt;
    const QString path = ProgramFolder::resolve(QStringLiteral("Languages/") + fileName);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    LanguageFile texts = LanguageFile::parse(file.readAll());
    // Texts the user set this run that the file could not take (the mail
    // texts of a read-only file) count as written.
    for (const IniFile::Entry& entry : SettingsFile::kept(path))
        texts.sections[entry.section.toLower()][entry.key.toLower()] = entry.value;
    return texts;
}

void TranslateWindows(const QList<QWidget*>& windows, const LanguageFile& texts) {
    for (QWidget* window : windows)
        if (window)
            translateWindow(window, texts);
}

void SetStringProperty(QObject* component, const QString& propertyName, const QString& text) {
    if (!component || text.isEmpty())
        return;
    if (propertyName.compare(u"Caption", Qt::CaseInsensitive) == 0)
        setCaption(component, text);
    else if (propertyName.compare(u"Hint", Qt::CaseInsensitive) == 0)
        setHint(component, text);
    else if (auto* widget = qobject_cast<QWidget*>(component);
             widget && propertyName.compare(u"AccessibleName", Qt::CaseInsensitive) == 0)
        widget->setAccessibleName(text);
    else if (auto* widget = qobject_cast<QWidget*>(component);
             widget && propertyName.compare(u"AccessibleDescription", Qt::CaseInsensitive) == 0)
        widget->setAccessibleDescription(text);
}

QString LookupMessage(const QString& defaultText, const QString& key) {
    if (!LanguageTexts)
        return defaultText;
    return withLineBreaks(LanguageTexts->value(kMiscSection, key));
}

void ApplyActiveLanguage(QWidget* window) {
    LanguageTexts = LoadLanguage(ActiveLanguage);
    QtTexts::Follow(ActiveLanguage);
    if (LanguageTexts)
        TranslateWindows({window}, *LanguageTexts);
    FitFixedSizeWindow(window);
}
