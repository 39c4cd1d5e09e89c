/*
 * Turns vCard text into addresses using the Evolution contact parser. The text is cut into single
 * cards, each card is parsed into an EContact, and each non-empty email of it becomes one address
 * carrying the contact's display name and the book's name. readVCardFile applies this to a whole
 * file, naming the book after the file.
 */
#include "EContactAddresses.h"
#include "VCardContacts.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GString = std::unique_ptr<gchar, GFreeDeleter>;

QString textField(EContact* contact, EContactField field) {
    // e_contact_get returns a newly allocated string for text fields, which g_free releases when
    // value goes out of scope.
    const GString value(static_cast<gchar*>(e_contact_get(contact, field)));
    return value ? QString::fromUtf8(value.get()).trimmed() : QString();
}

// The name people know the contact by: the formatted name, else given and
// family name, else the nickname.
QString displayName(EContact* contact) {
    QString name = textField(contact, E_CONTACT_FULL_NAME);
    if (name.isEmpty())
        name = (textField(contact, E_CONTACT_GIVEN_NAME) + u' ' + textField(contact, E_CONTACT_FAMILY_NAME)).trimmed();
    if (name.isEmpty())
        name = textField(contact, E_CONTACT_NICKNAME);
    return name;
}

// The text of each card, from its BEGIN line to its END line: the parser
// reads one card at a time.
QList<QByteArray> splitCards(const QByteArray& text) {
    QList<QByteArray> cards;
    QByteArray current;
    bool inCard = false;
    for (const QByteArray& line : text.split('\n')) {
        // Keywords are compared trimmed and upper-cased, so "begin:vcard" and lines ending in CRLF
        // still match.
        const QByteArray keyword = line.trimmed().toUpper();
        if (!inCard && keyword == "BEGIN:VCARD") {
            inCard = true;
            current.clear();
        }
        if (!inCard)
            continue;
        current += line + '\n';
        if (keyword == "END:VCARD") {
            cards.append(current);
            inCard = false;
        }
    }
    return cards;
}

} // namespace

QList<DesktopAddress> addressesOfContact(EContact* contact, const QString& book) {
    QList<DesktopAddress> addresses;
    const QString name = displayName(contact);
    auto* emails = static_cast<GList*>(e_contact_get(contact, E_CONTACT_EMAIL));
    for (GList* item = emails; item; item = item->next) {
        const QString address = QString::fromUtf8(static_cast<const char*>(item->data)).trimmed();
        if (!address.isEmpty())
            addresses.append({name, address, book});
    }
    // The email list and its strings belong to the caller and are freed here.
    g_list_free_full(emails, g_free);
    return addresses;
}

QList<DesktopAddress> addressesOfVCards(const QByteArray& text, const QString& book) {
    QList<DesktopAddress> addresses;
    for (const QByteArray& card : splitCards(text)) {
        EContact* contact = e_contact_new_from_vcard(card.constData());
        if (!contact)
            continue;
        addresses += addressesOfContact(contact, book);
        // The parsed contact is released after its addresses are copied out.
        g_object_unref(contact);
    }
    return addresses;
}

AddressBookContents readVCardFile(const QString& path) {
    AddressBookContents contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.notes.append({path, file.errorString(), BookProblem::NoAccess});
        return contents;
    }
    contents.addresses = addressesOfVCards(file.readAll(), QFileInfo(path).fileName());
    return contents;
}
