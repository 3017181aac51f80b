// The tables of an export (runs, answers, unfinished runs, and for the database the scores
// and the journals' keys): their columns, described once for the CSV header, the database,
// the codebook and the R and SPSS loaders, and their rows: each table is one list of columns,
// every column with how it gets its value, so a row always has its table's columns.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "record/norms_layout.h"
#include "study/study.h"
#include "table_rows.h"

enum class ColumnType {
  text,     // UTF-8 text
  integer,  // a whole number
  flag,     // 0 no, 1 yes
  time,     // ISO 8601 date and time with zone, as text
  number,   // a decimal number, with a point (the item analysis's statistics)
};

struct ValueLabel {
  std::string value;
  std::string label;  // Czech
};

struct Column {
  std::string name;
  std::string label;  // Czech
  ColumnType type = ColumnType::text;
  std::string unit;                // "s", "ms", "" for none
  std::vector<ValueLabel> values;  // the allowed values with their labels, if a closed set
  std::string allowed;             // the allowed values in words, where not a closed set
  std::string source;              // where the value comes from
  bool ordered = false;            // the closed set's values are in order (ordinal, not nominal)
};

struct Table {
  std::string name;   // runs, answers, unfinished
  std::string title;  // Czech, for the codebook
  std::vector<Column> columns;
  TableRows rows;  // one value per column, "" for none
};

// A table of these columns with no rows yet; its rows have the width of its columns.
Table tableWith(std::string name, std::string title, std::vector<Column> columns);

// A second norms file whose norm scores stand beside the originals (--norms).
struct SecondNorms {
  std::string name;    // as given, for the codebook
  std::string digest;  // SHA-256 of its bytes
  std::array<NormsTable, normsBlocks> blocks{};
};

struct ExportOptions {
  std::string station;
  const SecondNorms* norms = nullptr;  // adds the norm2_ columns
};

// The runs table, the answers table and the unfinished table of a study.
std::vector<Table> exportTables(const Study& study, const ExportOptions& options);
// Appends the rows of the study to tables that exportTables made (of another study, or of
// none for their columns alone).
void addExportRows(std::vector<Table>& tables, const Study& study, const ExportOptions& options);

// The tables that only the database holds: the scores (one row per run, scale and norms) and
// every key line of the runs' journals (a study read with StudyReading::keyLines).
Table scoresTable(const Study& study, const ExportOptions& options);
Table keyEventsTable(const Study& study, const ExportOptions& options);
// Their rows appended, as addExportRows does.
void addScoresRows(TableRows& rows, const Study& study, const ExportOptions& options);
void addKeyEventsRows(TableRows& rows, const Study& study, const ExportOptions& options);

// The columns the database adds to the runs table: the run's content digest and whether its
// files are gone.
std::vector<Column> databaseRunColumns();

// The columns that say which run a row belongs to: station, folder, run.
inline constexpr std::size_t identityColumnCount = 3;

// The type's name in the codebook.
std::string typeName(ColumnType type);

// The labelled values of the gender, age group and scale columns, for other tables to share.
std::vector<ValueLabel> genderValueLabels();
std::vector<ValueLabel> ageGroupValueLabels();
std::vector<ValueLabel> scaleValueLabels();
