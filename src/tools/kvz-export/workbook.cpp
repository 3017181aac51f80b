#include "workbook.h"
#include "platform/messages.h"

#include <xlsxwriter.h>

#include <algorithm>

#include "platform/codepage.h"
#include "tools/common/output_files.h"
#include "utc_time.h"
#include "whole_number.h"

namespace {

// Column widths in characters: at least the header's, at most this.
constexpr double widestColumn = 60;
// Above about this many bytes of cells the zip needs its 64-bit extensions.
constexpr std::size_t zip64Threshold = std::size_t{1} << 31;
// What a cell adds to its text in the sheet's XML, about.
constexpr std::size_t cellOverhead = 24;

// The characters (not bytes) of a UTF-8 text.
std::size_t charactersOf(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const Utf8Character decoded = decodeUtf8(text);
    text.remove_prefix(static_cast<std::size_t>(std::max(decoded.length, 1)));
    ++count;
  }
  return count;
}

bool isNumeric(const Column& column) {
  return column.type == ColumnType::integer || column.type == ColumnType::flag;
}

// The formats of the sheets' cells: the bold header, and a time's date cell (in UTC, which its
// format says, as a cell holds no zone).
struct CellFormats {
  lxw_format* header = nullptr;
  lxw_format* time = nullptr;
};

// A time column's value as a date cell of its instant in UTC; a value that is no time stays
// text.
lxw_error writeTime(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view value,
                    lxw_format* format) {
  const std::optional<UtcTime> time = utcTimeOf(value);
  if (!time) return worksheet_write_string(sheet, row, column, std::string(value).c_str(), nullptr);
  lxw_datetime cell = {time->year, time->month,  time->day,
                       time->hour, time->minute, time->second + time->millisecond / 1000.0};
  return worksheet_write_datetime(sheet, row, column, &cell, format);
}

// One sheet: the header, then rows [first, last) of the table.
lxw_error writeSheet(lxw_workbook* workbook, const std::string& name, const Table& table,
                     std::size_t first, std::size_t last, const CellFormats& formats) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
  if (sheet == nullptr) return LXW_ERROR_SHEETNAME_ALREADY_USED;
  const auto lastColumn =
      static_cast<lxw_col_t>(table.columns.empty() ? 0 : table.columns.size() - 1);
  // With constant memory the sheet's layout comes before its first row.
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    std::size_t width = charactersOf(table.columns[c].name) + 2;  // room for the filter button
    for (std::size_t r = first; r < last; ++r)
      width = std::max(width, charactersOf(table.rows[r][c]));
    const lxw_error error =
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             std::min(widestColumn, static_cast<double>(width) + 1), nullptr);
    if (error != LXW_NO_ERROR) return error;
  }
  worksheet_freeze_panes(sheet, 1, 0);
  if (!table.columns.empty()) {
    const lxw_error error =
        worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(last - first), lastColumn);
    if (error != LXW_NO_ERROR) return error;
  }
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const lxw_error error = worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                                                   table.columns[c].name.c_str(), formats.header);
    if (error != LXW_NO_ERROR) return error;
  }
  for (std::size_t r = first; r < last; ++r) {
    const auto row = static_cast<lxw_row_t>(r - first + 1);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const std::string_view value = table.rows[r][c];
      if (value.empty()) continue;
      const auto column = static_cast<lxw_col_t>(c);
      if (table.columns[c].type == ColumnType::time) {
        const lxw_error error = writeTime(sheet, row, column, value, formats.time);
        if (error != LXW_NO_ERROR) return error;
        continue;
      }
      const std::optional<long long> number =
          isNumeric(table.columns[c]) ? wholeNumber(value) : std::nullopt;
      const lxw_error error =
          number ? worksheet_write_number(sheet, row, column, static_cast<double>(*number), nullptr)
                 : worksheet_write_string(sheet, row, column, std::string(value).c_str(), nullptr);
      if (error != LXW_NO_ERROR) return error;
    }
  }
  return LXW_NO_ERROR;
}

}  // namespace

std::string writeWorkbook(const std::vector<const Table*>& tables,
                          const std::filesystem::path& file, std::size_t rowsPerSheet) {
  rowsPerSheet = std::clamp<std::size_t>(rowsPerSheet, 1, sheetRowLimit);
  std::size_t bytes = 0;
  for (const Table* table : tables) {
    for (const TableRows::Row row : table->rows) {
      for (std::size_t i = 0; i < row.size(); ++i) bytes += row[i].size() + cellOverhead;
    }
  }
  const std::filesystem::path temporary = temporaryBeside(file);
  const std::string temporaryName = temporary.string();
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;  // rows go out as they are written
  options.use_zip64 = bytes > zip64Threshold ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* workbook = workbook_new_opt(temporaryName.c_str(), &options);
  if (workbook == nullptr) {
    discardTemporary(temporary);
    return file.string() + ": " + translated("cannot be written");
  }
  CellFormats formats;
  formats.header = workbook_add_format(workbook);
  format_set_bold(formats.header);
  formats.time = workbook_add_format(workbook);
  format_set_num_format(formats.time, "yyyy-mm-dd hh:mm:ss.000 \"UTC\"");
  lxw_error error = LXW_NO_ERROR;
  for (const Table* sheetTable : tables) {
    const Table& table = *sheetTable;
    std::size_t first = 0;
    int part = 1;
    do {
      const std::size_t last = std::min(table.rows.size(), first + rowsPerSheet);
      const std::string name = part == 1 ? table.name : table.name + "_" + std::to_string(part);
      error = writeSheet(workbook, name, table, first, last, formats);
      first = last;
      ++part;
    } while (error == LXW_NO_ERROR && first < table.rows.size());
    if (error != LXW_NO_ERROR) break;
  }
  const lxw_error closed = workbook_close(workbook);  // also frees the workbook
  if (error == LXW_NO_ERROR) error = closed;
  if (error != LXW_NO_ERROR) {
    discardTemporary(temporary);
    return file.string() + ": " + lxw_strerror(error);
  }
  return putInPlace(temporary, file);
}
