// A thin hold on a PostgreSQL connection (through libpq): the connection made from a libpq
// connection string or URI, SQL fixed in the code run with every value as a bound parameter,
// and every fault as an exception whose message names the connection without its password.
//
//   PostgresqlConnection connection("host=db.lab dbname=study user=station");
//   connection.run("INSERT INTO meta (key, value) VALUES ($1, $2)", {"kvz_version", "1.0.0"});
//   const auto rows = connection.run("SELECT value FROM meta WHERE key = $1", {"pseudonyms"});
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

struct PostgresqlError : std::runtime_error {
  PostgresqlError(const std::string& message, std::string state, bool lost)
      : std::runtime_error(message), sqlState(std::move(state)), connectionLost(lost) {}
  std::string sqlState;       // the server's SQLSTATE, "" when none came
  bool connectionLost;        // the connection is gone (or was never made)
  bool duringCommit = false;  // lost while the commit was on its way: it may have got in

  // A serialization failure or a deadlock: the same transaction may succeed when run again.
  bool retryable() const { return sqlState == "40001" || sqlState == "40P01"; }
};

// The connection string as messages show it: its settings as key=value, the password left
// out; "" for a string that libpq cannot read (whose pieces are then never shown).
std::string printableConnection(const std::string& connection);

// `value` appended to a row of COPY's text format: backslash, tab, line break and carriage
// return escaped; the NULL value is written as \N by the caller.
void appendCopyText(std::string& row, std::string_view value);

// One row of a result: each value as text, "" for NULL.
using PostgresqlRow = std::vector<std::string>;

class PostgresqlConnection {
 public:
  // Connects (waiting at most 10 s for the server unless the string says otherwise); throws
  // PostgresqlError.
  explicit PostgresqlConnection(const std::string& connection);
  ~PostgresqlConnection();
  PostgresqlConnection(const PostgresqlConnection&) = delete;
  PostgresqlConnection& operator=(const PostgresqlConnection&) = delete;

  // Runs one statement with its parameters ($1, $2, ...; nullptr for NULL) in text form and
  // gives its rows.
  std::vector<PostgresqlRow> run(std::string_view sql, const std::vector<const char*>& parameters);
  std::vector<PostgresqlRow> run(std::string_view sql,
                                 std::initializer_list<std::string_view> parameters = {});

  // Runs `COPY ... FROM STDIN` (in text format) with `data` as what it reads: rows of
  // tab-separated values, each ended by a line break, escaped as copyText does.
  void copyIn(std::string_view sql, std::string_view data);

  // The connection as messages name it.
  const std::string& name() const { return name_; }

 private:
  // Throws for the failed statement, with the server's message and SQLSTATE.
  [[noreturn]] void fail(const char* message, const char* state) const;

  std::string name_;           // printableConnection of the string
  std::string password_;       // the string's password, scrubbed from every message
  pg_conn* handle_ = nullptr;  // libpq's connection
};
