// A thin hold on an SQLite database (its C library): the connection, statements prepared from
// SQL fixed in the code, values bound as parameters, and every fault as an exception whose
// message names the database file and what was being done.
//
//   SqliteDatabase database("study.sqlite");
//   SqliteStatement insert(database, "INSERT INTO meta (key, value) VALUES (?, ?)");
//   insert.bindText(1, "schema_version");
//   insert.bindText(2, "1");
//   insert.run();
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

struct SqliteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SqliteDatabase {
 public:
  // Opens (or creates) the file; waits this long for another program's lock.
  explicit SqliteDatabase(const std::string& file);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Runs SQL without parameters (schema, transactions).
  void execute(std::string_view sql);
  const std::string& file() const { return file_; }
  // The rowid of the row the last INSERT added.
  std::int64_t lastInsertedRow() const;
  sqlite3* handle() { return handle_; }
  // Throws with the database's own message for what `doing` describes.
  [[noreturn]] void fail(std::string_view doing) const;

 private:
  std::string file_;
  sqlite3* handle_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteDatabase& database, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1.
  void bindText(int parameter, std::string_view value);
  // The text without a copy: it must stay as it is until the statement has been run.
  void bindLentText(int parameter, std::string_view value);
  void bindInteger(int parameter, std::int64_t value);
  void bindNull(int parameter);

  // Steps once: true while a row is there (read it with the column functions).
  bool step();
  // Steps to the end and resets the statement for new values.
  void run();
  void reset();

  int columnCount() const;                   // of the statement's rows
  std::string textColumn(int column) const;  // columns count from 0
  std::optional<std::int64_t> integerColumn(int column) const;

 private:
  SqliteDatabase& database_;
  sqlite3_stmt* statement_ = nullptr;
};
