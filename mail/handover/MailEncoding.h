#pragma once
// Encoding the values of a message for a mail client's parser, so that a
// value can change only the text of its own field.

#include "MailClient.h"

#include <QString>
#include <QStringList>

namespace MailHandover {

// One recipient line as a single mailbox: a line that a client would read
// as several recipients, as a group or as a URL (',', ';' or ':' outside
// quotes, unbalanced quotes) becomes one quoted string; line breaks become
// blanks.
QString safeRecipient(const QString& line);
// "Display Name <address>" for a picked contact, the name quoted where
// RFC 5322 needs it (a comma, a quote, brackets...), so that the name stays
// one display name: it can never add a recipient or a header line. The
// bare address when there is no other name, and safeRecipient's single
// quoted string when the address itself is not a plain address.
QString mailbox(const QString& name, const QString& address);
// The name and address of a mailbox line ("Name <address>", quotes
// undone); a line without angle brackets is an address alone.
struct Mailbox {
    QString name;
    QString address;
};
Mailbox splitMailbox(const QString& line);
// safeRecipient of every line that is not blank.
QStringList safeRecipients(const QStringList& lines);
// A subject is one header line: line breaks become blanks.
QString oneLine(QString text);
// Percent-encodes everything but letters, digits, "-._~" and the extra
// characters given.
QString encodeComponent(const QString& text, const QString& keep = {});
// file:// address of a local path, every special character encoded.
QString fileUrl(const QString& path);
// mailto: address with recipients, subject and body (and attach= fields
// when asked for).
QString mailtoUrl(const MailMessage& message, bool withAttachments);

} // namespace MailHandover
