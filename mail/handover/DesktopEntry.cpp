/*
 * Finds a mailto: handler's desktop file and turns its Exec line into an argument list.
 * desktopFilePath maps a desktop id to a file under the XDG data folders. readExec takes the Exec
 * value from the [Desktop Entry] group without unescaping it. splitExec first undoes the desktop
 * string escapes and then applies the Exec quoting rules, so it is given the raw value.
 */
#include "DesktopEntry.h"

#include "platform/XdgFolders.h"

#include <QFile>
#include <QFileInfo>

namespace MailHandover {
namespace {

// Desktop entry string escapes: \s \n \t \r \\.
QString unescapeDesktopString(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out.append(u' '); break;
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case '\\': out.append(u'\\'); break;
        // Unknown escapes keep their backslash, so quoting escapes such as \" and \$ reach the
        // splitting pass in splitExec intact.
        default:
            out.append(u'\\');
            out.append(next);
            break;
        }
    }
    return out;
}

} // namespace

bool isPlainDesktopId(const QString& id) {
    // An id that passes names a single file directly inside an applications folder.
    return id.endsWith(QLatin1String(".desktop")) && !id.contains(u'/') && !id.startsWith(u'.') && !id.contains(u'\n');
}

std::optional<QString> desktopFilePath(const QString& desktopId) {
    if (!isPlainDesktopId(desktopId))
        return std::nullopt;
    // "vendor-app.desktop" may also live as "vendor/app.desktop".
    QStringList candidates{desktopId};
    QString nested = desktopId;
    // Dashes are replaced cumulatively from the left: "a-b-c.desktop" also tries "a/b-c.desktop"
    // and then "a/b/c.desktop".
    for (qsizetype dash = nested.indexOf(u'-'); dash >= 0; dash = nested.indexOf(u'-', dash + 1)) {
        nested[dash] = u'/';
        candidates.append(nested);
    }
    // Data folders are tried in order and the first match wins; within a folder the flat id comes
    // before its nested forms.
    for (const QString& dir : XdgFolders::dataDirs()) {
        for (const QString& candidate : candidates) {
            const QString path = dir + QStringLiteral("/applications/") + candidate;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return std::nullopt;
}

std::optional<QString> readMainGroupKey(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Any other group heading ends the main group, and lines before the first heading are
            // ignored.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips lines that start with '='; the first matching key returns, so a later
        // duplicate is never read.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> readExec(const QString& path) { return readMainGroupKey(path, QStringLiteral("Exec")); }

QStringList splitExec(const QString& exec) {
    const QString text = unescapeDesktopString(exec);
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool inArgument = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < text.size() && QStringView(u"\"`$\\").contains(text[i + 1]))
                current.append(text[++i]);
            else if (c == u'"')
                inQuotes = false;
            else
                current.append(c);
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            inQuotes = true;
            inArgument = true;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    // An unclosed quote makes the whole line invalid: the result is empty, not a partial list.
    if (inQuotes)
        return {};
    if (inArgument)
        arguments.append(current);
    return arguments;
}

} // namespace MailHandover
