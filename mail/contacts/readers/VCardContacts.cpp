#include "VCardContacts.h"
#include "EContactAddresses.h"

#include <QFile>
#include <QFileInfo>

#include <QStringDecoder>

#include <memory>
#include <optional>

namespace {

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GString = std::unique_ptr<gchar, GFreeDeleter>;

QString textField(EContact* contact, EContactField field) {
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

bool startsWith(const QByteArray& text, const char* mark) { return text.startsWith(QByteArray(mark)); }

// UTF-16 without a byte-order mark still shows itself: "BEGIN" has a zero
// byte after (little-endian) or before (big-endian) each letter.
std::optional<QStringConverter::Encoding> utf16Encoding(const QByteArray& text) {
    if (startsWith(text, "\xff\xfe"))
        return QStringConverter::Utf16LE;
    if (startsWith(text, "\xfe\xff"))
        return QStringConverter::Utf16BE;
    if (text.size() >= 2 && text[0] != '\0' && text[1] == '\0')
        return QStringConverter::Utf16LE;
    if (text.size() >= 2 && text[0] == '\0' && text[1] != '\0')
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// Lone CRs (old Mac programs) become CR LF; CR LF and LF stay as they are,
// so that quoted-printable soft line breaks keep their meaning.
QByteArray withLineFeeds(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            out += '\n';
    }
    return out;
}

// The parser reads UTF-8 lines that end in LF. Files come as UTF-8 with or
// without a byte-order mark, as UTF-16 from phones and Windows programs,
// and with lone CRs from old Mac programs.
QByteArray utf8Lines(const QByteArray& raw) {
    QByteArray text = raw;
    if (const auto encoding = utf16Encoding(raw)) {
        QStringDecoder decode(*encoding, QStringDecoder::Flag::Stateless);
        text = QString(decode(raw)).toUtf8();
    }
    if (startsWith(text, "\xef\xbb\xbf"))
        text.remove(0, 3);
    return withLineFeeds(text);
}

// The text of each card, from its BEGIN line to its END line: the parser
// reads one card at a time.
QList<QByteArray> splitCards(const QByteArray& text) {
    QList<QByteArray> cards;
    QByteArray current;
    bool inCard = false;
    for (const QByteArray& line : utf8Lines(text).split('\n')) {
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
    const QByteArray text = file.readAll();
    if (splitCards(text).isEmpty()) {
        // Not one card: tell the user rather than show an empty list.
        contents.notes.append({path, QStringLiteral("no vCard in the file"), BookProblem::Unreadable});
        return contents;
    }
    contents.addresses = addressesOfVCards(text, QFileInfo(path).fileName());
    return contents;
}
