/*
 * Reads a database through one SQLite handle that the object opens, keeps and closes. Statements
 * run through query, which turns values into text; the other methods build on it and share its
 * error reports. Those use ADD_FAILURE, which marks the test as failed but lets it go on. Table
 * names, orders and conditions are put into the SQL as they stand, so callers must pass valid SQL
 * there.
 */
#include "support/sqlite_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kvztest {

SqliteFile::SqliteFile(const std::string& path) : path_(path) {
  // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database. SQLite
  // normally sets the handle even when opening fails, so the message can be read from it and the
  // destructor still has to close it.
  if (sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << path << ": " << sqlite3_errmsg(handle_);
  }
  // A lock held by another connection is waited for up to 10 seconds before a statement fails as
  // busy.
  sqlite3_busy_timeout(handle_, 10000);
}

SqliteFile::~SqliteFile() {
  // Closing succeeds because query finalizes its statements, and it rolls back a transaction left
  // open by holdReadLock.
  sqlite3_close(handle_);
}

std::vector<std::vector<std::string>> SqliteFile::query(
    const std::string& sql, const std::vector<std::string>& parameters) const {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* statement = nullptr;
  // Compiles just the first statement in the text. On failure the statement stays null, so there
  // is nothing to finalize.
  if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << path_ << ": " << sqlite3_errmsg(handle_) << " in " << sql;
    return rows;
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // SQL parameters count from 1, the vector from 0.
    sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].c_str(), -1,
                      SQLITE_TRANSIENT);
  }
  int result = 0;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      const unsigned char* text = sqlite3_column_text(statement, column);
      // The text belongs to SQLite and lasts until the next step, so it is copied into the row.
      // NULL gets its own mark to differ from an empty string.
      row.push_back(text == nullptr ? nullValue : reinterpret_cast<const char*>(text));
    }
    rows.push_back(std::move(row));
  }
  if (result != SQLITE_DONE) ADD_FAILURE() << path_ << ": " << sqlite3_errmsg(handle_);
  sqlite3_finalize(statement);
  return rows;
}

std::vector<std::string> SqliteFile::columnsOf(const std::string& table) const {
  std::vector<std::string> names;
  for (const auto& row : query("SELECT name FROM pragma_table_info(?)", {table})) {
    names.push_back(row[0]);
  }
  return names;
}

std::vector<std::map<std::string, std::string>> SqliteFile::rowsByName(
    const std::string& table, const std::string& order) const {
  const std::vector<std::string> names = columnsOf(table);
  std::vector<std::map<std::string, std::string>> rows;
  for (const auto& values : query("SELECT * FROM \"" + table + "\" ORDER BY " + order, {})) {
    std::map<std::string, std::string> row;
    // Names and values are paired by position, so this relies on SELECT * giving the columns in
    // the order columnsOf lists them.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) row[names[i]] = values[i];
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string SqliteFile::content(const std::string& condition) const {
  std::string text;
  for (const auto& table :
       query("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name", {})) {
    const std::vector<std::string> names = columnsOf(table[0]);
    const bool hasRun = std::find(names.begin(), names.end(), "run") != names.end();
    // With a condition, a table without a run column is left out entirely, its heading too.
    if (!condition.empty() && !hasRun) continue;
    text += "table " + table[0] + ":";
    for (const std::string& name : names) text += " " + name;
    text += "\n";
    std::string order;
    // Three columns give "1, 2, 3". Sorting by all columns makes the text independent of the order
    // in which rows are stored.
    for (std::size_t i = 1; i <= names.size(); ++i)
      order += (i > 1 ? ", " : "") + std::to_string(i);
    const std::string where = condition.empty() ? "" : " WHERE " + condition;
    for (const auto& row :
         query("SELECT * FROM \"" + table[0] + "\"" + where + " ORDER BY " + order, {})) {
      for (const std::string& value : row) text += value + "\t";
      text += "\n";
    }
  }
  return text;
}

void SqliteFile::holdReadLock() {
  // A plain BEGIN takes no lock yet; the read that follows takes it, and the open transaction
  // keeps it.
  query("BEGIN", {});
  query("SELECT count(*) FROM sqlite_master", {});
}

}  // namespace kvztest
