/*
 * Turns numbers and flags into text and passes them to add, and joins or empties whole sets of
 * rows. A missing number or flag still adds an empty value, so the values after it stay in their
 * columns. Ends are running totals, which is why joined rows need theirs shifted.
 */
#include "table_rows.h"

#include <charconv>
#include <stdexcept>
#include <string>

std::string_view TableRows::Row::at(std::size_t column) const {
  if (column >= size()) throw std::out_of_range("TableRows::Row::at");
  return (*this)[column];
}

void TableRows::addNumber(long long value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void TableRows::addNumber(const std::optional<int>& value) {
  if (value) {
    addNumber(static_cast<long long>(*value));
  } else {
    add("");
  }
}

void TableRows::addNumber(const std::optional<long long>& value) {
  if (value) {
    addNumber(*value);
  } else {
    add("");
  }
}

void TableRows::addFlag(const std::optional<bool>& value) {
  add(!value ? "" : *value ? "1" : "0");
}

void TableRows::addValues(std::initializer_list<std::string_view> values) {
  for (const std::string_view value : values) add(value);
}

void TableRows::refuseRow() const {
  // The values added since the last ended row: with that row ending at 3 and 5 values held, 2.
  const std::size_t values = valueEnds_.size() - (rowEnds_.empty() ? 0 : rowEnds_.back());
  throw std::logic_error("a row of " + std::to_string(values) + " values in rows of " +
                         std::to_string(width_));
}

void TableRows::addRows(const TableRows& other) {
  if (other.width_ != width_) {
    throw std::logic_error("rows of " + std::to_string(other.width_) + " values added to rows of " +
                           std::to_string(width_));
  }
  const std::size_t textStart = text_.size();
  // Both starts are taken before anything is appended: with 10 bytes held, an end at 4 becomes 14.
  // A row still being added must be ended first, or its values would join the first row appended.
  const std::size_t valueStart = valueEnds_.size();
  text_ += other.text_;
  for (const std::size_t end : other.valueEnds_) valueEnds_.push_back(textStart + end);
  for (const std::size_t end : other.rowEnds_) rowEnds_.push_back(valueStart + end);
}

void TableRows::clear() {
  // The width stays, so rows of the same table can follow; views of earlier values end here.
  text_.clear();
  valueEnds_.clear();
  rowEnds_.clear();
}
