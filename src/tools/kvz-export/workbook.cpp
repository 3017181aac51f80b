#include "workbook.h"
#include "platform/messages.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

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

// One sheet: the header, then the table's next `count` rows, whose ranges are `ranges`.
lxw_error writeSheet(lxw_workbook* workbook, const std::string& name, SpooledTable& table,
                     std::size_t count, const std::vector<ColumnRange>& ranges,
                     const CellFormats& formats) {
  const std::vector<Column>& columns = table.described().columns;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
  if (sheet == nullptr) return LXW_ERROR_SHEETNAME_ALREADY_USED;
  const auto lastColumn = static_cast<lxw_col_t>(columns.empty() ? 0 : columns.size() - 1);
  // With constant memory the sheet's layout comes before its first row.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::size_t width = std::max(columns[c].name.size() + 2,  // room for the filter button
                                 count > 0 ? ranges[c].characters : 0);
    const lxw_error error =
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             std::min(widestColumn, static_cast<double>(width) + 1), nullptr);
    if (error != LXW_NO_ERROR) return error;
  }
  worksheet_freeze_panes(sheet, 1, 0);
  if (!columns.empty()) {
    const lxw_error error =
        worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(count), lastColumn);
    if (error != LXW_NO_ERROR) return error;
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const lxw_error error = worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                                                   columns[c].name.c_str(), formats.header);
    if (error != LXW_NO_ERROR) return error;
  }
  TableRows rows(columns.size());
  for (std::size_t r = 0; r < count && table.next(rows); ++r) {
    const auto row = static_cast<lxw_row_t>(r + 1);
    const TableRows::Row values = rows[0];
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string_view value = values[c];
      if (value.empty()) continue;
      const auto column = static_cast<lxw_col_t>(c);
      if (columns[c].type == ColumnType::time) {
        const lxw_error error = writeTime(sheet, row, column, value, formats.time);
        if (error != LXW_NO_ERROR) return error;
        continue;
      }
      const std::optional<long long> number =
          isNumeric(columns[c]) ? wholeNumber(value) : std::nullopt;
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
  std::vector<std::unique_ptr<SpooledTable>> spooled;
  std::vector<SpooledTable*> sheets;
  for (const Table* table : tables) {
    spooled.push_back(std::make_unique<SpooledTable>(*table, file.parent_path(), rowsPerSheet));
    if (!spooled.back()->fault().empty()) return spooled.back()->fault();
    sheets.push_back(spooled.back().get());
  }
  return writeWorkbook(sheets, file);
}

std::string writeWorkbook(const std::vector<SpooledTable*>& tables,
                          const std::filesystem::path& file) {
  std::size_t bytes = 0;
  for (const SpooledTable* table : tables) {
    bytes += table->valueBytes() + table->valueCount() * cellOverhead;
  }
  const std::filesystem::path temporary = temporaryBeside(file);
  const std::string temporaryName = temporary.string();
  // libxlsxwriter keeps each sheet in a temporary file until the zip is made: beside the
  // output, not in the system's temporary folder (often a memory file system).
  std::string folderName = file.parent_path().string();
  if (folderName.empty()) folderName = ".";
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;  // rows go out as they are written
  options.tmpdir = folderName.data();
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
  for (SpooledTable* sheetTable : tables) {
    SpooledTable& table = *sheetTable;
    const std::size_t rowsPerSheet = std::clamp<std::size_t>(table.rowsPerPart(), 1, sheetRowLimit);
    table.rewind();
    std::size_t first = 0;
    std::size_t part = 0;
    do {
      const std::size_t last = std::min(table.size(), first + rowsPerSheet);
      const std::string name = part == 0 ? table.described().name
                                         : table.described().name + "_" + std::to_string(part + 1);
      const std::vector<ColumnRange> none(table.described().columns.size());
      error = writeSheet(workbook, name, table, last - first,
                         first < last ? table.partRanges(part) : none, formats);
      first = last;
      ++part;
    } while (error == LXW_NO_ERROR && first < table.size());
    if (error != LXW_NO_ERROR) break;
  }
  const lxw_error closed = workbook_close(workbook);  // also frees the workbook
  if (error == LXW_NO_ERROR) error = closed;
  std::string spoolFault;
  for (const SpooledTable* table : tables) {
    if (spoolFault.empty()) spoolFault = table->fault();
  }
  if (error != LXW_NO_ERROR || !spoolFault.empty()) {
    discardTemporary(temporary);
    return error != LXW_NO_ERROR ? file.string() + ": " + lxw_strerror(error) : spoolFault;
  }
  return putInPlace(temporary, file);
}
