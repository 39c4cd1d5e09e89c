// The backup archive: packing, restoring byte for byte, entries whose
// stream ends at a read block boundary, and damaged or hostile archives.

#include "addressbook/storage/JPGyZIP.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>

namespace {

using namespace std::string_literals;

using test_bytes::I32;

// Compresses at level 9 into a buffer sized by compressBound, then shrinks it to the length
// compress2 wrote back into size.
std::string Zlib(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// One entry as it is stored; size is S, normally the data's length.
std::string Entry(const std::string& name, const std::string& data, std::optional<int32_t> size = {}) {
    // An entry is laid out as the name's length, the name, S, then the zlib stream. Passing size
    // lets tests store an S that disagrees with the data.
    return I32(static_cast<int32_t>(name.size())) + name + I32(size.value_or(static_cast<int32_t>(data.size()))) +
           Zlib(data);
}

std::string RandomBytes(size_t size, uint32_t seed) {
    // A fixed seed gives the same bytes on every run. Random bytes barely compress, so the packed
    // size follows the input length almost one for one, which the block-boundary search relies on.
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

// Text that compresses well, as a table file does.
std::string TableLikeBytes(size_t size) {
    std::string out;
    // Appends numbered records until size is reached, then cuts to exactly size, so the last
    // record may be partial.
    for (int i = 0; out.size() < size; ++i)
        out += "\x05\0\0\0Photo" + std::to_string(i) + ".jpg\x04\0\0\0Name\x10\0\0\0name@example.org"s;
    out.resize(size);
    return out;
}

class BackupArchive : public ::testing::Test {
protected:
    // Archives are kept in other, so target's listing shows only what a restore wrote and source
    // holds only the inputs.
    TempDir source, target, other;
    std::vector<UnpackFailure> reported;

    UnpackFailureReport Reporter() {
        // Collects every failure the unpacker reports, so a test can check that exactly one
        // RestoreError was raised, not just that the call failed.
        return [this](UnpackFailure why) { reported.push_back(why); };
    }

    // Writes the given bytes as an archive file in other, then unpacks it into target.
    bool Restore(const std::string& archiveBytes) {
        other.write("in.plo", archiveBytes);
        return UnpackFiles(other.path("in.plo"), target.dir(), Reporter());
    }
};

TEST_F(BackupArchive, TableAndPhotosRestoreByteForByte) {
    // The inputs mix highly compressible data, random data, a small file and a half-and-half file,
    // so both deflate paths are exercised.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"ADatabase.mlb", TableLikeBytes(300000)},
        {"Photo010203040506.jpg", RandomBytes(150000, 1)},
        {"empty.jpg", RandomBytes(587, 2)},
        {"AddPhoto.jpg", RandomBytes(70000, 3) + TableLikeBytes(70000)},
    };
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        source.write(name, bytes);
        paths.push_back(source.path(name));
    }
    ASSERT_TRUE(PackFiles(paths, other.path("BackUp.plo")));
    const std::string archive = other.read("BackUp.plo");
    // The archive begins with the file count 4. The first entry then has name length 13, the name,
    // S = 300000 and the first two bytes of its zlib stream; substr takes those 4 + 13 + 4 + 2
    // bytes.
    EXPECT_EQ(archive.substr(0, 4), I32(4));
    EXPECT_EQ(archive.substr(4, 4 + 13 + 4 + 2), I32(13) + "ADatabase.mlb" + I32(300000) + "\x78\xDA");

    ASSERT_TRUE(UnpackFiles(other.path("BackUp.plo"), target.dir(), Reporter()));
    EXPECT_TRUE(reported.empty());
    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(target.read(name) == bytes) << name;
    // The target holds only the four restored files, so no temporary files remain after a
    // successful restore.
    EXPECT_EQ(target.names().size(), files.size()); // no private files left behind
    EXPECT_EQ(other.names(), (std::set<std::string>{"BackUp.plo"}));
}

TEST_F(BackupArchive, StreamsEndingAtAReadBlockBoundary) {
    // The first stream's end is put at every offset from a few bytes before
    // to a few after the start of the second read block, so that the next
    // entry begins in leftovers, at a block start or inside the check value.
    const auto block = static_cast<int64_t>(archive_limits::ReadBlock);
    const std::string second = TableLikeBytes(5000);
    source.write("second.jpg", second);
    for (int64_t offset = -6; offset <= 6; ++offset) {
        // Starts just under one block and corrects the input length by how far the packed size
        // missed. For example, a packed size of block + 40 at offset 0 takes 40 bytes off the
        // input. This repeats up to 20 times, because compression makes the size only nearly
        // linear.
        int64_t size = block - 100;
        std::string first;
        for (int attempt = 0; attempt < 20; ++attempt) {
            first = RandomBytes(static_cast<size_t>(size), 7);
            source.write("first.jpg", first);
            ASSERT_TRUE(PackFiles({source.path("first.jpg")}, other.path("one.plo")));
            const auto end = static_cast<int64_t>(other.read("one.plo").size());
            if (end == block + offset)
                break;
            size += block + offset - end;
        }
        // Fails the test if the search never hit the exact length, so every offset really is
        // covered.
        ASSERT_EQ(static_cast<int64_t>(other.read("one.plo").size()), block + offset);
        // Packs the tuned file first and a second file after it, so the second entry starts
        // exactly at block + offset in the two-file archive.
        ASSERT_TRUE(PackFiles({source.path("first.jpg"), source.path("second.jpg")}, other.path("two.plo")));
        ASSERT_TRUE(UnpackFiles(other.path("two.plo"), target.dir(), Reporter())) << offset;
        EXPECT_TRUE(target.read("first.jpg") == first) << offset;
        EXPECT_TRUE(target.read("second.jpg") == second) << offset;
    }
}

TEST_F(BackupArchive, ZeroByteFileIsTheEightByteStream) {
    source.write("nothing.jpg", "");
    ASSERT_TRUE(PackFiles({source.path("nothing.jpg")}, other.path("z.plo")));
    // The expected bytes are the count 1, name length 11, the name, S = 0 and then the stream the
    // packer writes for no data.
    EXPECT_EQ(other.read("z.plo"), I32(1) + I32(11) + "nothing.jpg" + I32(0) + "\x78\xDA\x03\x00\x00\x00\x00\x01"s);
    // A file already holding "old" must be truncated to empty, which shows that zero-byte entries
    // are written and not skipped.
    target.write("nothing.jpg", "old");
    ASSERT_TRUE(UnpackFiles(other.path("z.plo"), target.dir(), Reporter()));
    EXPECT_TRUE(target.exists("nothing.jpg"));
    EXPECT_EQ(target.read("nothing.jpg"), "");
}

TEST_F(BackupArchive, PackingFailuresLeaveNoArchive) {
    other.write("BackUp.plo", "earlier archive");
    // An empty file list fails and leaves no archive behind.
    EXPECT_FALSE(PackFiles({}, other.path("new.plo")));
    EXPECT_FALSE(other.exists("new.plo"));

    source.write("a.jpg", "a");
    // A missing second input fails the pack and leaves the earlier archive at the same path
    // unchanged.
    EXPECT_FALSE(PackFiles({source.path("a.jpg"), source.path("missing.jpg")}, other.path("BackUp.plo")));
    EXPECT_EQ(other.read("BackUp.plo"), "earlier archive");
    // A folder is rejected as an input, and so is a target path whose folder does not exist.
    EXPECT_FALSE(PackFiles({source.dir()}, other.path("BackUp.plo"))); // a folder is no file
    EXPECT_FALSE(PackFiles({source.path("a.jpg")}, other.path("no-such-folder/x.plo")));

    source.write("big.jpg", RandomBytes(200000, 4));
    {
        // The limit is scoped by the braces, so it is lifted before the reads that check the old
        // archive survived.
        FileSizeLimit limit(50000); // the disk fills up part way
        EXPECT_FALSE(PackFiles({source.path("big.jpg")}, other.path("BackUp.plo")));
    }
    EXPECT_EQ(other.read("BackUp.plo"), "earlier archive");
    EXPECT_EQ(other.names(), (std::set<std::string>{"BackUp.plo"}));
}

TEST_F(BackupArchive, EmptyOrNegativeCountRestoresNothing) {
    for (int32_t count : {0, -3}) {
        // A count of zero or below succeeds and writes nothing; the bytes after the count are
        // never read.
        EXPECT_TRUE(Restore(I32(count) + "whatever follows"));
        EXPECT_TRUE(target.names().empty());
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(BackupArchive, MissingArchiveIsReportedAsNotOpened) {
    EXPECT_FALSE(UnpackFiles(other.path("missing.plo"), target.dir(), Reporter()));
    EXPECT_EQ(reported, std::vector<UnpackFailure>{UnpackFailure::CannotOpenArchive});
    // Without a reporter only the false result is observable.
    EXPECT_FALSE(UnpackFiles(other.dir(), target.dir())); // a folder, and no reporter
}

TEST_F(BackupArchive, CutShortInsideTheSecondEntry) {
    const std::string table = TableLikeBytes(40000), photo = RandomBytes(90000, 5);
    const std::string whole = I32(2) + Entry("ADatabase.mlb", table) + Entry("photo.jpg", photo);
    const size_t secondStart = 4 + Entry("ADatabase.mlb", table).size();
    // The cuts fall inside the second entry's name length, 2 bytes into its S (after 4 + 9 bytes
    // of length and "photo.jpg"), inside its stream, and one byte before the archive ends.
    for (size_t cut : {secondStart + 2, secondStart + 4 + 9 + 2, secondStart + 40, whole.size() - 1}) {
        target.write("ADataBase.mlb", "old table");
        target.write("photo.jpg", "old photo");
        reported.clear();
        EXPECT_FALSE(Restore(whole.substr(0, cut))) << cut;
        EXPECT_EQ(reported, std::vector<UnpackFailure>{UnpackFailure::RestoreError});
        // The first entry was already restored over the differently cased "ADataBase.mlb", so
        // entries are committed one at a time and an earlier success is not rolled back.
        EXPECT_TRUE(target.read("ADataBase.mlb") == table) << cut;
        EXPECT_EQ(target.read("photo.jpg"), "old photo") << cut;
        // Exactly the two names remain, so the failed entry left no temporary file in target.
        EXPECT_EQ(target.names(), (std::set<std::string>{"ADataBase.mlb", "photo.jpg"}));
    }
}

TEST_F(BackupArchive, NamesAreReducedToTheirFinalComponent) {
    struct Case {
        std::string stored, written;
    };
    // Each stored name keeps only its last component after '/', '\\' or a drive prefix, whatever
    // the path tries to reach.
    const Case cases[] = {
        {"..\\..\\evil.jpg", "evil.jpg"}, {"../../../tmp/evil2.jpg", "evil2.jpg"}, {"C:evil3.jpg", "evil3.jpg"},
        {"/etc/evil4.jpg", "evil4.jpg"},  {"sub\\dir/evil5.jpg", "evil5.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Restore(I32(1) + Entry(c.stored, "x"))) << c.stored;
        EXPECT_EQ(target.read(c.written), "x") << c.stored;
    }
    EXPECT_EQ(target.names().size(), std::size(cases));
    // Nothing appeared in other beyond the archive itself, so no name wrote outside target.
    EXPECT_TRUE(other.names() == std::set<std::string>{"in.plo"});
}

TEST_F(BackupArchive, NamesThatAreNoFileNameFail) {
    // Names with no usable final component, a dot, an embedded NUL or only a drive are refused as
    // a RestoreError.
    for (const std::string& stored : {"..\\.."s, "dir/"s, "."s, "a\0b"s, "C:"s}) {
        reported.clear();
        EXPECT_FALSE(Restore(I32(1) + Entry(stored, "x"))) << stored;
        EXPECT_EQ(reported, std::vector<UnpackFailure>{UnpackFailure::RestoreError});
    }
    EXPECT_TRUE(target.names().empty());
}

TEST_F(BackupArchive, EntryNamesResolveWithoutCase) {
    target.write("ADataBase.mlb", "old");
    target.write("Photo1.JPG", "old photo");
    // Entries replace existing files whose names differ only in case, and the existing spelling on
    // disk is kept.
    ASSERT_TRUE(Restore(I32(2) + Entry("ADatabase.mlb", "new") + Entry("photo1.jpg", "new photo")));
    EXPECT_EQ(target.names(), (std::set<std::string>{"ADataBase.mlb", "Photo1.JPG"}));
    EXPECT_EQ(target.read("ADataBase.mlb"), "new");
    EXPECT_EQ(target.read("Photo1.JPG"), "new photo");
}

TEST_F(BackupArchive, PackedFilesAreFoundWithoutCaseAndStoredUnderTheGivenName) {
    source.write("ADataBase.mlb", "table");
    ASSERT_TRUE(PackFiles({source.path("ADatabase.mlb")}, other.path("b.plo")));
    // The input file is found despite the case difference, but the archive stores the spelling
    // that was passed in.
    EXPECT_EQ(other.read("b.plo").substr(0, 4 + 4 + 13), I32(1) + I32(13) + "ADatabase.mlb");
}

TEST_F(BackupArchive, DamagedEntriesLeaveExistingFilesUntouched) {
    const std::string data = TableLikeBytes(100000);
    std::string badCheck = Entry("a.jpg", data);
    // Flips a bit in the last byte of the entry, which is the end of the stream's check value, so
    // only that check can catch it.
    badCheck.back() ^= 0x01; // Adler-32 value
    std::string badData = Entry("a.jpg", data);
    // The offset 4 + 5 + 4 skips the name length, "a.jpg" and S, then goes 10 bytes into the
    // stream, into its compressed data.
    badData[4 + 5 + 4 + 10] ^= 0x55;
    struct Case {
        const char* what;
        std::string archive;
    };
    // Every case must fail as one RestoreError and keep the existing "old" file. An S off by one
    // either way fails, and so does a count far larger than the entries present.
    const Case cases[] = {
        {"check value wrong", I32(1) + badCheck},
        {"deflate data damaged", I32(1) + badData},
        {"stream longer than S", I32(1) + Entry("a.jpg", data, 99999)},
        {"stream shorter than S", I32(1) + Entry("a.jpg", data, 100001)},
        {"S negative", I32(1) + Entry("a.jpg", data, -5)},
        {"S beyond any deflate ratio", I32(1) + Entry("a.jpg", "", INT32_MAX)},
        {"name length negative", I32(1) + I32(-4) + "a.jpg"},
        {"name length huge", I32(1) + I32(INT32_MAX) + "a.jpg"},
        {"no zlib header", I32(1) + I32(5) + "a.jpg" + I32(3) + "abc" + std::string(20, '\0')},
        {"count beyond the file", I32(1000000) + Entry("a.jpg", "x")},
    };
    for (const auto& c : cases) {
        target.write("a.jpg", "old");
        reported.clear();
        EXPECT_FALSE(Restore(c.archive)) << c.what;
        EXPECT_EQ(reported, std::vector<UnpackFailure>{UnpackFailure::RestoreError}) << c.what;
        EXPECT_TRUE(target.read("a.jpg") == "old") << c.what;
        EXPECT_EQ(target.names(), std::set<std::string>{"a.jpg"}) << c.what;
    }
}

TEST_F(BackupArchive, BytesAfterTheLastEntryAreIgnored) {
    // Once count entries are read, any remaining bytes are not looked at.
    EXPECT_TRUE(Restore(I32(1) + Entry("a.jpg", "abc") + "trailing garbage"));
    EXPECT_EQ(target.read("a.jpg"), "abc");
}

TEST_F(BackupArchive, RestoreFailsCleanlyOnAFullDisk) {
    target.write("a.jpg", "old");
    const std::string archive = I32(1) + Entry("a.jpg", TableLikeBytes(500000));
    other.write("in.plo", archive);
    {
        FileSizeLimit limit(100000);
        // The write limit hits part way through writing the 500000 restored bytes, and the old
        // file must survive it.
        EXPECT_FALSE(UnpackFiles(other.path("in.plo"), target.dir(), Reporter()));
    }
    EXPECT_EQ(target.read("a.jpg"), "old");
    EXPECT_EQ(target.names(), std::set<std::string>{"a.jpg"});
}

TEST_F(BackupArchive, RestoresBeyondTheBudgetsAreRefused) {
    // A table file of zeros beyond 16 MB packs into a few kilobytes.
    const std::string tooBig(archive_limits::MaxEntryBytes + 1, '\0');
    const std::string atBudget(archive_limits::MaxEntryBytes, '\0');
    // One more empty entry than MaxEntries, with the count saying so.
    std::string manyEntries = I32(archive_limits::MaxEntries + 1);
    const std::string emptyEntry = Entry("e.jpg", "");
    for (int32_t i = 0; i <= archive_limits::MaxEntries; ++i)
        manyEntries += emptyEntry;
    struct Case {
        const char* what;
        std::string archive;
        bool restores;
    };
    const Case cases[] = {
        {"an entry at the size budget", I32(1) + Entry("ADatabase.mlb", atBudget), true},
        {"an entry beyond it", I32(1) + Entry("ADatabase.mlb", tooBig), false},
        {"more entries than the budget", manyEntries, false},
    };
    for (const auto& c : cases) {
        target.write("ADatabase.mlb", "old");
        reported.clear();
        EXPECT_EQ(Restore(c.archive), c.restores) << c.what;
        if (c.restores) {
            // An entry of exactly MaxEntryBytes restores in full; the limit refuses only what is
            // beyond it.
            EXPECT_EQ(target.read("ADatabase.mlb").size(), atBudget.size()) << c.what;
            continue;
        }
        EXPECT_EQ(reported, std::vector<UnpackFailure>{UnpackFailure::RestoreError}) << c.what;
        EXPECT_EQ(target.read("ADatabase.mlb"), "old") << c.what;
        EXPECT_EQ(target.names(), std::set<std::string>{"ADatabase.mlb"}) << c.what;
    }
}

TEST_F(BackupArchive, FilesARestoreWouldRefuseAreNotPacked) {
    source.write("big.jpg", "x");
    // resize_file sets the length without writing the data; packing must refuse the file and
    // create no archive.
    std::filesystem::resize_file(source.path("big.jpg"), archive_limits::MaxEntryBytes + 1);
    EXPECT_FALSE(PackFiles({source.path("big.jpg")}, other.path("b.plo")));
    EXPECT_FALSE(other.exists("b.plo"));
}

} // namespace
