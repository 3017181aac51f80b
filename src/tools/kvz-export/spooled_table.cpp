#include "spooled_table.h"

#include <algorithm>

#include "platform/codepage.h"
#include "utc_time.h"
#include "whole_number.h"

namespace {

// The spool is read back in pieces of this size.
constexpr std::size_t readSize = std::size_t{1} << 20;

std::size_t charactersOf(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const Utf8Character decoded = decodeUtf8(text);
    text.remove_prefix(static_cast<std::size_t>(std::max(decoded.length, 1)));
    ++count;
  }
  return count;
}

void countValue(ColumnRange& range, ColumnType type, std::string_view value, std::size_t characters,
                const std::optional<long long>& number) {
  range.bytes = std::max(range.bytes, value.size());
  range.characters = std::max(range.characters, characters);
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
  while (length >= 0x80) {
    out += static_cast<char>((length & 0x7f) | 0x80);
    length >>= 7;
  }
  out += static_cast<char>(length);
}

}  // namespace

SpooledTable::SpooledTable(Table described, const std::filesystem::path& folder,
                           std::size_t rowsPerPart)
    : spool_(std::make_unique<SpoolFile>(folder)),
      rowsPerPart_(std::max<std::size_t>(rowsPerPart, 1)) {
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
    const std::size_t part = rows_ / rowsPerPart_;
    if (part == parts_.size()) parts_.emplace_back(types_.size());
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
    }
    valueCount_ += row.size();
    ++rows_;
  }
  spool_->write(encoded_);
}

void SpooledTable::dropColumns(std::size_t first, std::size_t last) {
  if (first >= last) return;
  const auto from = static_cast<std::ptrdiff_t>(first), to = static_cast<std::ptrdiff_t>(last);
  described_.columns.erase(described_.columns.begin() + from, described_.columns.begin() + to);
  described_.rows = TableRows(described_.columns.size());
  ranges_.erase(ranges_.begin() + from, ranges_.begin() + to);
  for (std::vector<ColumnRange>& part : parts_) part.erase(part.begin() + from, part.begin() + to);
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
  read_.erase(0, readAt_);
  readAt_ = 0;
  const std::size_t held = read_.size();
  read_.resize(held + readSize);
  const std::size_t count = spool_->read(read_.data() + held, readSize);
  read_.resize(held + count);
  return count > 0;
}

bool SpooledTable::next(TableRows& row) {
  row.clear();
  if (rowsRead_ == rows_) return false;
  for (std::size_t c = 0; c < types_.size(); ++c) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (readAt_ == read_.size() && !fill()) return false;
      const auto byte = static_cast<unsigned char>(read_[readAt_++]);
      length |= static_cast<std::size_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) break;
    }
    while (read_.size() - readAt_ < length) {
      if (!fill()) return false;
    }
    if (c < dropFirst_ || c >= dropLast_) row.add(std::string_view(read_).substr(readAt_, length));
    readAt_ += length;
  }
  row.endRow();
  ++rowsRead_;
  return true;
}
