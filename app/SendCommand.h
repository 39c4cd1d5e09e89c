#pragma once
// The send command: compresses the take (TrueSpeech when no codec is
// stored), renames the result to a time-stamped attachment in the program
// folder and hands a message with it to the user's mail client, whose
// compose window opens for the user to check and send.

#include <QString>
#include <QStringList>

#include <functional>

class CompressionJob;
class TAFQuickMail;
class QWidget;

enum class SendOutcome { NoTake, JobFailed, HandedOver, HandOverFailed };

// The body of a sent message: the body text, three empty lines and, with
// the notice on, the notice lines naming the program and its web site.
QStringList MessageBodyLines(bool notice);

class SendCommand {
public:
    struct Hooks {
        std::function<bool()> hasTake;
        std::function<void(const QString&)> setStatus;
        // The main window is minimised while the mail client has the message.
        std::function<void()> minimise;
        std::function<void()> restore;
        // Shows the recipient picker ("Mail"/"UsePRLAddressBook" = "1"),
        // which adds the picked contact's address to the mail's To list.
        std::function<void()> pickRecipient;
    };

    SendCommand(QWidget* parent, TAFQuickMail& mail, Hooks hooks);

    SendOutcome Enviar(CompressionJob& job);

    // The attachment's full path of the last hand-over.
    const QString& lastAttachment() const { return lastAttachment_; }

private:
    QWidget* parent_;
    TAFQuickMail& mail_;
    Hooks hooks_;
    QString lastAttachment_;
};
