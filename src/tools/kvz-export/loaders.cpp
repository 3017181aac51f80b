#include "loaders.h"

#include <algorithm>
#include <cstdio>

#include "csv_table.h"
#include "platform/codepage.h"

namespace {

// ----- R

// A string literal of R: ASCII, with every other character as \uXXXX, so that the script
// means the same in every locale.
std::string rString(const std::string& text) {
  std::string literal = "\"";
  std::string_view rest = text;
  while (!rest.empty()) {
    const Utf8Character decoded = decodeUtf8(rest);
    rest.remove_prefix(static_cast<std::size_t>(decoded.length));
    const char32_t c = decoded.valid ? decoded.character : U'?';
    if (c == U'"' || c == U'\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      literal += static_cast<char>(c);
    } else {
      char code[16];
      std::snprintf(code, sizeof code, c > 0xFFFF ? "\\U%08X" : "\\u%04X",
                    static_cast<unsigned>(c));
      literal += code;
    }
  }
  return literal + "\"";
}

std::string rClass(ColumnType type) {
  if (type == ColumnType::time) return "POSIXct";
  return type == ColumnType::text ? "character" : "integer";
}

std::string rTableCall(const Table& table) {
  std::string text = "kvz_" + table.name + " <- kvz_read(\"" + table.name + ".csv\",\n  c(";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& column = table.columns[i];
    text += (i > 0 ? ",\n    " : "") + rString(column.name) + " = \"" + rClass(column.type) + "\"";
  }
  text += "),\n  c(";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& column = table.columns[i];
    std::string label = column.label;
    if (!column.unit.empty()) label += " [" + column.unit + "]";
    text += (i > 0 ? ",\n    " : "") + rString(column.name) + " = " + rString(label);
  }
  text += "),\n  list(";
  bool first = true;
  for (const Column& column : table.columns) {
    if (column.values.empty()) continue;
    const bool numeric = rClass(column.type) == "integer";
    std::string values, names;
    for (std::size_t i = 0; i < column.values.size(); ++i) {
      if (i > 0) {
        values += ", ";
        names += ", ";
      }
      values += numeric ? column.values[i].value + "L" : rString(column.values[i].value);
      names += rString(column.values[i].label);
    }
    text += std::string(first ? "" : ",\n    ") + rString(column.name) + " = stats::setNames(c(" +
            values + "), c(" + names + "))";
    first = false;
  }
  return text + "))\n";
}

// ----- SPSS

// A string in SPSS syntax: in double quotes, doubled inside; a line end, which no quoted string
// may hold, joined in as a hex string ("a" + X"0A" + "b"), so that a path keeps its bytes.
std::string spssString(const std::string& text) {
  std::string literal = "\"";
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      literal += c == '\n' ? "\" + X\"0A\" + \"" : "\" + X\"0D\" + \"";
      continue;
    }
    if (c == '"') literal += '"';
    literal += c;
  }
  return literal + "\"";
}

// The widest value of a column in bytes (its labelled values included), at least 1.
std::size_t widthOf(const Table& table, const ColumnWidths& widths, std::size_t column) {
  std::size_t width = std::max<std::size_t>(1, column < widths.size() ? widths[column] : 0);
  for (const ValueLabel& value : table.columns[column].values) {
    width = std::max(width, value.value.size());
  }
  return std::min<std::size_t>(width, 32767);
}

// A time column is read as text under this name beside its own, then made a date-time.
std::string spssTextOf(const Column& column) {
  return column.name + "_text";
}

// The instant in UTC (seconds since 1582-10-14, SPSS's date-time) of a time as the journal
// writes it, yyyy-mm-ddThh:mm:ss.sss+hh:mm.
std::string spssInstant(const std::string& text) {
  const auto part = [&](int from, int length, const char* format) {
    return "NUMBER(SUBSTR(" + text + ", " + std::to_string(from) + ", " + std::to_string(length) +
           "), " + format + ")";
  };
  return "DATE.MDY(" + part(6, 2, "F2.0") + ", " + part(9, 2, "F2.0") + ", " + part(1, 4, "F4.0") +
         ")\n    + " + part(12, 2, "F2.0") + " * 3600 + " + part(15, 2, "F2.0") + " * 60 + " +
         part(18, 6, "F6.3") + "\n    - (1 - 2 * (SUBSTR(" + text + ", 24, 1) = \"-\")) * (" +
         part(25, 2, "F2.0") + " * 3600 + " + part(28, 2, "F2.0") + " * 60)";
}

