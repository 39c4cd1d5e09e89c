/*
 * Compresses the take through the given CompressionJob and renames the result to a PLO_
 * time-stamped attachment in the program folder. It then hands the attachment, with the body
 * lines, to the shared TAFQuickMail, whose fields are filled, sent with ShowDialog on and cleared.
 * The hooks minimise the main window for the hand-over and restore it afterwards. The status ends
 * at DelXNewF whether the hand-over succeeded or not.
 */
#include "app/SendCommand.h"

#include "app/CompressionJob.h"
#include "app/Config.h"
#include "app/SaveCommand.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mail/USetMail.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/UserDialogs.h"

#include <QDateTime>
#include <QFile>

namespace {

QString lookup(const char* defaultText, const char* key) {
    return LookupMessage(QString::fromUtf8(defaultText), QString::fromUtf8(key));
}

} // namespace

QStringList MessageBodyLines(bool notice) {
    // The stored body text serves as the default for the BodyText lookup and is followed by three
    // empty lines.
    QStringList lines = {LookupMessage(TFSetMail::StoredBodyText(), QStringLiteral("BodyText")), QString(), QString(),
                         QString()};
    if (notice)
        lines << lookup("Voice message made with:", "Notice1") << QStringLiteral("Parlora")
              << QStringLiteral(PARLORA_WEBSITE_HOST) << lookup("It's 100% freeware!", "Notice4");
    return lines;
}

SendCommand::SendCommand(QWidget* parent, TAFQuickMail& mail, Hooks hooks)
    : parent_(parent), mail_(mail), hooks_(std::move(hooks)) {}

SendOutcome SendCommand::Enviar(CompressionJob& job) {
    if (!hooks_.hasTake()) {
        hooks_.setStatus(lookup("New File -> Rec", "NewF"));
        UserDialogs::current().message(parent_, lookup("Empty file, Please record your voice first", "EmpRecFirst"));
        return SendOutcome::NoTake;
    }
    // An empty optional ends the command with JobFailed before any file is renamed or any mail
    // field is touched.
    const std::optional<CompressedFile> output = job.CompressTake(QStringLiteral("DSP TrueSpeech"));
    if (!output)
        return SendOutcome::JobFailed;
    hooks_.setStatus(QString());
    // With nothing stored the notice defaults to on; it is off only when Mail/Notice holds
    // something other than "1".
    const bool notice = Config::read(QStringLiteral("Mail"), QStringLiteral("Notice"), QStringLiteral("1")) == u"1";

    // A failed rename is not reported here: the missing attachment makes the
    // hand-over fail, and the mail component says so.
    lastAttachment_ =
        ProgramFolder::path() + SavedMessageName(QDateTime::currentDateTime()) + u'.' + CompressedExtension(*output);
    // The attachment is noted as the program's own file before the rename. Only a failed hand-over
    // with the attachment present forgets it below.
    ProgramFolder::noteOwnFile(lastAttachment_);
    QFile::rename(ProgramFolder::resolve(CompressedFileName(*output)), lastAttachment_);

    // The picker runs only when enabled and a hook was given, since calling an empty std::function
    // throws.
    if (Config::read(QStringLiteral("Mail"), QStringLiteral("UsePRLAddressBook"), QStringLiteral("0")) == u"1" &&
        hooks_.pickRecipient)
        hooks_.pickRecipient();

    // The subject already in the mail goes through StoredSubject before the lookup. The attachment
    // and body are appended to whatever the mail holds, and Clear after Send resets them.
    mail_.Subject = LookupMessage(TFSetMail::StoredSubject(mail_.Subject), QStringLiteral("Subject"));
    mail_.FileNames.append(lastAttachment_);
    mail_.TextToSend.append(MessageBodyLines(notice));
    mail_.ShowDialog = true;
    // A failed hand-over keeps the message: the user is told where it is,
    // and from then on the file is theirs (the clean-up leaves it alone).
    const bool attachmentThere = QFile::exists(lastAttachment_);
    // The failure note is set only when the renamed file exists, since the note gives its path.
    if (attachmentThere)
        mail_.FailureNote =
            lookup("The voice message was kept in this file:", "MessageKeptIn") + u'\n' + lastAttachment_;
    hooks_.minimise();
    const bool sent = mail_.Send();
    mail_.Clear();
    if (!sent && attachmentThere)
        ProgramFolder::forgetOwnFile(lastAttachment_);
    hooks_.setStatus(lookup("Delete > for New File", "DelXNewF"));
    hooks_.restore();
    return sent ? SendOutcome::HandedOver : SendOutcome::HandOverFailed;
}
