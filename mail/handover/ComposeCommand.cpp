#include "ComposeCommand.h"

#include "SandboxedClient.h"

#include <QFileInfo>

#include <memory>
#include <vector>

namespace MailHandover {

// Each family's command, defined in its own file in clients/.
std::unique_ptr<ComposeCommand> makeThunderbirdCommand();
std::unique_ptr<ComposeCommand> makeEvolutionCommand();
std::unique_ptr<ComposeCommand> makeKMailCommand();
std::unique_ptr<ComposeCommand> makeClawsMailCommand();
std::unique_ptr<ComposeCommand> makeMailtoCommand();

namespace {

const std::vector<std::unique_ptr<ComposeCommand>>& knownFamilies() {
    static const std::vector<std::unique_ptr<ComposeCommand>> commands = [] {
        std::vector<std::unique_ptr<ComposeCommand>> list;
        list.push_back(makeThunderbirdCommand());
        list.push_back(makeEvolutionCommand());
        list.push_back(makeKMailCommand());
        list.push_back(makeClawsMailCommand());
        return list;
    }();
    return commands;
}

QString programName(const QString& argument) { return QFileInfo(argument).fileName().toLower(); }

// Index of the client program among the Exec arguments: the first one,
// the first after "env" and its VAR=value assignments, or the app id of
// "flatpak run".
qsizetype clientIndex(const QStringList& execArguments) {
    if (const auto run = flatpakRunOf(execArguments))
        return run->appIdIndex;
    if (execArguments.isEmpty() || programName(execArguments.first()) != QLatin1String("env"))
        return 0;
    for (qsizetype i = 1; i < execArguments.size(); ++i) {
        if (!execArguments[i].contains(u'=') && !execArguments[i].startsWith(u'-'))
            return i;
    }
    return 0;
}

// The name a client family is known by: the program's file name; inside a
// Flatpak, the command it runs, else the last part of its app id
// ("org.mozilla.Thunderbird").
QString clientName(const QStringList& execArguments) {
    if (const auto run = flatpakRunOf(execArguments))
        return run->command.isEmpty() ? run->appId.section(u'.', -1).toLower() : programName(run->command);
    return programName(execArguments[clientIndex(execArguments)]);
}

const ComposeCommand* knownCommandFor(const QStringList& execArguments) {
    if (execArguments.isEmpty())
        return nullptr;
    const QString name = clientName(execArguments);
    for (const auto& command : knownFamilies()) {
        if (command->runs(name))
            return command.get();
    }
    return nullptr;
}

} // namespace

const ComposeCommand& composeCommandFor(const QStringList& execArguments) {
    static const std::unique_ptr<ComposeCommand> mailto = makeMailtoCommand();
    const ComposeCommand* known = knownCommandFor(execArguments);
    return known ? *known : *mailto;
}

QString identify(const QStringList& execArguments) {
    const ComposeCommand* known = knownCommandFor(execArguments);
    return known ? known->family() : QString();
}

std::optional<LaunchPlan> planLaunch(const QStringList& execArguments, const MailMessage& message) {
    if (execArguments.isEmpty() || execArguments.first().isEmpty())
        return std::nullopt;
    return composeCommandFor(execArguments).plan(execArguments, message);
}

LaunchPlan keepProgramAndEnvPrefix(const QStringList& execArguments, const QStringList& composeArguments) {
    LaunchPlan plan;
    plan.program = execArguments.first();
    plan.arguments = execArguments.mid(1, clientIndex(execArguments)) + composeArguments;
    return plan;
}

} // namespace MailHandover
