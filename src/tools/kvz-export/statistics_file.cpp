#include "statistics_file.h"
#include "platform/messages.h"

#include <readstat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "tools/common/output_files.h"
#include "utc_time.h"
#include "whole_number.h"

namespace {

// Stata's longest str# variable; longer texts go into strL variables.
constexpr std::size_t stataLongestString = 2045;
// SPSS's longest string variable.
constexpr std::size_t spssLongestString = 32767;

// Where the two formats count their date-times from (SPSS in seconds, Stata in milliseconds),
// in days from 1970-01-01; both count in UTC, without leap seconds.
const std::int64_t spssEpochDays = daysSinceEpoch(1582, 10, 14);
const std::int64_t stataEpochDays = daysSinceEpoch(1960, 1, 1);

// A time column's value as the format's date-time: SPSS's seconds since 1582-10-14, Stata's
// milliseconds since 1960-01-01 (%tc), both of the instant in UTC; none for an empty value.
std::optional<double> dateTimeOf(std::string_view value, StatisticsFormat format) {
  const std::optional<UtcTime> time = utcTimeOf(value);
  if (!time) return std::nullopt;
  if (format == StatisticsFormat::spss) {
    return static_cast<double>(time->sinceEpoch - spssEpochDays * 86'400'000) / 1000.0;
  }
  return static_cast<double>(time->sinceEpoch - stataEpochDays * 86'400'000);
}

// How one column is stored.
struct VariablePlan {
  bool time = false;      // a date-time (a double), from a time column whose values all are
  bool numeric = false;   // every value empty or a whole number
  std::size_t width = 1;  // bytes of the widest value (digits and sign for numbers)
  long long lowest = 0;   // the smallest and largest number, for Stata's storage type
  long long highest = 0;
  readstat_type_t type = READSTAT_TYPE_STRING;
};

VariablePlan planOf(const SpooledTable& table, std::size_t column, StatisticsFormat format) {
  const Column& described = table.described().columns[column];
  const ColumnRange& range = table.ranges()[column];
  VariablePlan plan;
  plan.numeric = (described.type == ColumnType::integer || described.type == ColumnType::flag) &&
                 range.wholeNumbers;
  // A time that is not one (never from a journal) keeps the column a text, as it is.
  plan.time = described.type == ColumnType::time && range.times;
  plan.width = std::max<std::size_t>(1, range.bytes);
  plan.lowest = range.lowest.value_or(0);
  plan.highest = range.highest.value_or(0);
  for (const ValueLabel& value : described.values) {
    plan.width = std::max(plan.width, value.value.size());
  }
  if (plan.time) {
    plan.numeric = true;
    plan.type = READSTAT_TYPE_DOUBLE;
  } else if (!plan.numeric) {
    plan.type = format == StatisticsFormat::stata && plan.width > stataLongestString
                    ? READSTAT_TYPE_STRING_REF
                    : READSTAT_TYPE_STRING;
    plan.width = std::min(plan.width, spssLongestString);
  } else if (format == StatisticsFormat::spss) {
    plan.type = READSTAT_TYPE_DOUBLE;  // SPSS stores every number as a double
  } else if (plan.lowest >= -127 && plan.highest <= 100) {
    plan.type = READSTAT_TYPE_INT8;  // Stata's byte
  } else if (plan.lowest >= -32767 && plan.highest <= 32740) {
    plan.type = READSTAT_TYPE_INT16;  // int
  } else if (plan.lowest >= -2147483647LL && plan.highest <= 2147483620LL) {
    plan.type = READSTAT_TYPE_INT32;  // long
  } else {
    plan.type = READSTAT_TYPE_DOUBLE;
  }
  return plan;
}

// Closed sets of numbers and every text are nominal (or ordinal where the set is in order),
// other numbers scale.
readstat_measure_t measureOf(const Column& column, const VariablePlan& plan) {
  if (column.ordered) return READSTAT_MEASURE_ORDINAL;
  if (!plan.numeric || !column.values.empty()) return READSTAT_MEASURE_NOMINAL;
  return READSTAT_MEASURE_SCALE;
}

std::string formatOf(const VariablePlan& plan, StatisticsFormat format) {
  // dd-mmm-yyyy hh:mm:ss.sss, and Stata's own date-time display.
  if (plan.time) return format == StatisticsFormat::spss ? "DATETIME24.3" : "%tc";
  const std::string width = std::to_string(plan.width);
  if (format == StatisticsFormat::spss) return plan.numeric ? "F" + width + ".0" : "A" + width;
  if (plan.type == READSTAT_TYPE_STRING_REF) return "%9s";
  return plan.numeric ? "%" + width + ".0f" : "%-" + width + "s";
}

std::string labelOf(const Column& column) {
  return column.unit.empty() ? column.label : column.label + " [" + column.unit + "]";
}

// What the writer passes on: the bytes go to the temporary file, ReadStat's messages are kept.
struct WriteTarget {
  std::ofstream out;     // the temporary file
  std::string messages;  // ReadStat's error messages, for the fault
};

ssize_t writeBytes(const void* data, size_t length, void* context) {
  WriteTarget& target = *static_cast<WriteTarget*>(context);
  target.out.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
  return target.out ? static_cast<ssize_t>(length) : -1;
}

void keepMessage(const char* message, void* context) {
  if (context == nullptr) return;
  std::string& messages = static_cast<WriteTarget*>(context)->messages;
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!messages.empty()) messages += "; ";
  messages += text;
}

