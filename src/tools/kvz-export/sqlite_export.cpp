#include "sqlite_export.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <system_error>

#include "sqlite_database.h"

namespace {

// The parameters and rows of one multi-row insert: few enough to keep the statement short
// (within SQLite's oldest limit of 999 parameters), enough to spread its cost over many rows.
constexpr std::size_t maxParameters = 999;
constexpr std::size_t maxRowsAtOnce = 64;

std::string sqlName(const std::string& identifier) {
  return "\"" + identifier + "\"";
}

// The value as its column's type: a number, NULL for none (an empty number or time), else
// the text (lent: it is run before the rows change). A time is its ISO 8601 text with its
// offset, which SQLite's date and time functions read.
void bindValue(SqliteStatement& statement, int parameter, const Column& column,
               std::string_view value) {
  if (column.type == ColumnType::time && value.empty()) {
    statement.bindNull(parameter);
    return;
  }
  if (column.type == ColumnType::integer || column.type == ColumnType::flag) {
    if (value.empty()) {
      statement.bindNull(parameter);
      return;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error == std::errc() && end == value.data() + value.size()) {
      statement.bindInteger(parameter, number);
      return;
    }
  }
  statement.bindLentText(parameter, value);
}

class SqliteDialect : public DatabaseDialect {
 public:
  explicit SqliteDialect(const std::string& file) : database_(file) {
    // The rollback journal (not WAL): a killed export leaves a journal that the next opening
    // of the database rolls back, and the file stays one file for the analyst to copy.
    // Pages of 16 KiB (for a new database; an existing one keeps its own): the tables get
    // many short rows per run, which larger pages take in at about half the cost.
    database_.execute("PRAGMA page_size = 16384");
    database_.execute("PRAGMA journal_mode = DELETE");
    // One connection in one thread, writing much: a larger page cache spares rereading pages.
    database_.execute("PRAGMA cache_size = -65536");
  }

  const std::string& name() const override { return database_.file(); }
  [[noreturn]] void fail(const std::string& message) const override { throw SqliteError(message); }

  // One writer at a time: the export holds the database from its start.
  void begin(bool) override { database_.execute("BEGIN IMMEDIATE"); }
  bool holdsSchemaAlone() const override { return true; }
  void rollback() override {
    statements_.clear();
    database_.execute("ROLLBACK");
  }
  void commit() override {
    statements_.clear();
    database_.execute("COMMIT");
  }