std::string spssFormat(const Table& table, const ColumnWidths& widths, std::size_t column) {
  const ColumnType type = table.columns[column].type;
  if (type == ColumnType::integer || type == ColumnType::flag) return "F8.0";
  std::string format = "A";
  format += std::to_string(widthOf(table, widths, column));
  return format;
}

// The table's syntax; a table read before the last is kept as a copy under its name, because
// reading the next one replaces the active dataset.
std::string spssTable(const Table& table, const ColumnWidths& widths, const std::string& folder,
                      bool last) {
  std::string text =
      "GET DATA\n  /TYPE=TXT\n  /FILE=" + spssString(folder + "/" + table.name + ".csv") +
      "\n  /ENCODING=\"UTF-8\"\n  /ARRANGEMENT=DELIMITED\n  /DELCASE=LINE\n"
      "  /FIRSTCASE=2\n  /DELIMITERS=\",\"\n  /QUALIFIER='\"'\n  /VARIABLES=";
  bool timed = false;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& column = table.columns[i];
    const bool time = column.type == ColumnType::time;
    timed = timed || time;
    text +=
        "\n    " + (time ? spssTextOf(column) : column.name) + " " + spssFormat(table, widths, i);
  }
  text += ".\n";
  // A text that begins with = + - @ ' TAB or CR has an apostrophe before it in the CSV file,
  // so that a spreadsheet shows it as text: it is taken off.
  bool guarded = false;
  for (const Column& column : table.columns) {
    if (!mayTakeApostrophe(column)) continue;
    text += "IF (SUBSTR(" + column.name + ", 1, 1) = \"'\") " + column.name + " = SUBSTR(" +
            column.name + ", 2).\n";
    guarded = true;
  }
  if (guarded && !timed) text += "EXECUTE.\n";
  // The times as date-times in UTC, in their columns' places.
  if (timed) {
    std::string keep;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const Column& column = table.columns[i];
      // Short lines, as older SPSS reads syntax.
      keep += (i % 8 == 0 ? "\n    " : " ") + column.name;
      if (column.type != ColumnType::time) continue;
      text += "\nNUMERIC " + column.name + " (DATETIME24.3).\nIF (" + spssTextOf(column) +
              " <> \"\") " + column.name + " = " + spssInstant(spssTextOf(column)) + ".";
    }
    text += "\nMATCH FILES /FILE=*\n  /KEEP=" + keep + ".\nEXECUTE.\n";
  }
  text += "\nVARIABLE LABELS";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& column = table.columns[i];
    std::string label = column.label;
    if (!column.unit.empty()) label += " [" + column.unit + "]";
    text += std::string(i > 0 ? "\n  /" : "\n  ") + column.name + " " + spssString(label);
  }
  text += ".\n";
  std::string valueLabels;
  for (const Column& column : table.columns) {
    if (column.values.empty()) continue;
    const bool quoted = column.type == ColumnType::text;
    valueLabels += std::string(valueLabels.empty() ? "\n  " : "\n  /") + column.name;
    for (const ValueLabel& value : column.values) {
      valueLabels += "\n    " + (quoted ? spssString(value.value) : value.value) + " " +
                     spssString(value.label);
    }
  }
  if (!valueLabels.empty()) text += "\nVALUE LABELS" + valueLabels + ".\n";
  return text + (last ? "DATASET NAME " : "DATASET COPY ") + table.name + ".\n\n";
}

}  // namespace

