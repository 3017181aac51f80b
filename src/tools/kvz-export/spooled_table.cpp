/*
 * Keeps the rows of a table in a spool file, each value stored as its length followed by its
 * bytes, with no mark between rows. While rows are added, the column ranges are counted and the
 * spool is divided into stretches whose offsets are remembered. Reading back relies on the column
 * count as added to find where a row ends, either one row at a time through a buffer or a whole
 * stretch at once by its offset. Columns dropped later stay in the spool and are stepped over.
 */
#include "spooled_table.h"

#include <algorithm>
#include <cerrno>

#include "platform/codepage.h"
#include "utc_time.h"
#include "whole_number.h"

namespace {

// The spool is read back in pieces of this size.
constexpr std::size_t readSize = std::size_t{1} << 20;
// A stretch ends after the row that takes its reckoned size to this; a value that is not
// empty is reckoned its bytes and this allowance.
constexpr std::size_t stretchSize = std::size_t{1} << 20;
// A value of 10 bytes is reckoned as 40, so 26,215 of them fill a stretch.
constexpr std::size_t valueAllowance = 30;
// The most characters an Excel cell holds.
constexpr std::size_t longestCellText = 32767;

}  // namespace

// A text never has more characters than bytes, so most are settled without counting. 40,000 bytes
// of two-byte letters are 20,000 characters and fit.
bool fitsInACell(std::string_view text) {
  return text.size() <= longestCellText || utf8CharacterCount(text) <= longestCellText;
}

namespace {

std::size_t charactersOf(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const Utf8Character decoded = decodeUtf8(text);
    // Steps at least one byte, so the loop ends even if the decoder reports no length.
    text.remove_prefix(static_cast<std::size_t>(std::max(decoded.length, 1)));
    ++count;
  }
  return count;
}

// `number` is parsed once by the caller for both the table's and the part's range. A flag that has
// turned false stays false, and a value that is no whole number leaves lowest and highest as they
// were.
void countValue(ColumnRange& range, ColumnType type, std::string_view value, std::size_t characters,
                const std::optional<long long>& number) {
  range.bytes = std::max(range.bytes, value.size());
  range.characters = std::max(range.characters, characters);
  if (!fitsInACell(value)) range.fitsACell = false;
  if (value.empty()) return;
  if (type == ColumnType::time && range.times && !utcTimeOf(value)) range.times = false;
  if (type != ColumnType::integer && type != ColumnType::flag) return;
  if (!number) {
    range.wholeNumbers = false;
    return;
  }
  range.lowest = range.lowest ? std::min(*range.lowest, *number) : *number;
  range.highest = range.highest ? std::max(*range.highest, *number) : *number;
}

// A value's length as 7 bits a byte, the lowest first, the high bit set on all but the last.
void appendLength(std::string& out, std::size_t length) {
  // 300 becomes 0xac 0x02: its low seven bits, 0x2c, with the high bit set, then 300 >> 7 = 2.
  while (length >= 0x80) {
    out += static_cast<char>((length & 0x7f) | 0x80);
    length >>= 7;
  }
  out += static_cast<char>(length);
}

// The length that appendLength wrote at `at` in `bytes`, `at` moved past it; none, and `at` as
// it was, where the bytes end before it does.
std::optional<std::size_t> readLength(std::string_view bytes, std::size_t& at) {
  std::size_t length = 0;
  // Works on a copy of the position, so a caller whose buffer ends inside a length can fetch more
  // bytes and try again.
  for (std::size_t next = at, shift = 0; next < bytes.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[next++]);
    length |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) {
      at = next;
      return length;
    }
  }
  return std::nullopt;
}

}  // namespace

SpooledTable::SpooledTable(Table described, const std::filesystem::path& folder,
                           std::size_t rowsPerPart)
    : spool_(std::make_unique<SpoolFile>(folder)),
      rowsPerPart_(std::max<std::size_t>(rowsPerPart, 1)) {
  // The rows are taken out first, so that described_ holds columns only; they are added last, once
  // types_ and ranges_ have their width. types_ keeps the full width for good, as the spool does.
  TableRows rows = std::move(described.rows);
  described.rows = TableRows(described.columns.size());
  described_ = std::move(described);
  for (const Column& column : described_.columns) types_.push_back(column.type);
  ranges_.resize(types_.size());
  add(rows);
}