  std::vector<DatabaseRow> run(std::string_view sql,
                               const std::vector<DatabaseValue>& values) override {
    SqliteStatement& statement = prepared(sql);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i]) {
        statement.bindText(static_cast<int>(i + 1), *values[i]);
      } else {
        statement.bindNull(static_cast<int>(i + 1));
      }
    }
    std::vector<DatabaseRow> rows;
    while (statement.step()) {
      DatabaseRow row;
      for (int column = 0; column < statement.columnCount(); ++column) {
        row.push_back(statement.textColumn(column));
      }
      rows.push_back(std::move(row));
    }
    statement.reset();
    return rows;
  }

  bool hasTable(const std::string& table) override {
    return !run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table}).empty();
  }

  std::vector<std::pair<std::string, std::string>> columnsOf(const std::string& table) override {
    std::vector<std::pair<std::string, std::string>> columns;
    for (DatabaseRow& row : run("SELECT name, type FROM pragma_table_info(?)", {table})) {
      columns.emplace_back(std::move(row[0]), std::move(row[1]));
    }
    return columns;
  }

  std::set<std::string> storedColumns() override {
    std::set<std::string> columns;
    for (const DatabaseRow& row :
         run("SELECT m.name || '.' || c.name FROM sqlite_master AS m, pragma_table_info(m.name) "
             "AS c WHERE m.type = 'table'",
             {})) {
      columns.insert(row[0]);
    }
    return columns;
  }

  std::string typeOf(ColumnType type) const override {
    return type == ColumnType::integer || type == ColumnType::flag ? "INTEGER" : "TEXT";
  }
  std::string runNumberColumn() const override { return "run_id INTEGER PRIMARY KEY"; }
  // WITHOUT ROWID: a run's rows lie together in the table's own order.
  std::string keyedTableEnd() const override { return " WITHOUT ROWID"; }
  std::string lockingRead() const override { return ""; }
  void setAside(const std::string& table, const std::string& newName) override {
    run("DROP INDEX IF EXISTS " + sqlName(table + "_run"), {});
    run("ALTER TABLE " + sqlName(table) + " RENAME TO " + sqlName(newName), {});
  }

  // The codebook table holds the labels: SQLite keeps none with a column.
  void describeColumn(const std::string&, const std::string&, const std::string&) override {}
  void retypeAsTime(const std::string& table, const std::string& column) override {
    run("UPDATE " + sqlName(table) + " SET " + sqlName(column) + " = NULL WHERE " +
            sqlName(column) + " = ''",
        {});
  }

  RunNumbers insertRuns(const Table& runs, const std::vector<std::string>& digests) override {
    // One statement a run, for the number SQLite gives each.
    std::string names, parameters;
    for (const Column& column : runs.columns) {
      names += (names.empty() ? "" : ", ") + sqlName(column.name);
      parameters += parameters.empty() ? "?" : ", ?";
    }
    SqliteStatement& insert = prepared("INSERT INTO runs (" + names +
                                       ", digest, missing) VALUES (" + parameters + ", ?, 0)");
    RunNumbers numbers;
    for (std::size_t row = 0; row < runs.rows.size(); ++row) {
      const TableRows::Row values = runs.rows[row];
      for (std::size_t i = 0; i < runs.columns.size(); ++i) {
        bindValue(insert, static_cast<int>(i + 1), runs.columns[i], values[i]);
      }
      insert.bindLentText(static_cast<int>(runs.columns.size() + 1), digests[row]);
      insert.run();
      numbers[runKeyOf(values[1], values[2])] = database_.lastInsertedRow();
    }
    return numbers;
  }

  void insertRunRows(const Table& table, const std::string& target,
                     const RunNumbers& numbers) override {
    std::string names = "run_id", parameters = "(?";
    for (std::size_t i = identityColumnCount; i < table.columns.size(); ++i) {
      names += ", " + sqlName(table.columns[i].name);
      parameters += ", ?";
    }
    parameters += ")";
    // Several rows a statement, as many as keep within the limit of parameters: each statement
    // run costs about as much as the rows it inserts.
    const std::size_t width = table.columns.size() - identityColumnCount + 1;
    const std::size_t perStatement =
        std::clamp<std::size_t>(maxParameters / width, 1, maxRowsAtOnce);
    const auto statementFor = [&](std::size_t rows) {
      std::string sql = "INSERT INTO " + sqlName(target) + " (" + names + ") VALUES ";
      for (std::size_t i = 0; i < rows; ++i) sql += (i > 0 ? ", " : "") + parameters;
      return sql;
    };
    std::optional<SqliteStatement> full;
    std::int64_t runNumber = 0;
    std::size_t row = 0;
    while (row < table.rows.size()) {
      const std::size_t rows = std::min(perStatement, table.rows.size() - row);
      std::optional<SqliteStatement> rest;
      SqliteStatement* insert = nullptr;
      if (rows == perStatement) {
        if (!full) full.emplace(database_, statementFor(rows));
        insert = &*full;
      } else {
        insert = &rest.emplace(database_, statementFor(rows));
      }
      int parameter = 1;
      for (std::size_t end = row + rows; row < end; ++row) {
        const TableRows::Row values = table.rows[row];
        // A run's rows follow each other: its number is looked up once. Every run of a batch
        // is stored here, one writer at a time.
        if (row == 0 || values[1] != table.rows[row - 1][1] ||
            values[2] != table.rows[row - 1][2]) {
          runNumber = numbers.at(runKeyOf(values[1], values[2]));
        }
        insert->bindInteger(parameter++, runNumber);
        for (std::size_t i = identityColumnCount; i < table.columns.size(); ++i) {
          bindValue(*insert, parameter++, table.columns[i], values[i]);
        }
      }
      insert->run();
    }
  }

  // The row with the same key deleted, then the new one inserted: one writer at a time, and
  // the tables of an older database hold no unique key to meet on.
  void upsert(const Table& table, std::size_t keyColumns) override {
    std::string condition, names, parameters;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (i < keyColumns)
        condition += (i > 0 ? " AND " : "") + sqlName(table.columns[i].name) + " = ?";
      names += (i > 0 ? ", " : "") + sqlName(table.columns[i].name);
      parameters += i > 0 ? ", ?" : "?";
    }
    SqliteStatement& remove =
        prepared("DELETE FROM " + sqlName(table.name) + " WHERE " + condition);
    SqliteStatement& insert = prepared("INSERT INTO " + sqlName(table.name) + " (" + names +
                                       ") VALUES (" + parameters + ")");
    for (const TableRows::Row row : table.rows) {
      for (std::size_t i = 0; i < keyColumns; ++i) {
        bindValue(remove, static_cast<int>(i + 1), table.columns[i], row[i]);
      }
      remove.run();
      for (std::size_t i = 0; i < table.columns.size(); ++i) {
        bindValue(insert, static_cast<int>(i + 1), table.columns[i], row[i]);
      }
      insert.run();
    }
  }

 private:
  // The statement of this SQL, prepared once for the export (its statements are few and
  // fixed, some run once a run).
  SqliteStatement& prepared(std::string_view sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      found =
          statements_.emplace(std::string(sql), std::make_unique<SqliteStatement>(database_, sql))
              .first;
    }
    return *found->second;
  }

  SqliteDatabase database_;
  std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements_;
};

}  // namespace

SqliteExport::SqliteExport(const std::string& file, const ExportOptions& options,
                           const Pseudonyms* pseudonyms)
    : DatabaseExport(std::make_unique<SqliteDialect>(file), options, pseudonyms) {}