struct WriterFree {
  void operator()(readstat_writer_t* writer) const { readstat_writer_free(writer); }
};

// The header, the variables and every row through ReadStat into the open target.
readstat_error_t writeTable(readstat_writer_t* writer, SpooledTable& table, StatisticsFormat format,
                            WriteTarget& target) {
  const std::vector<Column>& columns = table.described().columns;
  readstat_set_data_writer(writer, writeBytes);
  readstat_writer_set_error_handler(writer, keepMessage);
  readstat_writer_set_file_label(writer, table.described().title.c_str());
  std::vector<VariablePlan> plans;
  std::vector<readstat_variable_t*> variables;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& column = columns[i];
    const VariablePlan plan = planOf(table, i, format);
    readstat_variable_t* variable = readstat_add_variable(writer, column.name.c_str(), plan.type,
                                                          plan.numeric ? 0 : plan.width);
    readstat_variable_set_label(variable, labelOf(column).c_str());
    readstat_variable_set_format(variable, formatOf(plan, format).c_str());
    readstat_variable_set_measure(variable, measureOf(column, plan));
    readstat_variable_set_alignment(
        variable, plan.numeric ? READSTAT_ALIGNMENT_RIGHT : READSTAT_ALIGNMENT_LEFT);
    readstat_variable_set_display_width(variable,
                                        static_cast<int>(std::min<std::size_t>(plan.width, 255)));
    // SPSS labels numbers and strings alike; Stata only numbers stored as whole numbers.
    bool labelled = !column.values.empty();
    if (format == StatisticsFormat::stata) {
      labelled = labelled && plan.numeric && plan.type != READSTAT_TYPE_DOUBLE;
    }
    if (labelled) {
      readstat_type_t setType = READSTAT_TYPE_STRING;
      if (plan.numeric) {
        setType = format == StatisticsFormat::spss ? READSTAT_TYPE_DOUBLE : READSTAT_TYPE_INT32;
      }
      readstat_label_set_t* set = readstat_add_label_set(writer, setType, column.name.c_str());
      for (const ValueLabel& value : column.values) {
        const std::optional<long long> number = wholeNumber(value.value);
        if (!plan.numeric) {
          readstat_label_string_value(set, value.value.c_str(), value.label.c_str());
        } else if (number && setType == READSTAT_TYPE_DOUBLE) {
          readstat_label_double_value(set, static_cast<double>(*number), value.label.c_str());
        } else if (number) {
          readstat_label_int32_value(set, static_cast<int32_t>(*number), value.label.c_str());
        }
      }
      readstat_variable_set_label_set(variable, set);
    }
    plans.push_back(plan);
    variables.push_back(variable);
  }
  // strL texts are handed over before the rows, each once (ReadStat holds them: only texts
  // longer than Stata's str# can hold go there).
  std::vector<std::vector<readstat_string_ref_t*>> references(columns.size());
  TableRows row(columns.size());
  if (std::any_of(plans.begin(), plans.end(),
                  [](const VariablePlan& plan) { return plan.type == READSTAT_TYPE_STRING_REF; })) {
    table.rewind();
    while (table.next(row)) {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (plans[i].type != READSTAT_TYPE_STRING_REF) continue;
        references[i].push_back(readstat_add_string_ref(writer, std::string(row[0][i]).c_str()));
      }
    }
  }

  const long rowCount = static_cast<long>(table.size());
  readstat_error_t error = READSTAT_OK;
  if (format == StatisticsFormat::spss) {
    readstat_writer_set_compression(writer, READSTAT_COMPRESS_ROWS);
    error = readstat_begin_writing_sav(writer, &target, rowCount);
  } else {
    readstat_writer_set_file_format_version(writer, 118);
    error = readstat_begin_writing_dta(writer, &target, rowCount);
  }
  if (error == READSTAT_OK) error = readstat_validate_metadata(writer);
  for (std::size_t i = 0; error == READSTAT_OK && i < variables.size(); ++i) {
    error = readstat_validate_variable(writer, variables[i]);
  }
  table.rewind();
  for (std::size_t r = 0; error == READSTAT_OK && table.next(row); ++r) {
    const TableRows::Row values = row[0];
    error = readstat_begin_row(writer);
    for (std::size_t i = 0; error == READSTAT_OK && i < variables.size(); ++i) {
      const VariablePlan& plan = plans[i];
      readstat_variable_t* variable = variables[i];
      const std::optional<long long> number =
          plan.numeric && !plan.time ? wholeNumber(values[i]) : std::nullopt;
      if (plan.time) {
        const std::optional<double> instant = dateTimeOf(values[i], format);
        error = instant ? readstat_insert_double_value(writer, variable, *instant)
                        : readstat_insert_missing_value(writer, variable);
        continue;
      }
      switch (plan.type) {
        case READSTAT_TYPE_STRING:
          error = readstat_insert_string_value(writer, variable, std::string(values[i]).c_str());
          break;
        case READSTAT_TYPE_STRING_REF:
          error = readstat_insert_string_ref(writer, variable, references[i][r]);
          break;
        case READSTAT_TYPE_INT8:
          error = number
                      ? readstat_insert_int8_value(writer, variable, static_cast<int8_t>(*number))
                      : readstat_insert_missing_value(writer, variable);
          break;
        case READSTAT_TYPE_INT16:
          error = number
                      ? readstat_insert_int16_value(writer, variable, static_cast<int16_t>(*number))
                      : readstat_insert_missing_value(writer, variable);
          break;
        case READSTAT_TYPE_INT32:
          error = number
                      ? readstat_insert_int32_value(writer, variable, static_cast<int32_t>(*number))
                      : readstat_insert_missing_value(writer, variable);
          break;
        default:
          error = number
                      ? readstat_insert_double_value(writer, variable, static_cast<double>(*number))
                      : readstat_insert_missing_value(writer, variable);
          break;
      }
    }
    if (error == READSTAT_OK) error = readstat_end_row(writer);
  }
  if (error == READSTAT_OK) error = readstat_end_writing(writer);
  return error;
}

}  // namespace

