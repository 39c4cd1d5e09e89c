#include "mlb2.h"

#include "StorageFiles.h"
#include "files/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const TypeString = "STRING";
const char* const TypeFloat = "FLOAT";

// Error texts of the loads and saves; the leading digit and hyphen belong
// to each text.
const char* const TextOpenForWriting = "1-Unable to open the file for writing";
const char* const TextWriteFailed = "2-Unable to write the file";
const char* const TextOpenForReadingMLB = "4-Unable to open file for reading";
const char* const TextOpenForReadingCSV = "1-Unable to open the file for reading";
const char* const TextBadSignature = "1-File's Signature must be MLB";
const char* const TextNoTables = "2-number of tables must be at least 1";
const char* const TextNotATable = "3-First Block must be a TABLE";
const char* const TextDamaged = "4-File is damaged or cut short";

// Case folding of the Windows-1252 letters, so that field names compare as
// the ANSI code page's case-insensitive comparison does.
unsigned char FoldAnsi(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A; // S caron
    case 0x8C: return 0x9C; // OE
    case 0x8E: return 0x9E; // Z caron
    case 0x9F: return 0xFF; // Y diaeresis
    default: return c;
    }
}

bool SameTextWithoutCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAnsi(static_cast<unsigned char>(a[i])) != FoldAnsi(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The separator and quote settings are used as one character each; an
// empty setting stands for the default.
char SeparatorOf(const TMlb2& table) { return table.CSVSeparator.empty() ? ';' : table.CSVSeparator.front(); }
char QuoteOf(const TMlb2& table) { return table.QuoteSeparator.empty() ? '"' : table.QuoteSeparator.front(); }

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// ---------------------------------------------------------------- MLB ---

void PutU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutU16(std::string& out, uint16_t v) {
    PutU8(out, static_cast<uint8_t>(v));
    PutU8(out, static_cast<uint8_t>(v >> 8));
}

void PutI32(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
        PutU8(out, static_cast<uint8_t>(u >> shift));
}

void PatchI32(std::string& out, size_t offset, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out[offset + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint8_t>(u >> (8 * i)));
}

void PutString(std::string& out, const std::string& s) {
    PutI32(out, static_cast<int32_t>(s.size()));
    out += s;
}

// What a table file holds, read and checked completely before the table
// is touched.
struct MlbImage {
    struct Field {
        bool isFloat = false;
        std::string name;
    };
    std::string tableName;
    std::vector<Field> fields;
    std::vector<std::vector<std::string>> rows;
};

enum class MlbOutcome { Ok, BadSignature, NoTables, NotATable, Damaged, OverBudget };

// Reads the numbers and strings of a table file from memory; every read is
// checked against the bytes that are left.
class MlbReader {
public:
    explicit MlbReader(std::string_view data) : data_(data) {}

    size_t Left() const { return data_.size() - pos_; }
    void SetBigEndian(bool big) { bigEndian_ = big; }

    bool Bytes(size_t n, std::string_view& out) {
        if (n > Left())
            return false;
        out = data_.substr(pos_, n);
        pos_ += n;
        return true;
    }

    bool U8(uint8_t& v) {
        std::string_view b;
        if (!Bytes(1, b))
            return false;
        v = static_cast<uint8_t>(b[0]);
        return true;
    }

    // A number in the byte order the file's flag gives.
    bool Number(size_t size, uint32_t& v) {
        std::string_view b;
        if (!Bytes(size, b))
            return false;
        v = 0;
        for (size_t i = 0; i < size; ++i) {
            const size_t index = bigEndian_ ? i : size - 1 - i;
            v = (v << 8) | static_cast<uint8_t>(b[index]);
        }
        return true;
    }

    bool I32(int32_t& v) {
        uint32_t u = 0;
        if (!Number(4, u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }

    // A string: its length always least significant byte first, then the
    // bytes, cut at the first zero byte. A negative length or one beyond the
    // end of the file is damage.
    bool String(std::string& out) {
        std::string_view b;
        if (!Bytes(4, b))
            return false;
        uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
        const auto length = static_cast<int32_t>(u);
        if (length < 0 || !Bytes(static_cast<size_t>(length), b))
            return false;
        out.assign(b.substr(0, b.find('\0')));
        return true;
    }

private:
    std::string_view data_;
    size_t pos_ = 0;
    bool bigEndian_ = false;
};

MlbOutcome ReadMlbBody(MlbReader& in, MlbImage& image) {
    uint32_t ignored = 0;
    int32_t fieldCount = 0, rowCount = 0;
    if (!in.Number(4, ignored) || !in.Number(2, ignored) || !in.String(image.tableName) || !in.I32(fieldCount) ||
        !in.I32(rowCount))
        return MlbOutcome::Damaged;
    const size_t fields = fieldCount > 0 ? static_cast<size_t>(fieldCount) : 0;
    const size_t rows = rowCount > 0 ? static_cast<size_t>(rowCount) : 0;
    // Each descriptor takes at least 5 bytes and each row 4 + 4 per field:
    // counts that cannot fit in what is left are damage, found before any
    // memory is set aside for them.
    if (fields > in.Left() / 5)
        return MlbOutcome::Damaged;
    image.fields.resize(fields);
    for (auto& field : image.fields) {
        uint8_t type = 0;
        if (!in.U8(type) || !in.String(field.name))
            return MlbOutcome::Damaged;
        field.isFloat = type == 1;
    }
    if (rows > in.Left() / (4 + 4 * fields))
        return MlbOutcome::Damaged;
    // Counts the file can hold but no address book reaches.
    if (!TMlb2::WithinBudget(fields, rows))
        return MlbOutcome::OverBudget;
    image.rows.resize(rows);
    for (auto& row : image.rows) {
        if (!in.Number(4, ignored))
            return MlbOutcome::Damaged;
        row.resize(fields);
        for (auto& cell : row)
            if (!in.String(cell))
                return MlbOutcome::Damaged;
    }
    return MlbOutcome::Ok;
}

MlbOutcome ReadMlb(std::string_view data, MlbImage& image) {
    MlbReader in(data);
    std::string_view signature;
    if (!in.Bytes(3, signature) || signature != "MLB")
        return MlbOutcome::BadSignature;
    std::string_view formatBytes;
    if (!in.Bytes(3, formatBytes))
        return MlbOutcome::Damaged;
    in.SetBigEndian(formatBytes[2] != 1);
    uint32_t tables = 0, reserved = 0, blockType = 0;
    if (!in.Number(2, tables))
        return MlbOutcome::Damaged;
    if (tables < 1)
        return MlbOutcome::NoTables;
    if (!in.Number(2, reserved) || !in.Number(2, blockType))
        return MlbOutcome::Damaged;
    if (blockType != 0)
        return MlbOutcome::NotATable;
    return ReadMlbBody(in, image);
}

// ---------------------------------------------------------------- TXT ---

// Reads a file in blocks of 1000 bytes, one character at a time, peeking
// at the character after it across block boundaries.
class TxtCharReader {
public:
    enum class Step { Exhausted, Last, More };

    explicit TxtCharReader(int fd) : fd_(fd) {}

    Step Next(char& current, int& peek) {
        const int c = peeked_ != NotPeeked ? peeked_ : Fetch();
        if (c < 0) {
            peeked_ = NotPeeked;
            return Step::Exhausted;
        }
        current = static_cast<char>(c);
        peek = peeked_ = Fetch();
        return peek < 0 ? Step::Last : Step::More;
    }

private:
    static constexpr int NotPeeked = -2;

    int Fetch() {
        if (pos_ == fill_) {
            if (atEnd_)
                return -1;
            ssize_t n = 0;
            do
                n = ::read(fd_, buffer_, sizeof buffer_);
            while (n < 0 && errno == EINTR);
            if (n <= 0) {
                atEnd_ = true; // a read error ends the file like its end does
                return -1;
            }
            pos_ = 0;
            fill_ = static_cast<int>(n);
        }
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    int fd_;
    char buffer_[1000];
    int pos_ = 0;
    int fill_ = 0;
    bool atEnd_ = false;
    int peeked_ = NotPeeked;
};

struct TxtToken {
    std::string text;
    bool quoted = false;
    char delimiter = ' '; // the separator or CR that ended it
    bool complete = false;
    bool fileEnded = false;
};

TxtToken ReadTxtToken(TxtCharReader& reader, char separator, char quote) {
    using Step = TxtCharReader::Step;
    TxtToken token;
    bool inQuotes = false;
    for (;;) {
        char c = 0;
        int peek = -1;
        Step step = reader.Next(c, peek);
        if (step == Step::Exhausted) {
            token.fileEnded = true;
            return token;
        }
        if (!inQuotes) {
            if (c == quote) {
                inQuotes = true;
                token.quoted = true;
            } else if (c == ' ' || c == '\n') {
                // dropped wherever it stands outside quotes
            } else if (c == separator || c == '\r') {
                token.delimiter = c;
                token.complete = step != Step::Last;
                token.fileEnded = step == Step::Last;
                return token;
            } else {
                token.text += c;
            }
        } else if (c == quote) {
            if (step != Step::Last && peek == static_cast<unsigned char>(quote)) {
                token.text += quote;
                step = reader.Next(c, peek); // the second quote of the pair
            } else {
                inQuotes = false;
            }
        } else {
            token.text += c;
        }
        if (step == Step::Last) {
            token.fileEnded = true;
            return token;
        }
    }
}

enum class TxtLine { Ended, FileEnded, OverBudget };

// The first line names the fields; a token cut by the end of the file
// still names one.
TxtLine ReadTxtFieldNames(TMlb2& table, TxtCharReader& reader) {
    const char separator = SeparatorOf(table), quote = QuoteOf(table);
    for (;;) {
        const TxtToken token = ReadTxtToken(reader, separator, quote);
        if (!token.text.empty() && table.AddField(token.text) && table.FieldCount() > TMlb2::MaxFields)
            return TxtLine::OverBudget;
        if (token.fileEnded)
            return TxtLine::FileEnded;
        if (token.delimiter == '\r')
            return TxtLine::Ended;
    }
}

// The first complete token of a line decides the type of field 1: a bare
// value makes it FLOAT, a quoted one or a bare empty one STRING.
void TypeFirstFieldBy(TMlb2& table, const TxtToken& token) {
    if (!token.text.empty())
        table.SetFieldType(1, token.quoted ? TypeString : TypeFloat);
    else if (!token.quoted)
        table.SetFieldType(1, TypeString);
}

// Every further line is a row; only complete tokens are taken, so a last
// line needs its line end to be read in full. False when the rows go
// beyond the budgets.
bool ReadTxtRows(TMlb2& table, TxtCharReader& reader) {
    const char separator = SeparatorOf(table), quote = QuoteOf(table);
    bool fileEnded = false;
    while (!fileEnded) {
        int position = 0;
        for (;;) {
            const TxtToken token = ReadTxtToken(reader, separator, quote);
            if (token.complete) {
                if (++position == 1) {
                    table.AddRow();
                    if (!TMlb2::WithinBudget(static_cast<size_t>(table.FieldCount()),
                                             static_cast<size_t>(table.RowCount())))
                        return false;
                    TypeFirstFieldBy(table, token);
                }
                if (!token.text.empty())
                    table.SetFieldAt(position, token.text);
            }
            fileEnded = token.fileEnded;
            if (fileEnded || token.delimiter == '\r')
                break;
        }
    }
    return true;
}

// ---------------------------------------------------------------- CSV ---

std::vector<std::string> SplitCsvLine(std::string_view line, char separator) {
    std::vector<std::string> values(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            const char escaped = line[++i];
            if (escaped == 'N' || escaped == 'n')
                values.back() += "\r\n";
            else
                values.back() += escaped;
        } else if (c == '\\') {
            values.back() += c;
        } else if (c == separator) {
            values.emplace_back();
        } else {
            values.back() += c;
        }
    }
    return values;
}

// The lines of a text: each ends at CR LF or at LF; a last line without an
// end still counts, an empty remainder does not.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        size_t lineEnd = end;
        if (lineEnd > start && text[lineEnd - 1] == '\r')
            --lineEnd;
        lines.push_back(text.substr(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

std::string Quoted(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += c;
    }
    out += quote;
    return out;
}

} // namespace

// ------------------------------------------------------ TMlb2ParseCSV ---

std::string TMlb2ParseCSV::EscapeValue(std::string_view value, std::string_view separator) const {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\r')
            out += "\\n";
        else if (c == '\n')
            continue;
        else if (c == '\\')
            out += "\\\\";
        else if (!separator.empty() && c == separator.front()) {
            out += '\\';
            out += c;
        } else
            out += c;
    }
    return out;
}

// -------------------------------------------------------------- TMlb2 ---

TMlb2::TMlb2() { ClearTable(); }

void TMlb2::ClearError() {
    LastErrorCode = 0;
    LastErrorText.clear();
}

void TMlb2::SetError(int code, const char* text) {
    LastErrorCode = code;
    LastErrorText = text;
}

void TMlb2::ClearTable() {
    ClearError();
    fieldNames_.clear();
    fieldTypes_.clear();
    rows_.clear();
    cursor_ = -1;
    BeginningOfFile = true;
    EndOfFile = true;
    Distinct = false;
}

char TMlb2::Separator() const { return SeparatorOf(*this); }

char TMlb2::Quote() const { return QuoteOf(*this); }

int TMlb2::FieldIndex(const std::string& name) const {
    for (size_t i = 0; i < fieldNames_.size(); ++i)
        if (SameTextWithoutCase(fieldNames_[i], name))
            return static_cast<int>(i);
    return -1;
}

bool TMlb2::AddField(const std::string& name) {
    if (IsBlank(name) || FieldIndex(name) >= 0)
        return false;
    fieldNames_.push_back(name);
    fieldTypes_.push_back(TypeString);
    for (auto& row : rows_)
        row.emplace_back();
    return true;
}

std::string TMlb2::GetFieldName(int position) const {
    return position >= 1 && position <= FieldCount() ? fieldNames_[static_cast<size_t>(position - 1)] : std::string();
}

std::string TMlb2::GetFieldType(int position) const {
    return position >= 1 && position <= FieldCount() ? fieldTypes_[static_cast<size_t>(position - 1)] : std::string();
}

void TMlb2::SetFieldType(int position, const std::string& type) {
    if (position >= 1 && position <= FieldCount())
        fieldTypes_[static_cast<size_t>(position - 1)] = type;
}

bool TMlb2::MoveFirst() {
    if (IsEmpty()) {
        cursor_ = -1;
        BeginningOfFile = EndOfFile = true;
        return false;
    }
    cursor_ = 0;
    BeginningOfFile = EndOfFile = false;
    return true;
}

bool TMlb2::MoveLast() {
    if (IsEmpty()) {
        cursor_ = -1;
        BeginningOfFile = EndOfFile = true;
        return false;
    }
    cursor_ = RowCount() - 1;
    BeginningOfFile = EndOfFile = false;
    return true;
}

bool TMlb2::MoveNext() {
    if (IsEmpty() || cursor_ >= RowCount() - 1) {
        EndOfFile = true;
        BeginningOfFile = IsEmpty();
        return false;
    }
    ++cursor_;
    BeginningOfFile = EndOfFile = false;
    return true;
}

bool TMlb2::MoveToRow(int row) {
    if (row < 1 || row > RowCount()) {
        BeginningOfFile = EndOfFile = true;
        return false;
    }
    cursor_ = row - 1;
    BeginningOfFile = EndOfFile = false;
    return true;
}

bool TMlb2::AddRow() {
    rows_.emplace_back(fieldNames_.size());
    return MoveLast();
}

bool TMlb2::DeleteRow(int row) {
    if (row < 1 || row > RowCount())
        return false;
    rows_.erase(rows_.begin() + (row - 1));
    return true;
}

bool TMlb2::DeleteCurrentRow() {
    const int row = CurrentRow();
    const bool deleted = DeleteRow(row);
    // When a following row moved up into the deleted place the cursor now
    // stands on it; otherwise it goes to the new last row (or none).
    if (!(row >= 1 && row <= RowCount()))
        MoveLast();
    return deleted;
}

std::string TMlb2::GetField(const std::string& fieldName) const {
    const int index = FieldIndex(fieldName);
    if (index < 0 || !HasCurrentRow())
        return {};
    return rows_[static_cast<size_t>(cursor_)][static_cast<size_t>(index)];
}

bool TMlb2::SetField(const std::string& fieldName, const std::string& value) {
    const int index = FieldIndex(fieldName);
    if (index < 0)
        return false;
    return SetFieldAt(index + 1, value);
}

bool TMlb2::SetFieldAt(int position, const std::string& value) {
    if (position < 1 || position > FieldCount() || !HasCurrentRow())
        return false;
    rows_[static_cast<size_t>(cursor_)][static_cast<size_t>(position - 1)] = value;
    return true;
}

std::string TMlb2::GetCell(int position, int row) const {
    if (position < 1 || position > FieldCount() || row < 1 || row > RowCount())
        return {};
    return rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(position - 1)];
}

// ------------------------------------------------------------- files ---

std::string TMlb2::FileKind(std::string_view fileName) {
    if (fileName.size() < 3)
        return {};
    std::string kind(fileName.substr(fileName.size() - 3));
    for (char& c : kind)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return kind;
}

bool TMlb2::WithinBudget(std::size_t fields, std::size_t rows) {
    return fields <= static_cast<size_t>(MaxFields) && rows <= static_cast<size_t>(MaxRows) &&
           (fields == 0 || rows <= MaxCells / fields);
}

bool TMlb2::LoadFromFile(const std::string& fileName) {
    ClearError();
    const std::string kind = FileKind(fileName);
    if (kind == "TXT")
        return LoadFromTXT(fileName);
    if (kind == "MLB")
        return LoadFromMLB(fileName);
    return LoadFromCSV(fileName);
}

bool TMlb2::SaveToFile(const std::string& fileName) {
    const std::string kind = FileKind(fileName);
    if (kind == "TXT")
        return SaveToTXT(fileName);
    if (kind == "MLB")
        return SaveToMLB(fileName);
    return SaveToCSV(fileName);
}

std::string TMlb2::TableNameFromFile(const std::string& fileName) {
    const std::string name = storage::FinalComponent(fileName);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

// Every save writes the whole new file beside the old one and puts it in
// place only when it is complete, so that a crash, a full disk or an I/O
// error never leaves a cut table file: the old file stays whole.
bool TMlb2::WriteWholeFile(const std::string& fileName, const std::string& content) {
    files::ReplacementFile file(fileName);
    if (!file.IsOpen()) {
        SetError(3, TextOpenForWriting);
        return false;
    }
    if (!file.Write(content) || !file.Commit()) {
        SetError(3, TextWriteFailed);
        return false;
    }
    return true;
}

std::optional<std::string> TMlb2::EncodeMLB() const {
    // Lengths are stored as 4-byte signed numbers.
    auto fits = [](const std::string& s) { return s.size() <= static_cast<size_t>(INT32_MAX); };
    std::string out;
    out += "MLB";
    PutU8(out, 2);
    PutU8(out, 2);
    PutU8(out, 1);  // numbers least significant byte first
    PutU16(out, 1); // one table
    PutU16(out, 0);
    PutU16(out, 0); // the block is a table
    const size_t blockSizeAt = out.size();
    PutI32(out, 0);
    const size_t blockStart = out.size();
    PutU16(out, 0);
    if (!fits(TableName))
        return std::nullopt;
    PutString(out, TableName);
    PutI32(out, FieldCount());
    PutI32(out, RowCount());
    for (int k = 1; k <= FieldCount(); ++k) {
        PutU8(out, GetFieldType(k) == TypeFloat ? 1 : 0);
        if (!fits(GetFieldName(k)))
            return std::nullopt;
        PutString(out, GetFieldName(k));
    }
    for (const auto& row : rows_) {
        const size_t rowSizeAt = out.size();
        PutI32(out, 0);
        for (const auto& cell : row) {
            if (!fits(cell))
                return std::nullopt;
            PutString(out, cell);
        }
        const size_t rowSize = out.size() - rowSizeAt - 4;
        if (rowSize > static_cast<size_t>(INT32_MAX))
            return std::nullopt;
        PatchI32(out, rowSizeAt, static_cast<int32_t>(rowSize));
    }
    const size_t blockSize = out.size() - blockStart;
    if (blockSize > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    PatchI32(out, blockSizeAt, static_cast<int32_t>(blockSize));
    return out;
}

bool TMlb2::SaveToMLB(const std::string& fileName) {
    ClearError();
    const std::optional<std::string> content = EncodeMLB();
    if (!content) {
        SetError(3, TextWriteFailed);
        return false;
    }
    return WriteWholeFile(fileName, *content);
}

bool TMlb2::LoadFromMLB(const std::string& fileName) {
    ClearError();
    const std::optional<std::string> data = storage::ReadWholeFile(fileName, MaxFileBytes);
    if (!data) {
        SetError(3, TextOpenForReadingMLB);
        return false;
    }
    MlbImage image;
    switch (ReadMlb(*data, image)) {
    case MlbOutcome::BadSignature: SetError(2, TextBadSignature); return false;
    case MlbOutcome::NoTables: SetError(2, TextNoTables); return false;
    case MlbOutcome::NotATable: SetError(2, TextNotATable); return false;
    case MlbOutcome::Damaged: SetError(2, TextDamaged); return false;
    case MlbOutcome::OverBudget: SetError(3, TextOpenForReadingMLB); return false;
    case MlbOutcome::Ok: break;
    }
    // The file is whole: only now is the table replaced.
    ClearTable();
    TableName = image.tableName;
    // A blank or repeated field name is refused; its cells are dropped
    // with it, so that every other cell stays under its own field.
    std::vector<int> positions;
    for (const auto& field : image.fields) {
        if (AddField(field.name)) {
            SetFieldType(FieldCount(), field.isFloat ? TypeFloat : TypeString);
            positions.push_back(FieldCount());
        } else {
            positions.push_back(0);
        }
    }
    for (const auto& cells : image.rows) {
        AddRow();
        for (size_t k = 0; k < cells.size(); ++k)
            if (positions[k] > 0)
                SetFieldAt(positions[k], cells[k]);
    }
    return true;
}

std::string TMlb2::EncodeCSV() const {
    const char separator = Separator();
    const std::string separatorText(1, separator);
    std::string out;
    for (int k = 1; k <= FieldCount(); ++k) {
        if (k > 1)
            out += separator;
        out += GetFieldName(k);
    }
    out += "\r\n";
    // A table with rows but no fields gives one empty line per row.
    for (const auto& row : rows_) {
        for (size_t k = 0; k < row.size(); ++k) {
            if (k > 0)
                out += separator;
            out += parseCSV_.EscapeValue(row[k], separatorText);
        }
        out += "\r\n";
    }
    return out;
}

bool TMlb2::SaveToCSV(const std::string& fileName) {
    ClearError();
    return WriteWholeFile(fileName, EncodeCSV());
}

bool TMlb2::LoadFromCSV(const std::string& fileName) {
    ClearError();
    std::optional<std::string> text;
    if (!IsBlank(fileName))
        text = storage::ReadWholeFile(fileName, MaxFileBytes);
    if (!text) {
        SetError(3, TextOpenForReadingCSV);
        return false;
    }
    const char separator = Separator();
    const std::vector<std::string_view> lines = SplitLines(*text);
    const std::vector<std::string> names =
        lines.empty() ? std::vector<std::string>() : SplitCsvLine(lines[0], separator);
    const auto rows = static_cast<size_t>(std::count_if(lines.begin() + (lines.empty() ? 0 : 1), lines.end(),
                                                        [](std::string_view line) { return !IsBlank(line); }));
    if (!WithinBudget(names.size(), rows)) {
        SetError(3, TextOpenForReadingCSV);
        return false;
    }
    TableName = TableNameFromFile(fileName);
    ClearTable();
    for (const auto& name : names)
        AddField(name);
    for (size_t i = 1; i < lines.size(); ++i) {
        if (IsBlank(lines[i]))
            continue;
        const std::vector<std::string> values = SplitCsvLine(lines[i], separator);
        AddRow();
        // Values beyond the last field have no cell to go to: they are left out.
        for (size_t k = 0; k < values.size() && k < static_cast<size_t>(FieldCount()); ++k)
            SetFieldAt(static_cast<int>(k) + 1, values[k]);
    }
    return true;
}

std::string TMlb2::EncodeTXT() const {
    const char separator = Separator();
    const char quote = Quote();
    std::string out;
    for (int k = 1; k <= FieldCount(); ++k) {
        if (k > 1)
            out += separator;
        out += Quoted(GetFieldName(k), quote);
    }
    out += "\r\n";
    for (const auto& row : rows_) {
        for (size_t k = 0; k < row.size(); ++k) {
            if (k > 0)
                out += separator;
            if (fieldTypes_[k] == TypeString)
                out += Quoted(row[k], quote);
            else
                out += row[k];
        }
        out += "\r\n";
    }
    return out;
}

bool TMlb2::SaveToTXT(const std::string& fileName) {
    ClearError();
    return WriteWholeFile(fileName, EncodeTXT());
}

bool TMlb2::LoadFromTXT(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO must not block
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > MaxFileBytes) {
        ::close(fd);
        return false;
    }
    // Read into a fresh table, so that a file beyond the budgets leaves
    // this one as it was.
    TMlb2 loaded;
    loaded.TableName = TableNameFromFile(fileName);
    loaded.CSVSeparator = CSVSeparator;
    loaded.QuoteSeparator = QuoteSeparator;
    TxtCharReader reader(fd);
    const TxtLine first = ReadTxtFieldNames(loaded, reader);
    const bool within = first != TxtLine::OverBudget && (first == TxtLine::FileEnded || ReadTxtRows(loaded, reader));
    ::close(fd);
    if (!within)
        return false;
    *this = std::move(loaded);
    return true;
}
