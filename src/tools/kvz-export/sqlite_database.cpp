/*
 * Wraps the SQLite C calls so that a failed open, prepare, bind or step ends in an SqliteError. A
 * statement keeps a reference to its database, through which it reports faults, so the database
 * must outlive it. Values are bound first, then step or run executes the statement, and reset
 * readies it for the next values.
 */
#include "sqlite_database.h"
#include "platform/messages.h"

#include <sqlite3.h>

namespace {

// Another program holding the database (an analyst's query) gets this long to let go.
constexpr int busyMilliseconds = 10000;

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& file) : file_(file) {
  if (sqlite3_open_v2(file.c_str(), &handle_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually leaves a handle even when opening fails, and the message belongs to it, so
    // the text is copied before the close. The destructor does not run when a constructor throws,
    // hence the close here.
    const std::string message =
        handle_ != nullptr ? sqlite3_errmsg(handle_) : translated("out of memory");
    sqlite3_close(handle_);
    handle_ = nullptr;
    throw SqliteError(file_ + ": " +
                      filled(translated("cannot be opened as an SQLite database: {1}"), {message}));
  }
  sqlite3_extended_result_codes(handle_, 1);
  sqlite3_busy_timeout(handle_, busyMilliseconds);
}

SqliteDatabase::~SqliteDatabase() {
  // Statements must be finalized before this, since sqlite3_close refuses with SQLITE_BUSY while
  // one is left.
  sqlite3_close(handle_);
}

void SqliteDatabase::execute(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  const std::string text(sql);
  if (sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail(text);
  }
}

std::int64_t SqliteDatabase::lastInsertedRow() const {
  return sqlite3_last_insert_rowid(handle_);
}

void SqliteDatabase::fail(std::string_view doing) const {
  throw SqliteError(file_ + ": " + sqlite3_errmsg(handle_) + " (" + std::string(doing) + ")");
}

SqliteStatement::SqliteStatement(SqliteDatabase& database, std::string_view sql)
    : database_(database) {
  if (sqlite3_prepare_v2(database.handle(), sql.data(), static_cast<int>(sql.size()), &statement_,
                         nullptr) != SQLITE_OK) {
    database.fail(sql);
  }
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

void SqliteStatement::bindText(int parameter, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller may change it straight after.
  if (sqlite3_bind_text64(statement_, parameter, value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    database_.fail(sqlite3_sql(statement_));
  }
}

void SqliteStatement::bindLentText(int parameter, std::string_view value) {
  if (sqlite3_bind_text64(statement_, parameter, value.data(), value.size(), SQLITE_STATIC,
                          SQLITE_UTF8) != SQLITE_OK) {
    database_.fail(sqlite3_sql(statement_));
  }
}

void SqliteStatement::bindInteger(int parameter, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, parameter, value) != SQLITE_OK) {
    database_.fail(sqlite3_sql(statement_));
  }
}

void SqliteStatement::bindNull(int parameter) {
  if (sqlite3_bind_null(statement_, parameter) != SQLITE_OK) {
    database_.fail(sqlite3_sql(statement_));
  }
}

bool SqliteStatement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  database_.fail(sqlite3_sql(statement_));
}

void SqliteStatement::run() {
  while (step()) {
  }
  reset();
}

void SqliteStatement::reset() {
  sqlite3_reset(statement_);
  // sqlite3_reset alone keeps the bound values, so a parameter left unbound next time would repeat
  // the old one.
  sqlite3_clear_bindings(statement_);
}

int SqliteStatement::columnCount() const {
  return sqlite3_column_count(statement_);
}

std::string SqliteStatement::textColumn(int column) const {
  // The text is fetched before its length, because the fetch may convert the value and the byte
  // count then fits the result. NULL comes back as an empty string.
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::optional<std::int64_t> SqliteStatement::integerColumn(int column) const {
  // sqlite3_column_int64 gives 0 for NULL, so only the type tells the two apart.
  if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(statement_, column);
}
