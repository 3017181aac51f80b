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
#include "table.h"
#include "table_rows.h"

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
