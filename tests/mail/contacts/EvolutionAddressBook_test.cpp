// Evolution Data Server's address books, read through its client library
// from a private session bus that activates the real services.
#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

#include "mail/contacts/AddressPicker.h"
#include "mail/contacts/readers/AddressBookReader.h"
#include "support/PrivateSessionBus.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Gives the reader under test; each test reads from a new one, after any environment change it has
// made.
std::unique_ptr<AddressBookReader> makeEvolutionReader();

namespace {

// The personal-book test checks only that this path is an executable file and skips otherwise;
// nothing else here uses it.
const char kFactory[] = "/usr/libexec/evolution-addressbook-factory";

// HOME, the XDG folders and a session bus of the test's own; the bus starts
// the address book services on first use and they end with it.
class EvolutionSession {
public:
    // Every variable points under dir_, so the services the bus starts keep their books, settings
    // and caches in the test's temporary folder.
    EvolutionSession() {
        const QString home = dir_.path();
        const QString runtime = home + QStringLiteral("/run");
        QDir().mkpath(runtime);
        // The XDG base directory rules want the runtime folder to be accessible by its owner alone
        // (mode 0700).
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        // GLib's memory backend keeps settings in the process, so nothing is written to a settings
        // database on disk.
        qputenv("GSETTINGS_BACKEND", "memory");
        // The bus starts the services with the environment it had.
        bus_ = std::make_unique<PrivateSessionBus>();
        // Without a bus, running() reports false and the test's ASSERT stops it.
        if (!bus_->running())
            return;
        // The bus ends before this process does: that must not end the test.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            // The shared connection g_bus_get_sync gives exits the process on close by default;
            // turning that off on this one shared connection covers the later callers that get it
            // too.
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
    }
    // True only when the bus was made and is still running; a constructor that returned early
    // leaves it false.
    bool running() const { return bus_ && bus_->running(); }

private:
    // Declared first, so it is built before dir_ and bus_ and destroyed after them: members go in
    // reverse order, so the bus stops and the folder is removed while the test's variables are
    // still set.
    ScopedEnvironment environment_{"HOME",           "XDG_DATA_HOME",   "XDG_CONFIG_HOME",
                                   "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND"};
    QTemporaryDir dir_;
    std::unique_ptr<PrivateSessionBus> bus_;
};

// Adds the cards to the user's own ("Personal") book.
void addToPersonalBook(const std::vector<const char*>& vcards) {
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    // ASSERT in a void helper returns from the helper only, not from the calling test.
    ASSERT_TRUE(registry) << (error ? error->message : "");
    ESource* personal = e_source_registry_ref_builtin_address_book(registry);
    // (guint32)-1, the largest value, lets the call wait as long as the backend needs to come
    // online.
    EClient* client = e_book_client_connect_sync(personal, static_cast<guint32>(-1), nullptr, &error);
    ASSERT_TRUE(client) << (error ? error->message : "");
    for (const char* vcard : vcards) {
        EContact* contact = e_contact_new_from_vcard(vcard);
        EXPECT_TRUE(e_book_client_add_contact_sync(E_BOOK_CLIENT(client), contact, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                                   nullptr, &error))
            << (error ? error->message : "");
        g_object_unref(contact);
    }
    g_object_unref(client);
    g_object_unref(personal);
    g_object_unref(registry);
}

// Two cards, one of them with two addresses, must give three lines: one per address, each with its
// card's full name.
TEST(EvolutionBooks, ContactsOfThePersonalBookShowOneLinePerAddress) {
    if (!QFileInfo(QLatin1String(kFactory)).isExecutable())
        GTEST_SKIP() << "Evolution Data Server is not installed";
    EvolutionSession bus;
    ASSERT_TRUE(bus.running());
    addToPersonalBook({
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0\r\n"
        "EMAIL;TYPE=HOME:juergen@example.org\r\nEMAIL;TYPE=WORK:jm@work.example.com\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n",
    });

    const AddressBookContents contents = makeEvolutionReader()->read();
    QStringList lines;
    for (const DesktopAddress& a : contents.addresses)
        lines.append(AddressPicker::lineOf(a));
    // The book's order is not fixed, so lines are sorted: 'A' comes before 'J', and the two lines
    // of the same name part at '<jm' before '<ju'.
    lines.sort();
    EXPECT_EQ(
        lines,
        (QStringList{QStringLiteral("Ann Smith <ann@example.org>"),
                     QString::fromUtf8(
                         "J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0 <jm@work.example.com>"),
                     QString::fromUtf8(
                         "J\xc3\xbcrgen M\xc3\xbcller-\xc5\x81ukasz \xe5\xb1\xb1\xe7\x94\xb0 <juergen@example.org>")}));
    EXPECT_TRUE(contents.notes.isEmpty());
    // The desktop's books together hold them as well.
    EXPECT_EQ(readDesktopAddressBooks().addresses.size(), 3);
}

// Runs without EvolutionSession: with no bus address the reader must give no addresses and no
// notes rather than fail.
TEST(EvolutionBooks, WithoutASessionBusTheReaderGivesNothing) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const AddressBookContents contents = makeEvolutionReader()->read();
    EXPECT_TRUE(contents.addresses.isEmpty());
    EXPECT_TRUE(contents.notes.isEmpty());
    // Restored only when it had a value; a variable that was unset stays unset.
    if (!saved.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

} // namespace
