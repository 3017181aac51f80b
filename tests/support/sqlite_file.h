// An SQLite database read back through SQLite's C library, for the tests of kvz-export.
//
//   const SqliteFile database(output.pathOf("study.sqlite"));
//   const auto rows = database.query("SELECT run FROM runs WHERE folder = ?", {folder});
//   EXPECT_EQ(database.content(), before);  // every row of every table
#pragma once

#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace kvztest {

// How a NULL reads in the rows.
inline constexpr const char* nullValue = "<NULL>";

class SqliteFile {
 public:
  // Opens an existing database for reading and writing (a hot journal is rolled back); a file
  // that cannot be opened fails the test.
  explicit SqliteFile(const std::string& path);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  // The rows of a statement with its parameters bound as text; a failed statement fails the
  // test and gives no rows.
  std::vector<std::vector<std::string>> query(const std::string& sql,
                                              const std::vector<std::string>& parameters) const;
  // Every row of a table by column name, in the order given.
  std::vector<std::map<std::string, std::string>> rowsByName(const std::string& table,
                                                             const std::string& order) const;
  std::vector<std::string> columnsOf(const std::string& table) const;
  // Every table's and view's name, columns and rows, sorted; with a condition, only the rows
  // it holds for of those that have a run column.
  std::string content(const std::string& condition = "") const;

  // Begins a read transaction and keeps it (and its lock) until the object goes.
  void holdReadLock();

 private:
  std::string path_;
  sqlite3* handle_ = nullptr;
};

}  // namespace kvztest
