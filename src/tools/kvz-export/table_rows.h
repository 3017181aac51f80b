// The rows of an export table, held flat: the text of every value one after another in one
// string, with where each value and each row ends. A batch of runs thus costs a handful of
// allocations instead of one a value, and a row is read as a list of string views. Every row
// has the width the rows were made with, the number of their table's columns: a row of
// another width is refused as it ends (std::logic_error).
//
//   TableRows rows(2);
//   rows.add("lab1"); rows.addNumber(run.age); rows.endRow();
//   for (const TableRows::Row row : rows) use(row[0], row[1]);
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TableRows {
 public:
  // One row: its values by column, "" for none.
  class Row {
   public:
    Row(const TableRows& rows, std::size_t first, std::size_t last)
        : rows_(&rows), first_(first), last_(last) {}
    std::size_t size() const { return last_ - first_; }
    std::string_view operator[](std::size_t column) const { return rows_->value(first_ + column); }
    std::string_view at(std::size_t column) const;

   private:
    const TableRows* rows_;
    std::size_t first_, last_;  // the row's values in rows_, last_ past the end
  };

  class Iterator {
   public:
    Iterator(const TableRows& rows, std::size_t row) : rows_(&rows), row_(row) {}
    Row operator*() const { return (*rows_)[row_]; }
    Iterator& operator++() {
      ++row_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return row_ != other.row_; }

   private:
    const TableRows* rows_;
    std::size_t row_;
  };

  // Rows of `width` values each.
  explicit TableRows(std::size_t width = 0) : width_(width) {}

  std::size_t width() const { return width_; }
  std::size_t size() const { return rowEnds_.size(); }
  bool empty() const { return rowEnds_.empty(); }
  Row operator[](std::size_t row) const {
    return Row(*this, row == 0 ? 0 : rowEnds_[row - 1], rowEnds_[row]);
  }
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, size()); }

  // The next value of the row being added.
  void add(std::string_view value) {
    text_.append(value);
    valueEnds_.push_back(text_.size());
  }
  void addNumber(long long value);
  void addNumber(const std::optional<int>& value);
  void addNumber(const std::optional<long long>& value);
  void addFlag(const std::optional<bool>& value);
  // Every row of `other` (of the same width), after those here.
  void addRows(const TableRows& other);
  // Ends the row being added; throws std::logic_error when it has not `width` values.
  void endRow() {
    if (valueEnds_.size() - (rowEnds_.empty() ? 0 : rowEnds_.back()) != width_) refuseRow();
    rowEnds_.push_back(valueEnds_.size());
  }
  void addValues(std::initializer_list<std::string_view> values);
  // A whole row at once.
  void addRow(std::initializer_list<std::string_view> values) {
    addValues(values);
    endRow();
  }

  void clear();

 private:
  [[noreturn]] void refuseRow() const;

  std::string_view value(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : valueEnds_[index - 1];
    return std::string_view(text_).substr(start, valueEnds_[index] - start);
  }

  std::size_t width_;                   // the values of every row
  std::string text_;                    // every value's text, one after another
  std::vector<std::size_t> valueEnds_;  // where each value ends in text_
  std::vector<std::size_t> rowEnds_;    // where each row ends in valueEnds_
};
