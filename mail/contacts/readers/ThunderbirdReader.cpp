#include "ThunderbirdReader.h"

#include "AddressBookReader.h"
#include "ThunderbirdProfiles.h"
#include "VCardContacts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>

#include <sqlite3.h>

namespace Thunderbird {
namespace {

// How often a book is copied again when its copy came out torn.
constexpr int kCopyAttempts = 3;
// The deadline is checked every this many SQLite instructions.
constexpr int kInstructionsPerCheck = 1000;
// Longest single value: a vCard with its photo inline stays far below.
constexpr int kLongestValue = 16 << 20;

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
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text) : QString();
}

void setProperty(Card& card, const QString& name, const QString& value) {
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

struct Failure {
    QString reason;
    BookProblem problem = BookProblem::Unreadable;
    bool retry = false; // a torn copy, worth copying again
};

struct CardsRead {
    QHash<QString, Card> cards;
    QStringList order;
    std::optional<Failure> failure;
};

// A copy of a book in a private folder (owner-only, removed with the
// object). Thunderbird keeps its books open in WAL mode while it runs and
// holds write locks in the middle of a change; the copy is read without any
// lock on the user's file, so neither program waits for the other, and
// SQLite leaves no -wal or -shm file in the user's profile. The -wal and
// -journal files go with the book: the last changes may live only there.
class PrivateCopy {
public:
    explicit PrivateCopy(const QString& file) : path_(folder_.filePath(QStringLiteral("book.sqlite"))) {
        if (!folder_.isValid()) {
            error_ = folder_.errorString();
            return;
        }
        if (!copy(file, path_))
            return;
        for (const char* companion : {"-wal", "-journal"}) {
            const QString from = file + QLatin1String(companion);
            if (QFileInfo::exists(from) && !copy(from, path_ + QLatin1String(companion)))
                return;
        }
        ok_ = true;
    }
    bool ok() const { return ok_; }
    const QString& path() const { return path_; }
    const QString& error() const { return error_; }

private:
    bool copy(const QString& from, const QString& to) {
        QFile source(from);
        if (!source.copy(to)) {
            error_ = source.errorString();
            return false;
        }
        // SQLite must write the copy to fold its -wal file in.
        QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }

    QTemporaryDir folder_;
    QString path_;
    QString error_;
    bool ok_ = false;
};

// A book's file is outside data: its schema may not call functions with
// side effects, and nothing may change the file's structure.
void distrustSchema(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

BookProblem problemOf(int primaryCode) {
    switch (primaryCode) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return BookProblem::NoAccess;
    case SQLITE_INTERRUPT: // the deadline
    case SQLITE_TOOBIG:
    case SQLITE_NOMEM: return BookProblem::TooLarge;
    default: return BookProblem::Unreadable;
    }
}

Failure sqliteFailure(sqlite3* db, int code) {
    const int primary = code & 0xff;
    return {QString::fromUtf8(sqlite3_errmsg(db)), problemOf(primary),
            primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB};
}

// Makes SQLite give up (SQLITE_INTERRUPT) once the deadline has passed.
int stopAtDeadline(void* deadline) {
    return std::chrono::steady_clock::now() >= *static_cast<const std::chrono::steady_clock::time_point*>(deadline) ? 1
                                                                                                                    : 0;
}

qint64 bytesOfRow(sqlite3_stmt* statement) {
    return sqlite3_column_bytes(statement, 0) + sqlite3_column_bytes(statement, 1) + sqlite3_column_bytes(statement, 2);
}

CardsRead readCards(sqlite3* db, const ReadLimits& limits) {
    CardsRead read;
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    sqlite3_progress_handler(db, kInstructionsPerCheck, stopAtDeadline,
                             const_cast<std::chrono::steady_clock::time_point*>(&deadline));
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(std::min<qint64>(kLongestValue, limits.bytes)));
    // No ORDER BY: rows stream as they are found (a sort would first take
    // in every row, however many), and cards are gathered by their id.
    static const char kQuery[] =
        "SELECT card, name, value FROM properties "
        "WHERE name IN ('_vCard', 'DisplayName', 'FirstName', 'LastName', 'PrimaryEmail', 'SecondEmail')";
    qint64 rows = 0;
    qint64 bytes = 0;
    sqlite3_stmt* prepared = nullptr;
    int code = sqlite3_prepare_v2(db, kQuery, -1, &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(prepared);
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(statement.get());
        if (code != SQLITE_ROW)
            break;
        bytes += bytesOfRow(statement.get());
        if (++rows > limits.rows || bytes > limits.bytes) {
            read = {};
            read.failure =
                Failure{QStringLiteral("more rows or data than any address book holds"), BookProblem::TooLarge};
            return read;
        }
        const QString id = columnText(statement.get(), 0);
        if (!read.cards.contains(id))
            read.order.append(id);
        setProperty(read.cards[id], columnText(statement.get(), 1), columnText(statement.get(), 2));
    }
    if (code != SQLITE_DONE) {
        // Nothing of a book read only in part is shown: its note says why.
        read.failure = sqliteFailure(db, code);
        read.cards.clear();
        read.order.clear();
    }
    return read;
}

CardsRead readCardsOfCopy(const QString& file, const ReadLimits& limits) {
    CardsRead read;
    if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable()) {
        read.failure = Failure{QStringLiteral("cannot open the file"), BookProblem::NoAccess};
        return read;
    }
    const PrivateCopy copy(file);
    if (!copy.ok()) {
        read.failure = Failure{copy.error(), BookProblem::NoAccess};
        return read;
    }
    sqlite3* opened = nullptr;
    const int openCode =
        sqlite3_open_v2(QFile::encodeName(copy.path()).constData(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, SqliteCloser> db(opened);
    if (openCode != SQLITE_OK) {
        read.failure = opened ? sqliteFailure(opened, openCode)
                              : Failure{QString::fromUtf8(sqlite3_errstr(openCode)), BookProblem::NoAccess};
        return read;
    }
    distrustSchema(db.get());
    return readCards(db.get(), limits);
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

AddressBookContents readAddressBook(const QString& file, const ReadLimits& limits) {
    AddressBookContents contents;
    const QString book = QStringLiteral("Thunderbird: ") + QFileInfo(file).fileName();
    CardsRead read;
    // A book copied while Thunderbird checkpoints may come out torn; a
    // fresh copy is then whole.
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        read = readCardsOfCopy(file, limits);
        if (!read.failure || !read.failure->retry)
            break;
    }
    if (read.failure) {
        contents.notes.append({file, read.failure->reason, read.failure->problem});
        return contents;
    }
    for (const QString& id : read.order)
        contents.addresses += addressesOfCard(read.cards[id], book);
    return contents;
}

} // namespace Thunderbird

std::unique_ptr<AddressBookReader> makeThunderbirdReader() {
    return std::make_unique<Thunderbird::ThunderbirdReader>();
}
