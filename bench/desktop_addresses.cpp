// The address dialog with a large desktop book: a Thunderbird profile whose
// abook.sqlite (WAL, as Thunderbird keeps it) holds 20,000, 80,000 or
// 100,000 addresses, a third of them also in history.sqlite (the same
// person from two books, shown once). Times what pressing "..." costs until
// every line is listed: reading the books (the copy included), removing
// duplicates, sorting by name and filling the dialog's list.
// Goal: 100,000 addresses listed in under 2 s (Release).
//
// usage: bench_desktop_addresses [Google Benchmark options]
#include "mail/contacts/AddressDialog.h"
#include "mail/contacts/readers/AddressBookReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include <sqlite3.h>

namespace {

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

// A book of `contacts` cards with a vCard and the older properties each.
void writeBook(const QString& path, int contacts, int first) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
             "CREATE INDEX properties_card ON properties(card); BEGIN;");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO properties VALUES (?, ?, ?)", -1, &insert, nullptr);
    auto add = [insert](const std::string& card, const char* name, const std::string& value) {
        sqlite3_bind_text(insert, 1, card.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    };
    for (int i = first; i < first + contacts; ++i) {
        const std::string card = "card" + std::to_string(i);
        // Names in no order, with letters beyond ASCII.
        const std::string name =
            std::string(i % 3 ? "\xc3\x89mile " : "Zo\xc3\xab ") + std::to_string((i * 7919) % 1000003);
        const std::string address = "person" + std::to_string(i) + "@example.org";
        add(card, "_vCard", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + name + "\r\nEMAIL:" + address + "\r\nEND:VCARD\r\n");
        add(card, "DisplayName", name);
        add(card, "PrimaryEmail", address);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT;");
    sqlite3_close(db);
}

// A private home with one Thunderbird profile.
class Home {
public:
    explicit Home(int addresses) {
        const QString profile = dir_.filePath(QStringLiteral(".thunderbird/p.default"));
        QDir().mkpath(profile);
        QFile ini(dir_.filePath(QStringLiteral(".thunderbird/profiles.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Profile0]\nIsRelative=1\nPath=p.default\nDefault=1\n");
        ini.close();
        writeBook(profile + QStringLiteral("/abook.sqlite"), addresses, 0);
        writeBook(profile + QStringLiteral("/history.sqlite"), addresses / 3, 0);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

Home& HomeWith(int addresses) {
    static std::map<int, std::unique_ptr<Home>> homes;
    auto& home = homes[addresses];
    if (!home)
        home = std::make_unique<Home>(addresses);
    return *home;
}

void ListDesktopAddresses(benchmark::State& state) {
    const int addresses = static_cast<int>(state.range(0));
    qputenv("HOME", HomeWith(addresses).path().toUtf8());
    qputenv("XDG_DATA_HOME", (HomeWith(addresses).path() + QStringLiteral("/.local/share")).toUtf8());
    int listed = 0;
    for (auto _ : state) {
        AddressDialog dialog({});
        dialog.addBooks(readDesktopAddressBooks());
        listed = dialog.findChild<QListWidget*>(QStringLiteral("lbAddresses"))->count();
    }
    if (listed != addresses)
        state.SkipWithError("not every address is listed once");
}

BENCHMARK(ListDesktopAddresses)->Arg(20000)->Arg(80000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // the desktop's own books stay out
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