void SpooledTable::add(const TableRows& rows) {
  encoded_.clear();
  for (const TableRows::Row row : rows) {
    // rows_ grows by one, so a new part is at most one past the last. With 1,000 rows a part, row
    // 2,000 opens part 2 and also a new stretch.
    const std::size_t part = rows_ / rowsPerPart_;
    if (part == parts_.size()) parts_.emplace_back(types_.size());
    if (stretches_.empty() || stretchWeight_ >= stretchSize || rows_ % rowsPerPart_ == 0) {
      Stretch stretch;
      // spooled_ counts only earlier batches until this one is written, so the bytes encoded so
      // far are added. A stretch may run on from one batch into the next.
      stretch.offset = spooled_ + encoded_.size();
      stretch.firstRow = rows_;
      stretches_.push_back(stretch);
      stretchWeight_ = 0;
    }
    const std::size_t rowStart = encoded_.size();
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string_view value = row[c];
      const std::size_t characters = charactersOf(value);
      const std::optional<long long> number =
          types_[c] == ColumnType::integer || types_[c] == ColumnType::flag ? wholeNumber(value)
                                                                            : std::nullopt;
      countValue(ranges_[c], types_[c], value, characters, number);
      countValue(parts_[part][c], types_[c], value, characters, number);
      appendLength(encoded_, value.size());
      encoded_.append(value);
      valueBytes_ += value.size();
      if (!value.empty()) stretchWeight_ += value.size() + valueAllowance;
    }
    valueCount_ += row.size();
    ++rows_;
    ++stretches_.back().rows;
    stretches_.back().bytes += encoded_.size() - rowStart;
  }
  spool_->write(encoded_);
  spooled_ += encoded_.size();
}

void SpooledTable::dropColumns(std::size_t first, std::size_t last) {
  if (first >= last) return;
  const auto from = static_cast<std::ptrdiff_t>(first), to = static_cast<std::ptrdiff_t>(last);
  described_.columns.erase(described_.columns.begin() + from, described_.columns.begin() + to);
  described_.rows = TableRows(described_.columns.size());
  ranges_.erase(ranges_.begin() + from, ranges_.begin() + to);
  for (std::vector<ColumnRange>& part : parts_) part.erase(part.begin() + from, part.begin() + to);
  // Positions among the columns as added, which next and valuesOf compare with. Dropping [1, 3) of
  // five columns leaves three described, while five values are still read for each row.
  dropFirst_ = first;
  dropLast_ = last;
}

void SpooledTable::rewind() {
  spool_->rewind();
  read_.clear();
  readAt_ = 0;
  rowsRead_ = 0;
}

// More bytes from the spool after those not yet taken; false at its end.
bool SpooledTable::fill() {
  // Drops what was taken but keeps the start of a value cut off by the buffer's end, and puts the
  // new bytes after it.
  read_.erase(0, readAt_);
  readAt_ = 0;
  const std::size_t held = read_.size();
  read_.resize(held + readSize);
  const std::size_t count = spool_->read(read_.data() + held, readSize);
  read_.resize(held + count);
  return count > 0;
}

// The end is known from the row count, not from the file. False also comes when the spool gives no
// more bytes in the middle of a row, so fault() tells the two apart.
bool SpooledTable::next(TableRows& row) {
  row.clear();
  if (rowsRead_ == rows_) return false;
  for (std::size_t c = 0; c < types_.size(); ++c) {
    std::optional<std::size_t> read;
    while (!(read = readLength(read_, readAt_))) {
      if (!fill()) return false;
    }
    const std::size_t length = *read;
    while (read_.size() - readAt_ < length) {
      if (!fill()) return false;
    }
    // The view is made only once the whole value is in the buffer, since fill moves the bytes.
    if (c < dropFirst_ || c >= dropLast_) row.add(std::string_view(read_).substr(readAt_, length));
    readAt_ += length;
  }
  row.endRow();
  ++rowsRead_;
  return true;
}

// Reads by offset into its own buffer and changes no member, leaving the position of next alone. A
// row of "ab", "" and "c" gives values "abc" and ends 2, 2, 3.
int SpooledTable::valuesOf(const Stretch& stretch, std::string& values,
                           std::vector<std::uint32_t>& ends) const {
  values.clear();
  ends.clear();
  std::string encoded(stretch.bytes, '\0');
  if (const int error = spool_->readAt(stretch.offset, encoded.data(), encoded.size())) {
    return error;
  }
  const std::string_view bytes = encoded;
  std::size_t at = 0;
  for (std::size_t r = 0; r < stretch.rows; ++r) {
    for (std::size_t c = 0; c < types_.size(); ++c) {
      const std::optional<std::size_t> length = readLength(bytes, at);
      // Bytes that end before the stretch's rows do are reported as a read error.
      if (!length || bytes.size() - at < *length) return EIO;
      if (c < dropFirst_ || c >= dropLast_) {
        values.append(bytes.substr(at, *length));
        ends.push_back(static_cast<std::uint32_t>(values.size()));
      }
      at += *length;
    }
  }
  return 0;
}
