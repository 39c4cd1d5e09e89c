// Evolution Data Server's address books, read through its client library
// from a private session bus that activates the real services.
#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

#include "platform/mail/addressbooks/AddressBookReader.h"
#include "platform/mail/AddressPicker.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

// The factory for the reader under test; each test calls read() on a fresh reader after setting
// up, or taking away, the session bus.
std::unique_ptr<AddressBookReader> makeEvolutionReader();

namespace {

// The Evolution Data Server address book service; the first test is skipped when this is not an
// executable file.
const char kFactory[] = "/usr/libexec/evolution-addressbook-factory";

// HOME, the XDG folders and a session bus of the test's own; the bus starts
// the address book services on first use and they end with it.
class PrivateSessionBus {
public:
    // Every variable goes through setEnv, which records its old value for the destructor; if the
    // daemon or its output fails, pid_ stays 0, running() reports false, and no bus address is
    // set.
    PrivateSessionBus() {
        const QString home = dir_.path();
        const QString runtime = home + QStringLiteral("/run");
        QDir().mkpath(runtime);
        // Owner-only access (0700), which the XDG base directory rules require of XDG_RUNTIME_DIR.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setEnv("HOME", home);
        setEnv("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
        setEnv("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        setEnv("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
        setEnv("XDG_RUNTIME_DIR", runtime);
        // The services' GSettings then live in memory and vanish with them, rather than being
        // written under the temporary HOME.
        setEnv("GSETTINGS_BACKEND", QStringLiteral("memory"));

        QProcess daemon;
        // --fork makes dbus-daemon detach, so the started process ends at once and waitForFinished
        // returns; the two --print options write the address and then the pid to standard output,
        // one per line.
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                                     QStringLiteral("--address=unix:path=") + runtime + QStringLiteral("/bus"),
                                                     QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
            return;
        const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() < 2)
            return;
        pid_ = lines[1].trimmed().toInt();
        // Must come before g_bus_get_sync below, which finds the session bus through this
        // variable.
        setEnv("DBUS_SESSION_BUS_ADDRESS", lines[0].trimmed());
        // The bus ends before this process does: that must not end the test.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            // g_bus_get_sync returned a new reference; only the exit-on-close setting is kept on
            // the shared connection.
            g_object_unref(bus);
        }
    }
    // Stops the daemon, then restores the variables in the order they were set; one that was unset
    // before is unset again rather than left empty.
    ~PrivateSessionBus() {
        if (pid_ > 0)
            kill(pid_, SIGTERM);
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    bool running() const { return pid_ > 0; }

private:
    void setEnv(const char* name, const QString& value) {
        // Records whether the variable existed, not only its value, so one that was set but empty
        // comes back as set.
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qputenv(name, value.toUtf8());
    }

    QTemporaryDir dir_;
    pid_t pid_ = 0;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// Adds the cards to the user's own ("Personal") book.
void addToPersonalBook(const std::vector<const char*>& vcards) {
    // ASSERT inside a void helper returns from the helper only; the calling test goes on and then
    // fails on the contents it reads.
    GError* error = nullptr;
    // Reaches the registry on the session bus named at this moment, so it must run after
    // PrivateSessionBus has set DBUS_SESSION_BUS_ADDRESS.
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    ESource* personal = e_source_registry_ref_builtin_address_book(registry);
    // Casting -1 gives the largest guint32 as the wait for the book to connect.
    EClient* client = e_book_client_connect_sync(personal, static_cast<guint32>(-1), nullptr, &error);
    ASSERT_TRUE(client) << (error ? error->message : "");
    for (const char* vcard : vcards) {
        EContact* contact = e_contact_new_from_vcard(vcard);
        // The out-parameter for the new contact's uid is nullptr, so the ids are not kept.
        EXPECT_TRUE(e_book_client_add_contact_sync(E_BOOK_CLIENT(client), contact, E_BOOK_OPERATION_FLAG_NONE, nullptr, nullptr, &error))
            << (error ? error->message : "");
        g_object_unref(contact);
    }
    g_object_unref(client);
    g_object_unref(personal);
    g_object_unref(registry);
}

// The first card has two EMAIL lines and a name in non-ASCII UTF-8, the second one address, so
// three lines of name and address are expected; sorting makes the comparison independent of the
// order the book returns.
TEST(EvolutionBooks, ContactsOfThePersonalBookShowOneLinePerAddress) {
    if (!QFileInfo(QLatin1String(kFactory)).isExecutable())
        GTEST_SKIP() << "Evolution Data Server is not installed";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    addToPersonalBook({
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0\r\n"
        "EMAIL;TYPE=HOME:juergen@example.org\r\nEMAIL;TYPE=WORK:jm@work.example.com\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n",
    });

    // Runs after every add above has returned, so the cards are already in the book.
    const AddressBookContents contents = makeEvolutionReader()->read();
    QStringList lines;
    for (const DesktopAddress& a : contents.addresses)
        lines.append(AddressPicker::lineOf(a));
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Ann Smith <ann@example.org>"),
                                  QString::fromUtf8("J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0 <jm@work.example.com>"),
                                  QString::fromUtf8("J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0 <juergen@example.org>")}));
    EXPECT_TRUE(contents.notes.isEmpty());
    // The desktop's books together hold them as well.
    EXPECT_EQ(readDesktopAddressBooks().addresses.size(), 3);
}

// With no DBUS_SESSION_BUS_ADDRESS the reader has no bus to ask; the expected result is an empty
// list and no notes.
TEST(EvolutionBooks, WithoutASessionBusTheReaderGivesNothing) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const AddressBookContents contents = makeEvolutionReader()->read();
    EXPECT_TRUE(contents.addresses.isEmpty());
    EXPECT_TRUE(contents.notes.isEmpty());
    // Only a non-empty old value is put back; a variable that was unset, or set but empty, stays
    // unset.
    if (!saved.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

} // namespace
