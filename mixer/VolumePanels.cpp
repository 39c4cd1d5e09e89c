/*
 * Picks and starts a sound settings program for the input or the output page. Candidates orders a
 * fixed set of commands for the desktop named in XDG_CURRENT_DESKTOP, Choose takes the first one
 * that isInstalled accepts, and Open starts it detached or shows NoPanelText.
 */
#include "VolumePanels.h"

#include "i18n/IniLang.h"
#include "platform/ProcessRunner.h"
#include "platform/widgets/UserDialogs.h"

namespace {

// pavucontrol's tabs: 3 is "Output Devices", 4 is "Input Devices".
QString pavucontrolTab(VolumePanels::Page page) {
    return page == VolumePanels::Page::Input ? QStringLiteral("4") : QStringLiteral("3");
}

// Each name is compared in full and without case: "ubuntu:GNOME" matches "gnome", but "KDE6" does
// not match "KDE".
bool desktopIs(const QString& currentDesktop, QLatin1StringView name) {
    // A colon-separated list, such as "ubuntu:GNOME".
    const QStringList names = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return std::any_of(names.begin(), names.end(),
                       [name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

namespace VolumePanels {

QList<Command> Candidates(Page page, const QString& currentDesktop) {
    // Only the two pavucontrol versions get a page argument; the others open one page for both.
    // For example, "KDE" gives pavucontrol-qt, pavucontrol, kcmshell6, kcmshell5, systemsettings,
    // gnome-control-center. "LXQt" puts the Qt pavucontrol first but keeps GNOME's panel ahead of
    // KDE's.
    const bool qtDesktop =
        desktopIs(currentDesktop, QLatin1StringView("KDE")) || desktopIs(currentDesktop, QLatin1StringView("LXQt"));
    const QStringList tab = {QStringLiteral("-t"), pavucontrolTab(page)};
    QList<Command> pavucontrol = {{QStringLiteral("pavucontrol"), tab}, {QStringLiteral("pavucontrol-qt"), tab}};
    if (qtDesktop)
        std::swap(pavucontrol[0], pavucontrol[1]);
    const QList<Command> gnome = {{QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}}};
    const QList<Command> kde = {{QStringLiteral("kcmshell6"), {QStringLiteral("kcm_pulseaudio")}},
                                {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_pulseaudio")}},
                                {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}}};
    return pavucontrol + (desktopIs(currentDesktop, QLatin1StringView("KDE")) ? kde + gnome : gnome + kde);
}

std::optional<Command> Choose(Page page, const QString& currentDesktop,
                              const std::function<bool(const QString&)>& isInstalled) {
    for (const Command& command : Candidates(page, currentDesktop))
        if (isInstalled(command.program))
            return command;
    return std::nullopt;
}

QString NoPanelText() {
    return LookupMessage(QStringLiteral("No volume control program was found. Please install \"pavucontrol\" "
                                        "(PulseAudio Volume Control) with your system's software manager."),
                         QStringLiteral("NoVolPanel"));
}

bool Open(Page page, QWidget* parent) {
    const auto command = Choose(page, qEnvironmentVariable("XDG_CURRENT_DESKTOP"), ProcessRunner::onPath);
    // A program that is on the path but fails to start also leads to the message; later candidates
    // are not tried.
    if (command && ProcessRunner::startDetached(command->program, command->arguments))
        return true;
    UserDialogs::current().message(parent, NoPanelText());
    return false;
}

} // namespace VolumePanels