std::string writeStatisticsFile(const Table& table, const std::filesystem::path& file,
                                StatisticsFormat format) {
  SpooledTable spooled(table, file.parent_path());
  if (!spooled.fault().empty()) return spooled.fault();
  return writeStatisticsFile(spooled, file, format);
}

std::string writeStatisticsFile(SpooledTable& table, const std::filesystem::path& file,
                                StatisticsFormat format) {
  const std::filesystem::path temporary = temporaryBeside(file);
  WriteTarget target;
  target.out.open(temporary, std::ios::binary | std::ios::trunc);
  if (!target.out) {
    discardTemporary(temporary);
    return file.string() + ": " + translated("cannot be written");
  }
  const std::unique_ptr<readstat_writer_t, WriterFree> writer(readstat_writer_init());
  const readstat_error_t error = writeTable(writer.get(), table, format, target);
  target.out.close();
  if (error == READSTAT_OK && !table.fault().empty()) {
    discardTemporary(temporary);
    return table.fault();
  }
  if (error != READSTAT_OK || !target.out) {
    discardTemporary(temporary);
    std::string why =
        error != READSTAT_OK ? readstat_error_message(error) : translated("cannot be written");
    if (!target.messages.empty()) why += " (" + target.messages + ")";
    return file.string() + ": " + why;
  }
  return putInPlace(temporary, file);
}
