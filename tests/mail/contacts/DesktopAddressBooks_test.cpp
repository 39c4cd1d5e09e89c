/*
 * Tests the code that gathers e-mail addresses from the desktop and offers them for picking. The
 * code under test covers Thunderbird SQLite books in two table layouts, Thunderbird profile
 * discovery, vCard text and files, all desktop books read together, the AddressPicker sorting and
 * search logic, the quoting of a picked mailbox, and the AddressDialog window. Shared helpers
 * build every input on disk: PrivateHome points HOME and XDG_DATA_HOME at a temporary folder, so
 * readDesktopAddressBooks sees only what a test writes there, and SqliteBook creates a book from a
 * layout and property rows. linesOf turns results into the picker's display lines, so tests
 * compare exactly what a user would see. The dialog tests schedule their actions with
 * whenDialogShows before making the blocking pickAddresses call.
 */
#include "mail/contacts/AddressDialog.h"
#include "mail/contacts/AddressPicker.h"
#include "mail/contacts/readers/AddressBookReader.h"
#include "mail/contacts/readers/ThunderbirdProfiles.h"
#include "mail/contacts/readers/ThunderbirdReader.h"
#include "mail/contacts/readers/VCardContacts.h"
#include "mail/handover/DesktopMailClient.h"
#include "mail/handover/MailEncoding.h"
#include "support/ScopedEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QProgressBar>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include <sqlite3.h>

