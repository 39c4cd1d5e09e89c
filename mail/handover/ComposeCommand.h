#pragma once
// How each mail client is asked to open its compose window. The mailto:
// handler's Exec line names the client; the command of its family builds
// the arguments that carry the message. A client family is one small class
// in clients/, listed in ComposeCommand.cpp; a client of no known family
// gets a mailto: address through its own Exec line (clients/MailtoCommand).

#include "MailClient.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace MailHandover {

struct LaunchPlan {
    QString program;
    QStringList arguments;
    bool attachmentsIncluded = true;
};

class ComposeCommand {
public:
    virtual ~ComposeCommand() = default;
    // The family's name: "thunderbird", "evolution", ...
    virtual QString family() const = 0;
    // Whether a program of this file name (lower case) is of the family.
    virtual bool runs(const QString& programName) const = 0;
    // The command that opens the client of the Exec arguments with the message.
    virtual LaunchPlan plan(const QStringList& execArguments, const MailMessage& message) const = 0;
};

// The command of the client the Exec arguments start; a client of no known
// family gets the mailto: command.
const ComposeCommand& composeCommandFor(const QStringList& execArguments);
// The family of the client the Exec arguments start; empty when unknown.
QString identify(const QStringList& execArguments);
// The command that opens the client of the Exec arguments with the message.
std::optional<LaunchPlan> planLaunch(const QStringList& execArguments, const MailMessage& message);

// For the commands of known clients: the Exec line's program and its "env"
// prefix (env VAR=value) or its "flatpak run [options] <app id>", followed
// by the client's own arguments; the rest of the Exec line (field codes,
// profile options) is dropped.
LaunchPlan keepProgramAndEnvPrefix(const QStringList& execArguments, const QStringList& composeArguments);

} // namespace MailHandover
