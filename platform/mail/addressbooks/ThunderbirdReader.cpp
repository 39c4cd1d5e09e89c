/*
 * Reads Thunderbird address books from SQLite files. readAddressBook gathers each card's
 * properties by card id, then turns each card into addresses through addressesOfCard, which
 * prefers the card's vCard. The reader class walks the default profile of each profile root and
 * appends the contents of each of its address book files. A file that cannot be opened or fully
 * read contributes a note with SQLite's message and no addresses.
 */
#include "ThunderbirdReader.h"

#include "AddressBookReader.h"
#include "ThunderbirdProfiles.h"
#include "VCardContacts.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <memory>

#include <sqlite3.h>

namespace Thunderbird {
namespace {

// A reader waits this long for a writer to finish before it calls the
// book locked.
constexpr int kBusyTimeoutMs = 250;

struct Card {
    QString vCard;
    QString displayName;
    QString firstName;
    QString lastName;
    QString primaryEmail;
    QString secondEmail;
};

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

QString columnText(sqlite3_stmt* statement, int column) {
    // A SQL NULL gives a null QString, which the callers treat as empty.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text) : QString();
}

void setProperty(Card& card, const QString& name, const QString& value) {
    // Names other than these six are ignored, and a later row with the same name overwrites an
    // earlier value.
    if (name == QLatin1String("_vCard"))
        card.vCard = value;
    else if (name == QLatin1String("DisplayName"))
        card.displayName = value;
    else if (name == QLatin1String("FirstName"))
        card.firstName = value;
    else if (name == QLatin1String("LastName"))
        card.lastName = value;
    else if (name == QLatin1String("PrimaryEmail"))
        card.primaryEmail = value;
    else if (name == QLatin1String("SecondEmail"))
        card.secondEmail = value;
}

QList<DesktopAddress> addressesOfCard(const Card& card, const QString& book) {
    if (!card.vCard.isEmpty()) {
        const QList<DesktopAddress> fromVCard = addressesOfVCards(card.vCard.toUtf8(), book);
        // A vCard that yields no address falls back to the separate fields rather than hiding the
        // contact.
        if (!fromVCard.isEmpty())
            return fromVCard;
    }
    QString name = card.displayName.trimmed();
    if (name.isEmpty())
        name = (card.firstName.trimmed() + u' ' + card.lastName.trimmed()).trimmed();
    QList<DesktopAddress> addresses;
    for (const QString& address : {card.primaryEmail.trimmed(), card.secondEmail.trimmed()}) {
        if (!address.isEmpty())
            addresses.append({name, address, book});
    }
    return addresses;
}

class ThunderbirdReader final : public AddressBookReader {
public:
    AddressBookContents read() const override {
        AddressBookContents contents;
        for (const QString& root : profileRoots()) {
            const auto profile = defaultProfile(root);
            if (!profile)
                continue;
            for (const QString& file : addressBookFiles(*profile))
                contents.append(readAddressBook(file));
        }
        return contents;
    }
};

} // namespace

AddressBookContents readAddressBook(const QString& file) {
    AddressBookContents contents;
    const QString book = QStringLiteral("Thunderbird: ") + QFileInfo(file).fileName();
    sqlite3* opened = nullptr;
    const int openCode = sqlite3_open_v2(QFile::encodeName(file).constData(), &opened, SQLITE_OPEN_READONLY, nullptr);
    // The handle is owned at once because sqlite3_open_v2 may hand one back even when it fails;
    // the error message then comes from that handle when there is one.
    const std::unique_ptr<sqlite3, SqliteCloser> db(opened);
    if (openCode != SQLITE_OK) {
        contents.notes.append({file, QString::fromUtf8(opened ? sqlite3_errmsg(opened) : sqlite3_errstr(openCode))});
        return contents;
    }
    // Lets a read wait for a lock held by a writer instead of failing at once.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    static const char kQuery[] =
        "SELECT card, name, value FROM properties "
        "WHERE name IN ('_vCard', 'DisplayName', 'FirstName', 'LastName', 'PrimaryEmail', 'SecondEmail') "
        "ORDER BY card";
    sqlite3_stmt* prepared = nullptr;
    int code = sqlite3_prepare_v2(db.get(), kQuery, -1, &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(prepared);
    QMap<QString, Card> cards;
    QStringList order;
    // A failed prepare skips the loop and leaves code as the error, so it reaches the note below
    // just like a failed step.
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(statement.get());
        if (code != SQLITE_ROW)
            break;
        const QString id = columnText(statement.get(), 0);
        // order keeps cards in the order the query first returns them, since the map itself sorts
        // by the id text.
        if (!cards.contains(id))
            order.append(id);
        setProperty(cards[id], columnText(statement.get(), 1), columnText(statement.get(), 2));
    }
    if (code != SQLITE_DONE) {
        // Nothing of a book read only in part is shown: its note says why.
        contents.notes.append({file, QString::fromUtf8(sqlite3_errmsg(db.get()))});
        return contents;
    }
    for (const QString& id : order)
        contents.addresses += addressesOfCard(cards[id], book);
    return contents;
}

} // namespace Thunderbird

std::unique_ptr<AddressBookReader> makeThunderbirdReader() {
    return std::make_unique<Thunderbird::ThunderbirdReader>();
}