namespace {

// A private home: HOME and XDG_DATA_HOME in a temporary folder, and no
// session bus (the desktop's own books never leak into a test). Restores
// the environment when it goes.
class PrivateHome {
public:
    // The body runs after both members are built, so the variables are changed only after
    // environment_ exists.
    PrivateHome() {
        qputenv("HOME", dir_.path().toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/.local/share")).toUtf8());
        // XDG_DATA_HOME is set to the usual place under the home, so fillHome's
        // ".local/share/contacts" file lands in the folder the readers search.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // A relative path may hold sub-folders, for example ".thunderbird/p.default"; no check is made
    // that the result exists.
    QString path(const QString& relative) const { return dir_.path() + u'/' + relative; }
    // Parent folders are created first, so one call can place a file deep in a new tree. An ASSERT
    // failure here returns only from write: the calling test keeps running with the file missing.
    void write(const QString& relative, const QByteArray& bytes) const {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

private:
    // This is declared before dir_, so it is destroyed after the temporary folder is removed, and
    // the variables stay pointed at the folder while it goes.
    ScopedEnvironment environment_{"HOME", "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS"};
    QTemporaryDir dir_;
};

// --- Thunderbird books, made with Thunderbird's own table layout ----------------

// Since Thunderbird 102 a book has no table of cards: a card is its
// properties, the whole contact in "_vCard".
const char kCurrentLayout[] = "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                              "CREATE TABLE lists (uid TEXT PRIMARY KEY, name TEXT, nickName TEXT, description TEXT);"
                              "CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));"
                              "CREATE INDEX properties_card ON properties(card);"
                              "CREATE INDEX properties_name ON properties(name);";
// The first SQLite books (Thunderbird 78 to 91) also had a table of cards.
const char kOldLayout[] =
    "PRAGMA user_version = 1;"
    "CREATE TABLE cards (uid TEXT PRIMARY KEY, localId INTEGER);"
    "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
    "CREATE TABLE lists (uid TEXT PRIMARY KEY, localId INTEGER, name TEXT, nickName TEXT, description TEXT);"
    "CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));";

// One row of the properties table. The pointers are bound with SQLITE_STATIC, so they must outlive
// the insert; every table here uses string literals.
struct Property {
    const char* card;
    const char* name;
    const char* value;
};

// Writes a whole book in its constructor and closes it in its destructor. Tests create it inside
// braces so the connection is closed before the code under test opens the file.
class SqliteBook {
public:
    // EXPECT rather than ASSERT is used because a constructor cannot return early; a failed step
    // is reported and the remaining steps still run. A layout may define properties as a view, and
    // then only an empty row list can be given, because an insert into a view fails.
    SqliteBook(const QString& path, const char* layout, const std::vector<Property>& properties) {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db_), SQLITE_OK);
        // Thunderbird keeps its books in WAL mode.
        EXPECT_EQ(sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, layout, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        sqlite3_stmt* insert = nullptr;
        // The statement is prepared once and reused for every row, and its result is not checked.
        sqlite3_prepare_v2(db_, "INSERT INTO properties (card, name, value) VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (const Property& p : properties) {
            // The text is not copied, so the literal must stay alive until sqlite3_step has run.
            sqlite3_bind_text(insert, 1, p.card, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, p.name, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, p.value, -1, SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            // Reset rewinds the statement for the next row. Its bindings are kept, but all three
            // are bound again on each pass.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    ~SqliteBook() { sqlite3_close(db_); }

private:
    sqlite3* db_ = nullptr;
};

// c1's vCard holds two EMAIL lines while PrimaryEmail holds only the first, so two lines for c1
// prove that the vCard is read in preference. c2 proves the fallback to PrimaryEmail, giving three
// addresses in all, which the limits test counts.
const std::vector<Property> kCurrentCards = {
    {"c1", "_vCard",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0\r\n"
     "EMAIL;PREF=1:juergen@example.org\r\nEMAIL;TYPE=work:jm@work.example.com\r\nUID:c1\r\nEND:VCARD\r\n"},
    {"c1", "DisplayName", "J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0"},
    {"c1", "PrimaryEmail", "juergen@example.org"},
    // A card whose vCard holds no address: the older properties still do.
    {"c2", "_vCard", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Smith\r\nEND:VCARD\r\n"},
    {"c2", "DisplayName", "Ann Smith"},
    {"c2", "PrimaryEmail", "ann@example.org"},
};
// No card has a vCard. o1's name must come from FirstName and LastName ("Bo Berg") and yields one
// line per address, while o2 yields nothing, so two lines are expected.
const std::vector<Property> kOldCards = {
    {"o1", "FirstName", "Bo"},
    {"o1", "LastName", "Berg"},
    {"o1", "PrimaryEmail", "bo@example.se"},
    {"o1", "SecondEmail", "bo.berg@example.se"},
    {"o2", "DisplayName", "Nobody"}, // no address: no line
};

// Keeps the reader's order, so tests that compare lists check order as well as content.
QStringList linesOf(const QList<DesktopAddress>& addresses) {
    QStringList lines;
    for (const DesktopAddress& a : addresses)
        lines.append(AddressPicker::lineOf(a));
    return lines;
}

TEST(ThunderbirdBook, ReadsTheVCardPropertyElseTheOlderAddressProperties) {
    QTemporaryDir dir;
    const QString current = dir.filePath(QStringLiteral("abook.sqlite"));
    const QString old = dir.filePath(QStringLiteral("abook-1.sqlite"));
    { SqliteBook book(current, kCurrentLayout, kCurrentCards); }
    { SqliteBook book(old, kOldLayout, kOldCards); }

    // The expected order is c1's PREF=1 address, then its work address, then c2.
    const AddressBookContents fromCurrent = Thunderbird::readAddressBook(current);
    EXPECT_TRUE(fromCurrent.notes.isEmpty());
    EXPECT_EQ(
        linesOf(fromCurrent.addresses),
        (QStringList{QString::fromUtf8(
                         "J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0 <juergen@example.org>"),
                     QString::fromUtf8(
                         "J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0 <jm@work.example.com>"),
                     QStringLiteral("Ann Smith <ann@example.org>")}));

    const AddressBookContents fromOld = Thunderbird::readAddressBook(old);
    EXPECT_TRUE(fromOld.notes.isEmpty());
    EXPECT_EQ(linesOf(fromOld.addresses), (QStringList{"Bo Berg <bo@example.se>", "Bo Berg <bo.berg@example.se>"}));
}

// Compares both the book's bytes and the folder's file list. Opening a WAL book for writing can
// create -wal and -shm files, and the list comparison would catch them.
TEST(ThunderbirdBook, ReadingChangesNothingOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("abook.sqlite"));
    { SqliteBook book(path, kCurrentLayout, kCurrentCards); }
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);

    Thunderbird::readAddressBook(path);

    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
}

// Three failure kinds: bytes with no SQLite header, a real book cut short, and a path with no
// file. Each must give no addresses and exactly one note naming that path with a non-empty reason.
TEST(ThunderbirdBook, DamagedAndMissingFilesGiveANoteNotAddresses) {
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.sqlite"));
    QFile garbage(damaged);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();
    const QString truncated = dir.filePath(QStringLiteral("truncated.sqlite"));
    { SqliteBook book(truncated, kCurrentLayout, kCurrentCards); }
    QFile cut(truncated);
    // The resize happens through a second handle while no connection is open, because the
    // SqliteBook above has already closed.
    ASSERT_TRUE(cut.resize(1500)); // the header survives, the tables do not

    for (const QString& path : {damaged, truncated, dir.filePath(QStringLiteral("missing.sqlite"))}) {
        const AddressBookContents contents = Thunderbird::readAddressBook(path);
        EXPECT_TRUE(contents.addresses.isEmpty()) << path.toStdString();
        ASSERT_EQ(contents.notes.size(), 1) << path.toStdString();
        EXPECT_EQ(contents.notes[0].book, path);
        EXPECT_FALSE(contents.notes[0].reason.isEmpty());
    }
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> filesOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        files.insert(name, file.readAll());
    }
    return files;
}

// A real sqlite3 process in the middle of a change to the profile's books,
// as a running Thunderbird is: a change it committed lives only in the -wal
// file (no checkpoint), and a change it has not committed holds the lock.
class RunningWriter {
public:
    // The script turns off automatic checkpoints and attaches history.sqlite. It commits one row
    // to each book, so those rows live only in the -wal files, then runs the given begin and adds
    // two uncommitted rows. "holding" is printed once the transaction holds its lock.
    RunningWriter(const QString& profile, const char* begin) {
        process_.setProgram(QStringLiteral("sqlite3"));
        process_.setArguments({QDir(profile).filePath(QStringLiteral("abook.sqlite"))});
        process_.start();
        EXPECT_TRUE(process_.waitForStarted()) << "sqlite3 is not installed";
        const QByteArray script =
            "PRAGMA wal_autocheckpoint=0;\n"
            "ATTACH '" +
            QFile::encodeName(QDir(profile).filePath(QStringLiteral("history.sqlite"))) +
            "' AS history;\n"
            "INSERT INTO properties VALUES ('w1', 'PrimaryEmail', 'committed@example.org');\n"
            "INSERT INTO history.properties VALUES ('w2', 'PrimaryEmail', 'collected@example.org');\n" +
            QByteArray(begin) +
            ";\n"
            "INSERT INTO properties VALUES ('p1', 'PrimaryEmail', 'pending@example.org');\n"
            "INSERT INTO history.properties VALUES ('p2', 'PrimaryEmail', 'pending2@example.org');\n"
            "SELECT 'holding';\n";
        process_.write(script);
        // Reads output until "holding" appears or sqlite3 exits, waiting up to 5 s per read, so
        // the test goes on only once the lock is held.
        while (!process_.readAllStandardOutput().contains("holding") && process_.state() == QProcess::Running)
            process_.waitForReadyRead(5000);
    }
    // The rollback discards the pending rows, and closing stdin lets sqlite3 end, waiting at most
    // 5 s.
    ~RunningWriter() {
        process_.write("ROLLBACK;\n.quit\n");
        process_.closeWriteChannel();
        process_.waitForFinished(5000);
    }
    // A process that quit early, for example because a statement of the script failed, reads as
    // not holding, and the test stops at its ASSERT.
    bool holding() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// Each begin takes a stronger hold on the book than the one before. In every case the committed
// rows must still be read, the pending rows left out, and no file changed.
TEST(ThunderbirdBook, BooksThatARunningThunderbirdHoldsLockedAreReadAndLeftAsTheyAre) {
    const char* const begins[] = {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE",
                                  "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE"};
    for (const char* begin : begins) {
        SCOPED_TRACE(begin);
        // A fresh home for each begin, so a case cannot see files left behind by the one before
        // it.
        PrivateHome home;
        home.write(QStringLiteral(".thunderbird/profiles.ini"),
                   "[Profile0]\nIsRelative=1\nPath=p.default\nDefault=1\n");
        const QString profile = home.path(QStringLiteral(".thunderbird/p.default"));
        { SqliteBook book(profile + QStringLiteral("/abook.sqlite"), kCurrentLayout, kCurrentCards); }
        { SqliteBook book(profile + QStringLiteral("/history.sqlite"), kCurrentLayout, {}); }
        { SqliteBook book(profile + QStringLiteral("/abook-1.sqlite"), kOldLayout, kOldCards); }
        RunningWriter thunderbird(profile, begin);
        ASSERT_TRUE(thunderbird.holding());
        const auto before = filesOf(profile);
        // A -wal file shows the committed row is not in the main file yet, so a reader looking
        // only at abook.sqlite would miss it.
        ASSERT_TRUE(before.contains(QStringLiteral("abook.sqlite-wal")));

        // An empty notes list means the lock never turned a book into an unreadable one; the
        // message shows the first reason if it did.
        const AddressBookContents all = readDesktopAddressBooks();

        EXPECT_TRUE(all.notes.isEmpty()) << (all.notes.isEmpty() ? std::string() : all.notes[0].reason.toStdString());
        QStringList addresses;
        for (const DesktopAddress& a : all.addresses)
            addresses.append(a.address);
        // Sorted because the test fixes no order across books. The list expects the three from
        // abook, the two committed by the writer, and the two from abook-1, with neither pending
        // row.
        addresses.sort();
        EXPECT_EQ(addresses,
                  (QStringList{"ann@example.org", "bo.berg@example.se", "bo@example.se", "collected@example.org",
                               "committed@example.org", "jm@work.example.com", "juergen@example.org"}));
        // Every file of the profile, the -wal and -shm files included, must be byte for byte as it
        // was before the read.
        EXPECT_EQ(filesOf(profile), before);
    }
}

// Each layout replaces the properties table with a view that a plain read would never finish. The
// first gives rows without end, the second recurses without ever giving a row, and the third
// doubles one value each step. The fourth must sort all its rows before the first one can come
// out.
TEST(ThunderbirdBook, ACraftedBookThatWouldBeReadForEverEndsAsUnreadable) {
    struct Case {
        const char* what;
        const char* layout;
    } const cases[] = {
        {"a view that recurses without end",
         "CREATE VIEW properties AS WITH RECURSIVE r(card, name, value) AS "
         "(SELECT 'c', 'PrimaryEmail', 'a@example.org' UNION ALL SELECT card, name, value FROM r) SELECT * FROM r;"},
        {"a view that recurses without end and never gives a row",
         "CREATE VIEW properties AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
         "SELECT 'c' AS card, 'PrimaryEmail' AS name, 'a@example.org' AS value FROM r WHERE n < 0;"},
        {"a view whose values grow without end",
         "CREATE VIEW properties AS WITH RECURSIVE r(v) AS (SELECT 'x' UNION ALL SELECT v || v FROM r) "
         "SELECT 'c' AS card, 'DisplayName' AS name, v AS value FROM r;"},
        {"a sort of rows without end",
         "CREATE VIEW properties AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
         "SELECT n AS card, 'PrimaryEmail' AS name, n || '@example.org' AS value FROM r ORDER BY n DESC;"},
    };
    // The time limit is 1.5 s; 4 << 20 is 4,194,304. A value that starts as one "x" and doubles
    // each step passes that size after 22 steps.
    const Thunderbird::ReadLimits limits{std::chrono::milliseconds(1500), 100'000, 4 << 20};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("abook.sqlite"));
        // The file is removed first because the layout's CREATE statements would fail on an
        // existing book.
        QFile::remove(path);
        { SqliteBook book(path, c.layout, {}); }
        const AddressBookContents contents = Thunderbird::readAddressBook(path, limits);
        EXPECT_TRUE(contents.addresses.isEmpty()) << c.what;
        ASSERT_EQ(contents.notes.size(), 1) << c.what;
        EXPECT_EQ(contents.notes[0].book, path) << c.what;
        // Every case must end as TooLarge, not as a generic failure; the message shows the reason
        // given.
        EXPECT_EQ(contents.notes[0].problem, BookProblem::TooLarge)
            << c.what << ": " << contents.notes[0].reason.toStdString();
    }
    // A real book stays well within the same limits.
    const QString real = dir.filePath(QStringLiteral("real.sqlite"));
    { SqliteBook book(real, kCurrentLayout, kCurrentCards); }
    // Three lines are expected, the same as kCurrentCards gives without limits, so the limits do
    // not cut a normal book short.
    EXPECT_EQ(Thunderbird::readAddressBook(real, limits).addresses.size(), 3);
}

// --- Thunderbird profiles ---------------------------------------------------------

TEST(ThunderbirdProfiles, FindTheDefaultProfileOfEachInstallation) {
    // Listed in order of precedence. installs.ini beats a profile marked Default=1, and so does an
    // Install section inside profiles.ini. A Default=1 mark beats a profile that is merely first,
    // and a lone profile counts as the default. Two unmarked profiles give none, and the Flatpak
    // and Snap cases move only the root.
    struct Case {
        const char* what;
        const char* root;
        const char* profilesIni;
        const char* installsIni;
        // An empty string here means defaultProfile must return no value.
        const char* expected; // relative to the root; empty: none
    } const cases[] = {
        {"installs.ini names it", ".thunderbird", "[Profile0]\nName=a\nIsRelative=1\nPath=a.default\nDefault=1\n",
         "[8216C80C92C4E828]\nDefault=b.default-release\nLocked=1\n", "b.default-release"},
        {"install section of profiles.ini", ".thunderbird",
         "[Install8216C80C92C4E828]\nDefault=b.default-release\n[Profile0]\nIsRelative=1\nPath=a.default\nDefault=1\n",
         nullptr, "b.default-release"},
        {"profile marked Default=1", ".thunderbird",
         "[Profile1]\nIsRelative=1\nPath=b.default-release\n[Profile0]\nIsRelative=1\nPath=a.default\nDefault=1\n",
         nullptr, "a.default"},
        {"the only profile", ".thunderbird",
         "[General]\nStartWithLastProfile=1\n[Profile0]\nIsRelative=1\nPath=a.default\n", nullptr, "a.default"},
        {"two profiles, none marked", ".thunderbird",
         "[Profile0]\nIsRelative=1\nPath=a.default\n[Profile1]\nIsRelative=1\nPath=b.default-release\n", nullptr, ""},
        {"Flatpak", ".var/app/org.mozilla.Thunderbird/.thunderbird",
         "[Profile0]\nIsRelative=1\nPath=a.default\nDefault=1\n", nullptr, "a.default"},
        {"Snap", "snap/thunderbird/common/.thunderbird", "[Profile0]\nIsRelative=1\nPath=a.default\nDefault=1\n",
         nullptr, "a.default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A private home, so profileRoots can find only the one root this case writes.
        PrivateHome home;
        const QString root = QLatin1String(c.root);
        home.write(root + QStringLiteral("/profiles.ini"), c.profilesIni);
        if (c.installsIni)
            home.write(root + QStringLiteral("/installs.ini"), c.installsIni);
        // Both profile folders exist in every case, so the choice cannot be made by which folder
        // is present.
        QDir().mkpath(home.path(root + QStringLiteral("/a.default")));
        QDir().mkpath(home.path(root + QStringLiteral("/b.default-release")));

        // Exactly one root is expected: the roots of the other packagings are absent and must not
        // be listed.
        ASSERT_EQ(Thunderbird::profileRoots(), QStringList{home.path(root)});
        const auto profile = Thunderbird::defaultProfile(home.path(root));
        // Checks for the empty string through its first character; expected is never null.
        if (*c.expected == '\0')
            EXPECT_FALSE(profile);
        else
            EXPECT_EQ(profile.value_or(QString()), home.path(root + u'/' + QLatin1String(c.expected)));
    }
}

// The files are empty because only names matter. The expected list gives the main book, then
// collected addresses, then numbered books with 1 before 12, and leaves out the -wal file and
// unrelated .sqlite files.
TEST(ThunderbirdProfiles, AProfileHoldsItsMainBookCollectedAddressesAndNumberedBooks) {
    QTemporaryDir profile;
    for (const char* name :
         {"abook.sqlite", "history.sqlite", "abook-1.sqlite", "abook-12.sqlite", "abook.sqlite-wal", "other.sqlite"}) {
        QFile file(profile.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList names;
    for (const QString& file : Thunderbird::addressBookFiles(profile.path()))
        names.append(QFileInfo(file).fileName());
    EXPECT_EQ(names, (QStringList{"abook.sqlite", "history.sqlite", "abook-1.sqlite", "abook-12.sqlite"}));
}

// --- vCard files ----------------------------------------------------------------------

TEST(VCardText, EveryVersionShowsNamesAndEveryAddress) {
    // Each case gives one vCard text and the display lines it must yield, in order.
    struct Case {
        const char* what;
        const char* text;
        QStringList expected;
    } const cases[] = {
        {"2.1, quoted-printable with a soft line break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BC=\r\nller\r\n"
         "EMAIL;INTERNET;PREF:jm@example.org\r\nEMAIL;INTERNET:juergen@example.de\r\nEND:VCARD\r\n",
         {QString::fromUtf8("J\xc3\xbcrgen M\xc3\xbcller <jm@example.org>"),
          QString::fromUtf8("J\xc3\xbcrgen M\xc3\xbcller <juergen@example.de>")}},
        {"3.0, folded lines",
         "BEGIN:VCARD\nVERSION:3.0\nN:Smith;Ann;;;\nFN:Ann\n  Smith\nEMAIL;TYPE=INTERNET,HOME:ann@exam\n "
         "ple.org\nEND:VCARD\n",
         {QStringLiteral("Ann Smith <ann@example.org>")}},
        {"4.0, UTF-8, two cards in one file",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e\r\nEMAIL:yamada@example."
         "jp\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xce\x9d\xce\xaf\xce\xba\xce\xbf\xcf\x82\r\nEMAIL;TYPE=work:nikos@example."
         "gr\r\nEND:VCARD\r\n",
         {QString::fromUtf8("\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e <yamada@example.jp>"),
          QString::fromUtf8("\xce\x9d\xce\xaf\xce\xba\xce\xbf\xcf\x82 <nikos@example.gr>")}},
        {"no formatted name: given and family name",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Bo;;;\r\nEMAIL:bo@example.se\r\nEND:VCARD\r\n",
         {QStringLiteral("Bo Berg <bo@example.se>")}},
        {"no name at all, and a card without address",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:x@example.org\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:No "
         "Mail\r\nEND:VCARD\r\n",
         {QStringLiteral("x@example.org")}},
        {"not a vCard", "hello\nworld\n", {}},
    };
    // addressesOfVCards parses bytes already in memory; "test.vcf" is only the source name the
    // results carry.
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(addressesOfVCards(QByteArray(c.text), QStringLiteral("test.vcf"))), c.expected) << c.what;
}

// Two cards, the first in the first line of the file.
const char kTwoCards[] = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xc3\x89mile Zola\r\nEMAIL:emile@example.fr\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n";

// Re-encodes UTF-8 test text into the given encoding, with or without a byte-order mark.
QByteArray encoded(const QByteArray& utf8, QStringConverter::Encoding encoding, bool byteOrderMark) {
    QStringEncoder encode(encoding, byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encode(QString::fromUtf8(utf8));
}

TEST(VCardFile, EveryEncodingAndLineEndGivesEveryCard) {
    const QByteArray crlf(kTwoCards);
    // LF-only and CR-only copies are derived from the same two cards, so every case must give the
    // same two lines.
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QByteArray cr = crlf;
    cr.replace("\r\n", "\r");
    struct Case {
        const char* what;
        // The big-endian case without a mark uses LF endings, so UTF-16 is also covered with a
        // different line end. The two cases without a mark require the reader to find the encoding
        // from the bytes alone.
        QByteArray bytes;
    } const cases[] = {
        {"UTF-8, CR LF", crlf},
        {"UTF-8, LF", lf},
        {"UTF-8 with a byte-order mark", encoded(crlf, QStringConverter::Utf8, true)},
        {"UTF-16 little-endian with a byte-order mark", encoded(crlf, QStringConverter::Utf16LE, true)},
        {"UTF-16 big-endian with a byte-order mark", encoded(crlf, QStringConverter::Utf16BE, true)},
        {"UTF-16 little-endian without a byte-order mark", encoded(crlf, QStringConverter::Utf16LE, false)},
        {"UTF-16 big-endian without a byte-order mark", encoded(lf, QStringConverter::Utf16BE, false)},
        {"CR alone ends lines", cr},
        {"UTF-8 with a byte-order mark and CR alone", encoded(cr, QStringConverter::Utf8, true)},
        {"UTF-16 with a byte-order mark and CR alone", encoded(cr, QStringConverter::Utf16LE, true)},
    };
    // One home for all cases: each write replaces people.vcf.
    PrivateHome home;
    for (const Case& c : cases) {
        home.write(QStringLiteral("people.vcf"), c.bytes);
        const AddressBookContents contents = readVCardFile(home.path(QStringLiteral("people.vcf")));
        EXPECT_EQ(linesOf(contents.addresses), (QStringList{QString::fromUtf8("\xc3\x89mile Zola <emile@example.fr>"),
                                                            "Ann Smith <ann@example.org>"}))
            << c.what;
        EXPECT_TRUE(contents.notes.isEmpty()) << c.what;
    }
}

TEST(VCardFile, AFileWithoutACardGivesANote) {
    PrivateHome home;
    // An empty file, text with no card, and 64 NUL bytes must each give exactly one Unreadable
    // note and no addresses.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("hello\r\nworld\r\n"), QByteArray(64, '\0')}) {
        home.write(QStringLiteral("nothing.vcf"), bytes);
        const AddressBookContents contents = readVCardFile(home.path(QStringLiteral("nothing.vcf")));
        EXPECT_TRUE(contents.addresses.isEmpty());
        ASSERT_EQ(contents.notes.size(), 1) << bytes.toStdString();
        EXPECT_EQ(contents.notes[0].problem, BookProblem::Unreadable);
    }
}

TEST(VCardFile, AnUnreadableFileGivesANote) {
    // The note must name the path exactly as it was given.
    const AddressBookContents contents = readVCardFile(QStringLiteral("/nonexistent/people.vcf"));
    EXPECT_TRUE(contents.addresses.isEmpty());
    ASSERT_EQ(contents.notes.size(), 1);
    EXPECT_EQ(contents.notes[0].book, QStringLiteral("/nonexistent/people.vcf"));
}

// --- Every desktop book together --------------------------------------------------

const char kKdeCard[] = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kai Krause\r\nEMAIL:kai@example.de\r\nEND:VCARD\r\n";

// A home with a Thunderbird profile (a good book and a damaged one) and a
// card in KDE's local contact folder.
void fillHome(const PrivateHome& home) {
    // One profile marked Default=1, so readDesktopAddressBooks reads p.default.
    home.write(QStringLiteral(".thunderbird/profiles.ini"), "[Profile0]\nIsRelative=1\nPath=p.default\nDefault=1\n");
    {
        SqliteBook book(home.path(QStringLiteral(".thunderbird/p.default/abook.sqlite")), kCurrentLayout,
                        kCurrentCards);
    }
    // 2048 copies of one byte have no SQLite header, so this numbered book must give a note while
    // the others are still read.
    home.write(QStringLiteral(".thunderbird/p.default/abook-1.sqlite"), QByteArray(2048, '\x11'));
    home.write(QStringLiteral(".local/share/contacts/kai.vcf"), kKdeCard);
}

TEST(DesktopBooks, ADamagedBookLeavesTheOthersReadable) {
    PrivateHome home;
    fillHome(home);
    const AddressBookContents all = readDesktopAddressBooks();
    // Four lines: three from abook.sqlite and one from the KDE card.
    EXPECT_EQ(linesOf(all.addresses).size(), 4);
    EXPECT_TRUE(linesOf(all.addresses).contains(QStringLiteral("Kai Krause <kai@example.de>")));
    EXPECT_TRUE(linesOf(all.addresses).contains(QStringLiteral("Ann Smith <ann@example.org>")));
    ASSERT_EQ(all.notes.size(), 1);
    // The single note names the damaged numbered book.
    EXPECT_TRUE(all.notes[0].book.endsWith(QStringLiteral("abook-1.sqlite")));
}

TEST(DesktopBooks, AnEmptyHomeHasNoBooksAndNoNotes) {
    PrivateHome home;
    // With no books anywhere, notes must stay empty as well: a missing book is not reported as a
    // problem.
    const AddressBookContents all = readDesktopAddressBooks();
    EXPECT_TRUE(all.addresses.isEmpty());
    EXPECT_TRUE(all.notes.isEmpty());
}

// --- The dialog's logic -------------------------------------------------------------

TEST(AddressPickerLogic, SortsByNameSearchesNameAndAddressAndShowsEachLineOnce) {
    // Names sort in the user's language ("C" would put accented letters last).
    const QLocale before;
    // setDefault changes the locale for the whole process, so the old one is saved above and set
    // back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AddressPicker picker;
    // Each entry is name, address and book, and the second brace list holds the notes. zoe's name
    // is her own address, so she is shown as a bare address, and the nameless entry has an empty
    // name.
    picker.add({{{QStringLiteral("zoe@example.org"), QStringLiteral("zoe@example.org"), QStringLiteral("a")},
                 {QString(), QStringLiteral("nameless@example.org"), QStringLiteral("a")},
                 {QString::fromUtf8("\xc3\x89mile Zola"), QStringLiteral("emile@example.fr"), QStringLiteral("a")},
                 {QStringLiteral("anna"), QStringLiteral("anna@example.org"), QStringLiteral("a")}},
                {{QStringLiteral("broken.sqlite"), QStringLiteral("file is not a database")}}});
    // The same person from a second book shows once.
    picker.add({{{QStringLiteral("anna"), QStringLiteral("ANNA@example.org"), QStringLiteral("b")}}, {}});

    QStringList shown;
    for (qsizetype row = 0; row < picker.visibleCount(); ++row)
        shown.append(picker.visibleLine(row));
    // Named lines come in name order with the Zola entry between anna and zoe. An entry whose name
    // is its address shows only the address, and the nameless line comes last.
    EXPECT_EQ(shown, (QStringList{"anna <anna@example.org>", QString::fromUtf8("\xc3\x89mile Zola <emile@example.fr>"),
                                  "zoe@example.org", "nameless@example.org"}));
    // Notes are kept from the first add; the second add brings none.
    ASSERT_EQ(picker.notes().size(), 1);

    struct Case {
        const char* search;
        QStringList addresses;
    } const cases[] = {
        {"ZOLA", {"emile@example.fr"}},
        {"\xc3\xa9mile", {"emile@example.fr"}},
        {"example.org", {"anna@example.org", "zoe@example.org", "nameless@example.org"}},
        {"  anna ", {"anna@example.org"}},
        {"nobody", {}},
        {"", {"anna@example.org", "emile@example.fr", "zoe@example.org", "nameless@example.org"}},
    };
    for (const Case& c : cases) {
        picker.setSearch(QString::fromUtf8(c.search));
        QStringList found;
        for (qsizetype row = 0; row < picker.visibleCount(); ++row)
            found.append(picker.visibleAt(row)->address);
        EXPECT_EQ(found, c.addresses) << c.search;
    }
    // visibleAt returns no entry for rows outside 0 to visibleCount() - 1.
    EXPECT_FALSE(picker.visibleAt(-1));
    EXPECT_FALSE(picker.visibleAt(picker.visibleCount()));
    QLocale::setDefault(before);
}

TEST(AddressPickerLogic, SortsNamesInTheUsersLanguageNotByCodePoint) {
    const QLocale before;
    struct Case {
        QLocale locale;
        QStringList names; // in the expected order
    } const cases[] = {
        // No language set (LANG=C): still letters' order, never code points.
        {QLocale::c(),
         {QString::fromUtf8("\xc3\x89mile"), QStringLiteral("Olaf"), QString::fromUtf8("\xc3\x96zil"),
          QString::fromUtf8("Zo\xc3\xab")}},
        {QLocale(QLocale::German, QLocale::Germany),
         {QString::fromUtf8("\xc3\x89mile"), QStringLiteral("Olaf"), QString::fromUtf8("\xc3\x96zil"),
          QString::fromUtf8("Zo\xc3\xab")}},
        {QLocale(QLocale::Swedish, QLocale::Sweden),
         {QString::fromUtf8("\xc3\x89mile"), QStringLiteral("Olaf"), QString::fromUtf8("Zo\xc3\xab"),
          QString::fromUtf8("\xc3\x96zil")}},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        AddressPicker picker;
        AddressBookContents contents;
        // Names are added in reverse of the expected order, so a match proves that sorting
        // happened rather than insertion order kept. Each address is the name in lower case plus
        // "@example.org".
        for (auto name = c.names.crbegin(); name != c.names.crend(); ++name)
            contents.addresses.append({*name, name->toLower() + QStringLiteral("@example.org"), QStringLiteral("a")});
        picker.add(contents);
        QStringList shown;
        for (qsizetype row = 0; row < picker.visibleCount(); ++row)
            shown.append(picker.visibleAt(row)->name);
        EXPECT_EQ(shown, c.names) << c.locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

// --- The picked line handed to the mail client ------------------------------------

TEST(PickedMailbox, TheNameIsQuotedSoThatItStaysOneDisplayName) {
    // Each case gives the line MailHandover::mailbox must build and the name splitMailbox must
    // read back from it.
    struct Case {
        const char* name;
        const char* address;
        const char* expected;
        const char* nameBack; // what the contact editor reads back as the name
    } const cases[] = {
        {"Ann Smith", "ann@example.org", "Ann Smith <ann@example.org>", "Ann Smith"},
        {"J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz", "jm@example.de",
         "J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz <jm@example.de>", "J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz"},
        {"", "ann@example.org", "ann@example.org", ""},
        {"ANN@example.org", "ann@example.org", "ann@example.org", ""},
        {"Smith, Ann", "ann@example.org", "\"Smith, Ann\" <ann@example.org>", "Smith, Ann"},
        {"J. Smith", "j@example.org", "\"J. Smith\" <j@example.org>", "J. Smith"},
        {"Ann \"Nan\" Smith", "ann@example.org", "\"Ann \\\"Nan\\\" Smith\" <ann@example.org>", "Ann \"Nan\" Smith"},
        {"back\\slash", "b@example.org", "\"back\\\\slash\" <b@example.org>", "back\\slash"},
        {"Eve <eve@evil.example>, Bob", "bob@example.org", "\"Eve <eve@evil.example>, Bob\" <bob@example.org>",
         "Eve <eve@evil.example>, Bob"},
        {"Eve\" <eve@evil.example>, \"x", "bob@example.org", "\"Eve\\\" <eve@evil.example>, \\\"x\" <bob@example.org>",
         "Eve\" <eve@evil.example>, \"x"},
        {"Bob\r\nBcc: eve@evil.example", "bob@example.org", "\"Bob Bcc: eve@evil.example\" <bob@example.org>",
         "Bob Bcc: eve@evil.example"},
        {"Bob\tof\x1b[31m  Berlin", "bob@example.org", "\"Bob of [31m Berlin\" <bob@example.org>",
         "Bob of [31m Berlin"},
        {"Bob", "bob@example.org, eve@evil.example", "\"bob@example.org, eve@evil.example\"", ""},
    };
    for (const Case& c : cases) {
        const QString line = MailHandover::mailbox(QString::fromUtf8(c.name), QString::fromUtf8(c.address));
        EXPECT_EQ(line, QString::fromUtf8(c.expected)) << c.name;
        // One recipient, one line: the recipient-safety rule leaves it as it is.
        EXPECT_EQ(MailHandover::safeRecipient(line), line) << c.name;
        // No line may hold CR or LF, whatever the input.
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << c.name;
        EXPECT_EQ(MailHandover::splitMailbox(line).name, QString::fromUtf8(c.nameBack)) << c.name;
    }
}

// --- The dialog, driven offscreen -----------------------------------------------------

// Runs `act` on the address dialog once it is shown modally and has read
// the books.
void whenDialogShows(std::function<void(AddressDialog&)> act) {
    // A zero timer fires once an event loop runs, which happens inside the modal dialog that the
    // later blocking call opens. It must therefore be scheduled first, and the modal widget it
    // finds is that dialog. It waits up to 30 s for reading to end before acting.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<AddressDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->reading(); }, 30000));
        act(*dialog);
    });
}

// Clicks once to make the line current, then double-clicks at the centre of its rectangle in
// viewport coordinates.
void doubleClickLine(AddressDialog& dialog, int row) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbAddresses"));
    ASSERT_TRUE(list);
    // A row past the end fails here instead of clicking empty space.
    ASSERT_LT(row, list->count());
    QListWidgetItem* item = list->item(row);
    const QPoint centre = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

TEST(AddressDialogWindow, SearchThenDoubleClickReturnsTheAddressInTheToList) {
    PrivateHome home;
    fillHome(home);
    AddressDialogTexts texts;
    texts.caption = QStringLiteral("Select an address by double click");
    whenDialogShows([](AddressDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select an address by double click"));
        auto* notes = dialog.findChild<QLabel*>(QStringLiteral("lbNotes"));
        ASSERT_TRUE(notes);
        EXPECT_FALSE(notes->isHidden());
        // The notes label is shown and names the damaged abook-1.sqlite from fillHome.
        EXPECT_TRUE(notes->text().contains(QStringLiteral("abook-1.sqlite")));
        // "work" matches only the address at work.example.com, so exactly one line remains.
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("edSearch")), QStringLiteral("work"));
        ASSERT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("lbAddresses"))->count(), 1);
        doubleClickLine(dialog, 0);
    });
    const auto picked = DesktopMailClient().pickAddresses(texts, 1);
    ASSERT_TRUE(picked);
    ASSERT_EQ(picked->size(), 1);
    // The recipient class passed to pickAddresses comes back on the picked address.
    EXPECT_EQ(picked->first().recipientClass, 1);
    EXPECT_EQ(
        picked->first().address,
        QString::fromUtf8("J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0 <jm@work.example.com>"));
}

TEST(AddressDialogWindow, CancelReturnsNothingAndOkTakesTheSelectedLine) {
    PrivateHome home;
    fillHome(home);
    // Rejecting the dialog must return no value at all rather than an empty list.
    whenDialogShows([](AddressDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(DesktopMailClient().pickAddresses({}, 1));

    whenDialogShows([](AddressDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbAddresses"));
        // The last row is Kai in name order. Return typed in the search field must accept the
        // dialog with that row.
        list->setCurrentRow(list->count() - 1);
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("edSearch")), Qt::Key_Return);
    });
    const auto picked = DesktopMailClient().pickAddresses({}, 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->first().address, QStringLiteral("Kai Krause <kai@example.de>"));
}

TEST(AddressDialogWindow, NotesSayWhyInTheUsersLanguageNotInTheLibrarysWords) {
    PrivateHome home;
    fillHome(home); // abook-1.sqlite is damaged
    AddressDialogTexts texts;
    // Custom texts stand in for a translation; the check below shows the library's own reasons
    // never reach the label.
    texts.notRead = QString::fromUtf8("Diese Adressb\xc3\xbc"
                                      "cher konnten nicht gelesen werden:");
    texts.bookUnreadable = QString::fromUtf8("besch\xc3\xa4"
                                             "digt oder kein Adressbuch");
    texts.bookNoAccess = QString::fromUtf8("die Datei l\xc3\xa4sst sich nicht \xc3\xb6"
                                           "ffnen");
    AddressDialog dialog(texts);
    dialog.addBooks(readDesktopAddressBooks());
    dialog.openVCardFile(home.path(QStringLiteral("missing.vcf")));
    const QString notes = dialog.findChild<QLabel*>(QStringLiteral("lbNotes"))->text();
    // The heading comes first, then one line per note in the order the notes were added, each
    // "path: " plus the text for its problem. A damaged book gets bookUnreadable and a missing
    // file gets bookNoAccess.
    EXPECT_EQ(notes, texts.notRead + u'\n' + home.path(QStringLiteral(".thunderbird/p.default/abook-1.sqlite")) +
                         QStringLiteral(": ") + texts.bookUnreadable + u'\n' +
                         home.path(QStringLiteral("missing.vcf")) + QStringLiteral(": ") + texts.bookNoAccess);
}

TEST(AddressDialogWindow, TheDialogIsOpenAndAnswersWhileTheBooksAreRead) {
    PrivateHome home;
    fillHome(home);
    std::promise<void> release;
    // A shared future is copied into the reading function, so it stays valid on the reading thread
    // until the promise is set.
    std::shared_future<void> released = release.get_future().share();
    AddressDialog dialog({});
    // The reading function blocks until release is set, so reading is certain to be in progress
    // while the checks below run.
    dialog.readInBackground([released] {
        released.wait();
        return readDesktopAddressBooks();
    });
    dialog.show();
    auto* busy = dialog.findChild<QProgressBar*>(QStringLiteral("pbReading"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbAddresses"));
    auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("edSearch"));
    ASSERT_TRUE(busy && list && search);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_TRUE(dialog.reading());
    EXPECT_EQ(list->count(), 0);
    // The field accepts typing while the books are still being read.
    QTest::keyClicks(search, QStringLiteral("kai"));
    EXPECT_EQ(search->text(), QStringLiteral("kai"));

    release.set_value();
    // Waits up to 30 s for reading to end once it is released.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.reading(); }, 30000));
    EXPECT_FALSE(busy->isVisible());
    // The search typed while reading applies to the books read.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Kai Krause <kai@example.de>"));
    search->clear();
    // Clearing the search shows all four lines of fillHome's books.
    EXPECT_EQ(list->count(), 4);
}

TEST(AddressDialogWindow, AnOpenedVCardFileAddsItsPeople) {
    PrivateHome home;
    home.write(QStringLiteral("Downloads/friends.vcf"), "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Olga\r\nEMAIL;INTERNET:olga@"
                                                        "example.ru\r\nEMAIL;INTERNET:o@example.ru\r\nEND:VCARD\r\n");
    AddressDialog dialog({});
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbAddresses"));
    EXPECT_EQ(list->count(), 0);
    dialog.openVCardFile(home.path(QStringLiteral("Downloads/friends.vcf")));
    ASSERT_EQ(list->count(), 2);
    // Compared as a set, because the test fixes no order between two lines with the same name.
    EXPECT_EQ(QSet<QString>({list->item(0)->text(), list->item(1)->text()}),
              QSet<QString>({QStringLiteral("Olga <o@example.ru>"), QStringLiteral("Olga <olga@example.ru>")}));
    // A missing file adds no lines, keeps the ones already shown, and makes the notes label
    // visible.
    dialog.openVCardFile(home.path(QStringLiteral("Downloads/missing.vcf")));
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("lbNotes"))->isHidden());
}

} // namespace
