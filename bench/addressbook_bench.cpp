// Address book storage: saving and loading a table of 10,000 contacts in
// each file format, and packing and restoring a backup of that table with
// photos, beside gzip -9 over the same files.

#include "addressbook/storage/JPGyZIP.h"
#include "addressbook/storage/mlb2.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Times saving and loading a generated table of 10,000 contacts under three file names, then
// packing a backup of that table with 22 random-byte photos, unpacking it, and running gzip -9
// over the same files. Every benchmark writes into one temporary folder from Folder(), created on
// first use. BackupFiles() builds the backup's files once, and the pack, gzip and unpack
// benchmarks share them. Sizes are reported as counters after each timing loop.
constexpr int Contacts = 10000;

// A folder for the benchmark's files, removed at the end.
class BenchFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string
    // ending in those six letters; without a folder no benchmark can run, hence the abort.
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "parlora-book-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        // The trailing slash lets path() simply append a file or folder name.
        dir_ = pattern + "/";
    }
    ~BenchFolder() { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return dir_ + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// The function-local static builds the folder on first call and removes it at program exit, after
// every benchmark has run.
BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

TMlb2 ContactTable() {
    TMlb2 table;
    table.AddField("Foto");
    table.AddField("Name");
    table.AddField("Email");
    for (int i = 0; i < Contacts; ++i) {
        table.AddRow();
        // Adding 100000000000 gives every photo name twelve digits, e.g. i = 0 gives
        // Photo100000000000.jpg and i = 9999 gives Photo100000009999.jpg.
        table.SetField("Foto", "Photo" + std::to_string(100000000000LL + i) + ".jpg");
        table.SetField("Name", "Contact number " + std::to_string(i));
        table.SetField("Email", "contact" + std::to_string(i) + "@example.org");
    }
    return table;
}

void SaveBenchmark(benchmark::State& state, const char* name) {
    TMlb2 table = ContactTable();
    const std::string path = Folder().path(name);
    for (auto _ : state)
        if (!table.SaveToFile(path))
            state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * Contacts);
    // Read after the loop, so the counter is the size of the last save, not a per-iteration
    // figure.
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}

void LoadBenchmark(benchmark::State& state, const char* name) {
    TMlb2 written = ContactTable();
    const std::string path = Folder().path(name);
    // Written once, untimed; a failed save here shows up later as "load failed".
    written.SaveToFile(path);
    TMlb2 table;
    for (auto _ : state)
        if (!table.LoadFromFile(path) || table.RowCount() != Contacts)
            state.SkipWithError("load failed");
    state.SetItemsProcessed(state.iterations() * Contacts);
}

BENCHMARK_CAPTURE(SaveBenchmark, mlb, "ADataBase.mlb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadBenchmark, mlb, "ADataBase.mlb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SaveBenchmark, csv, "contacts.csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadBenchmark, csv, "contacts.csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SaveBenchmark, txt, "contacts.txt")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadBenchmark, txt, "contacts.txt")->Unit(benchmark::kMillisecond)->UseRealTime();

// The files of a backup: the table of 10,000 contacts, the two pictures
// and twenty photos (JPEG data is nearly incompressible, as random bytes).
const std::vector<std::string>& BackupFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> paths;
        const std::string photos = Folder().path("photos/");
        fs::create_directories(photos);
        TMlb2 table = ContactTable();
        table.SaveToMLB(photos + "ADatabase.mlb");
        paths.push_back(photos + "ADatabase.mlb");
        // The fixed seed gives the same bytes every run, so archive sizes stay comparable between
        // runs.
        std::mt19937 random(7);
        for (int i = 0; i < 22; ++i) {
            // The first two files are 1000 bytes and the other twenty are 60000 bytes: 2 × 1000 +
            // 20 × 60000 = 1,202,000 bytes besides the table.
            std::string bytes(i < 2 ? 1000 : 60000, '\0');
            for (char& c : bytes)
                c = static_cast<char>(random());
            // i = 0 is empty.jpg, i = 1 is AddPhoto.jpg, and i = 2 to 21 are Photo2.jpg to
            // Photo21.jpg.
            const std::string path = photos + (i == 0   ? "empty.jpg"
                                               : i == 1 ? "AddPhoto.jpg"
                                                        : "Photo" + std::to_string(i) + ".jpg");
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            paths.push_back(path);
        }
        return paths;
    }();
    return files;
}

// Sums the sizes on each call; callers use it only after their timing loop.
int64_t BackupBytes() {
    int64_t total = 0;
    for (const auto& path : BackupFiles())
        total += static_cast<int64_t>(fs::file_size(path));
    return total;
}

void PackArchive(benchmark::State& state) {
    const std::string archive = Folder().path("BackUp.plo");
    for (auto _ : state)
        if (!PackFiles(BackupFiles(), archive))
            state.SkipWithError("packing failed");
    // Throughput counts the input files' bytes, not the archive's.
    state.SetBytesProcessed(state.iterations() * BackupBytes());
    state.counters["archive_bytes"] = static_cast<double>(fs::file_size(archive));
}
BENCHMARK(PackArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files through gzip at its best compression, as a yardstick.
void Gzip9(benchmark::State& state) {
    // With -c, gzip writes each file as its own member, one after another, into the single
    // redirected output; the single quotes keep paths with spaces whole.
    std::string command = "gzip -9 -c";
    for (const auto& path : BackupFiles())
        command += " '" + path + "'";
    command += " > '" + Folder().path("BackUp.gz") + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("gzip failed");
    state.SetBytesProcessed(state.iterations() * BackupBytes());
    state.counters["archive_bytes"] = static_cast<double>(fs::file_size(Folder().path("BackUp.gz")));
}
BENCHMARK(Gzip9)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnpackArchive(benchmark::State& state) {
    const std::string archive = Folder().path("restore.plo");
    // Packed once, untimed, under its own name, so this benchmark does not depend on PackArchive
    // having run.
    PackFiles(BackupFiles(), archive);
    const std::string target = Folder().path("restored/");
    fs::create_directories(target);
    // Each iteration restores into the same folder, over the previous iteration's files.
    for (auto _ : state)
        if (!UnpackFiles(archive, target))
            state.SkipWithError("restore failed");
    state.SetBytesProcessed(state.iterations() * BackupBytes());
}
BENCHMARK(UnpackArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
