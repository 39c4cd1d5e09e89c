/*
 * Wraps an IniFile so that a value which fails to reach the disk stays in a per-path map in memory
 * for the rest of the run. read looks in that map before the file, and write removes the kept
 * entry once the disk takes the value, or stores it and tells the user on the first failure for
 * that path. kept hands the stored entries to LoadLanguage, which lays them over the freshly
 * parsed language file.
 */
#include "i18n/SettingsFile.h"

#include "i18n/IniLang.h"
#include "platform/widgets/UserDialogs.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QWidget>

namespace {

// Section and key as the file compares them: without regard to case.
QString nameOf(const QString& section, const QString& key) { return section.toLower() + u'\n' + key.toLower(); }

// This run's values that could not be written, by file and name.
QHash<QString, QHash<QString, IniFile::Entry>>& keptValues() {
    // Keyed by path() exactly as given, with no folding of case or separators.
    static QHash<QString, QHash<QString, IniFile::Entry>> values;
    return values;
}

// Each path is told at most once a run, even when different keys fail.
void tellOnce(const QString& path) {
    static QSet<QString> told;
    if (told.contains(path))
        return;
    told.insert(path);
    // The active modal dialog comes first, so the error shows over the dialog the user is working
    // in.
    QWidget* parent =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    UserDialogs::current().error(parent, LookupMessage(QStringLiteral("Your settings cannot be written to this file. "
                                                                      "Parlora keeps them only until it is closed:"),
                                                       QStringLiteral("SettingsNotStored")) +
                                             u'\n' + path);
}

} // namespace

SettingsFile::SettingsFile(const QString& path) : file_(path) {}

QString SettingsFile::read(const QString& section, const QString& key, const QString& defaultValue) const {
    const auto values = keptValues().constFind(path());
    if (values != keptValues().cend()) {
        const auto value = values->constFind(nameOf(section, key));
        if (value != values->cend())
            return value->value;
    }
    return file_.readString(section, key, defaultValue);
}

bool SettingsFile::write(const QString& section, const QString& key, const QString& value) {
    if (file_.writeString(section, key, value)) {
        // What is on disk now holds; a value kept earlier would hide it.
        const auto values = keptValues().find(path());
        if (values != keptValues().end())
            values->remove(nameOf(section, key));
        return true;
    }
    // The name folds case but the entry keeps the section and key as written, so "Misc"/"Mail"
    // after "misc"/"mail" replaces the same entry.
    keptValues()[path()].insert(nameOf(section, key), {section, key, value});
    tellOnce(path());
    return false;
}

QList<IniFile::Entry> SettingsFile::kept(const QString& path) { return keptValues().value(path).values(); }