std::string rLoader(const std::vector<Table>& tables, const std::string& folder) {
  std::string text =
      "# Loads the tables of a kvz export (made by kvz-export) with base R alone:\n"
      "#   source(\"read_kvz.R\")\n"
      "# gives the data frames kvz_runs, kvz_answers and kvz_unfinished. Every column has its\n"
      "# label in attr(x, \"label\"); columns with a closed set of values have them in\n"
      "# attr(x, \"labels\") (value = label); kvz_factor(x) makes a factor of such a column.\n"
      "# Times are POSIXct in UTC.\n"
      "# The tables are found beside this script, else in the folder it was written to.\n\n"
      "kvz_dir <- local({\n"
      "  here <- tryCatch(dirname(sys.frame(1)$ofile), error = function(e) NULL)\n"
      "  if (!is.null(here) && file.exists(file.path(here, \"runs.csv\"))) here else " +
      rString(folder) +
      "\n})\n\n"
      "# A time as written (ISO 8601 with its offset, 2026-12-23T09:15:02.431+01:00) as the\n"
      "# instant it names, in UTC; NA for none.\n"
      "kvz_time <- function(x) {\n"
      "  x[is.na(x)] <- \"\"\n"
      "  zone <- \"(Z|[+-][0-9][0-9]:?[0-9][0-9])$\"\n"
      "  offset <- ifelse(grepl(\"[0-9]$\", x),\n"
      "    sub(\"^.*([+-][0-9][0-9]):?([0-9][0-9])$\", \"\\\\1\\\\2\", x), \"+0000\")\n"
      "  sign <- ifelse(substr(offset, 1, 1) == \"-\", -1, 1)\n"
      "  seconds <- sign * (as.numeric(substr(offset, 2, 3)) * 3600 +\n"
      "    as.numeric(substr(offset, 4, 5)) * 60)\n"
      "  time <- as.POSIXct(sub(zone, \"\", x), format = \"%Y-%m-%dT%H:%M:%OS\", tz = \"UTC\") - "
      "seconds\n"
      "  attr(time, \"tzone\") <- \"UTC\"\n"
      "  time\n"
      "}\n\n"
      "kvz_read <- function(file, classes, labels, value_labels) {\n"
      "  read <- ifelse(classes == \"POSIXct\", \"character\", classes)\n"
      "  data <- utils::read.csv(file.path(kvz_dir, file), encoding = \"UTF-8\",\n"
      "    colClasses = unname(read), col.names = names(classes), na.strings = \"\",\n"
      "    check.names = FALSE, stringsAsFactors = FALSE)\n"
      "  # A text that begins with = + - @ ' TAB or CR has an apostrophe before it in the CSV\n"
      "  # file, so that a spreadsheet shows it as text: it is taken off.\n"
      "  for (name in names(classes)[classes == \"character\"]) {\n"
      "    data[[name]][is.na(data[[name]])] <- \"\"\n"
      "    data[[name]] <- sub(\"^'\", \"\", data[[name]])\n"
      "    Encoding(data[[name]]) <- \"UTF-8\"\n"
      "  }\n"
      "  for (name in names(classes)[classes == \"POSIXct\"]) data[[name]] <- "
      "kvz_time(data[[name]])\n"
      "  for (name in names(labels)) attr(data[[name]], \"label\") <- labels[[name]]\n"
      "  for (name in names(value_labels)) attr(data[[name]], \"labels\") <- value_labels[[name]]\n"
      "  data\n"
      "}\n\n"
      "kvz_factor <- function(x) {\n"
      "  labels <- attr(x, \"labels\")\n"
      "  factor(x, levels = unname(labels), labels = names(labels))\n"
      "}\n\n";
  for (const Table& table : tables) text += rTableCall(table) + "\n";
  return text;
}

void widenColumns(ColumnWidths& widths, const TableRows& rows) {
  for (const TableRows::Row row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
      // A cell written with an apostrophe is read with it, then loses it.
      widths[i] = std::max(widths[i], row[i].size() + (takesApostrophe(row[i]) ? 1 : 0));
    }
  }
}

std::string spssSyntax(const std::vector<Table>& tables, const std::vector<ColumnWidths>& widths,
                       const std::string& folder) {
  std::string text =
      "* Loads the tables of a kvz export (made by kvz-export) as the datasets runs, answers\n"
      "  and unfinished, with variable and value labels. Runs in SPSS and in PSPP\n"
      "  (pspp kvz.sps). The files are named by the export folder's path. Times are\n"
      "  date-times in UTC.\n\n";
  // The runs table is read last, so that it is the active dataset at the end.
  for (std::size_t i = tables.size(); i-- > 0;) {
    text += spssTable(tables[i], i < widths.size() ? widths[i] : ColumnWidths{}, folder, i == 0);
  }
  return text;
}
