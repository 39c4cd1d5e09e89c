#pragma once
// The two volume panel commands of the main window ("Microphone control"
// and "Speakers control"): they open the desktop's sound settings on the
// input or the output page. The PulseAudio volume control (pavucontrol, or
// its Qt version) opens on either page; GNOME Settings and KDE's audio
// module have one page for both. The desktop named by XDG_CURRENT_DESKTOP
// decides which comes first.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace VolumePanels {

enum class Page { Input, Output };

struct Command {
    QString program;
    QStringList arguments;
    bool operator==(const Command&) const = default;
};

// Every program that could show the page, best first, for the desktop named.
QList<Command> Candidates(Page page, const QString& currentDesktop);

// The first candidate for which isInstalled holds, or nothing.
std::optional<Command> Choose(Page page, const QString& currentDesktop,
                              const std::function<bool(const QString&)>& isInstalled);

// Starts the panel for the page; without one, tells the user which
// program to install. Returns whether a panel was started.
bool Open(Page page, QWidget* parent);

// What the user is told when no panel program exists.
QString NoPanelText();

} // namespace VolumePanels
