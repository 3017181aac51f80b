#include "postgresql_connection.h"
#include "platform/messages.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// A result of the server's, cleared when it goes.
struct ResultClear {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// A server that does not answer is given up on after this long, unless the connection string
// sets connect_timeout itself.
constexpr const char* connectSeconds = "10";

// How a value is written in a key=value connection string: bare when it is plain, else in
// single quotes with quote and backslash escaped.
std::string connectionValue(const std::string& value) {
  bool plain = !value.empty();
  for (const char c : value) {
    plain = plain && c != ' ' && c != '\'' && c != '\\' && c != '\t' && c != '\n';
  }
  if (plain) return value;
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// `text` with every occurrence of `secret` masked.
std::string scrubbed(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + 8)) {
    text.replace(at, secret.size(), "********");
  }
  return text;
}

// libpq's messages end with a line break.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

struct OptionsFree {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using ParsedOptions = std::unique_ptr<PQconninfoOption, OptionsFree>;

ParsedOptions parsed(const std::string& connection) {
  char* error = nullptr;
  ParsedOptions options(PQconninfoParse(connection.c_str(), &error));
  // The message may quote a piece of the string, which may be its password: never shown.
  PQfreemem(error);
  return options;
}

// Notices ("table already exists, skipping") are not for the user.
void ignoreNotice(void*, const char*) {}

}  // namespace

std::string printableConnection(const std::string& connection) {
  const ParsedOptions options = parsed(connection);
  if (!options) return "";
  std::string text;
  for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
    if (option->val == nullptr || *option->val == '\0') continue;
    if (std::string_view(option->keyword) == "password") continue;
    if (!text.empty()) text += ' ';
    text += std::string(option->keyword) + "=" + connectionValue(option->val);
  }
  return text.empty() ? std::string(translated("(the libpq defaults)")) : text;
}

PostgresqlConnection::PostgresqlConnection(const std::string& connection)
    : name_(printableConnection(connection)) {
  const ParsedOptions options = parsed(connection);
  if (!options) {
    throw PostgresqlError(
        translated("the PostgreSQL connection string cannot be read (see 'Connection "
                   "Strings' in the libpq documentation)"),
        "", true);
  }
  for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
    if (std::string_view(option->keyword) == "password" && option->val != nullptr) {
      password_ = option->val;
    }
  }
  // The string's own settings win over the defaults before it; the application name is
  // only a fallback, so that the server's activity view shows who is connected.
  const char* keywords[] = {"connect_timeout", "dbname", "fallback_application_name", nullptr};
  const char* values[] = {connectSeconds, connection.c_str(), "kvz-export", nullptr};
  handle_ = PQconnectdbParams(keywords, values, 1);
  if (handle_ == nullptr)
    throw PostgresqlError(name_ + ": " + translated("out of memory"), "", true);
  if (PQstatus(handle_) != CONNECTION_OK) {
    std::string message = trimmed(PQerrorMessage(handle_));
    if (const char* fromEnvironment = std::getenv("PGPASSWORD"); fromEnvironment != nullptr) {
      message = scrubbed(message, fromEnvironment);
    }
    PQfinish(handle_);
    handle_ = nullptr;
    throw PostgresqlError(
        name_ + ": " + filled(translated("cannot connect: {1}"), {scrubbed(message, password_)}),
        "", true);
  }
  PQsetNoticeProcessor(handle_, ignoreNotice, nullptr);
}

PostgresqlConnection::~PostgresqlConnection() {
  PQfinish(handle_);
}

void PostgresqlConnection::fail(const char* message, const char* state) const {
  const bool lost = PQstatus(handle_) == CONNECTION_BAD;
  std::string text = trimmed(message != nullptr ? message : "");
  if (lost) {
    text = text.empty() ? std::string(translated("the connection to the server was lost"))
                        : filled(translated("the connection to the server was lost ({1})"), {text});
  }
  throw PostgresqlError(name_ + ": " + scrubbed(text, password_), state != nullptr ? state : "",
                        lost);
}

std::vector<PostgresqlRow> PostgresqlConnection::run(std::string_view sql,
                                                     const std::vector<const char*>& parameters) {
  const std::string text(sql);
  const Result result(PQexecParams(handle_, text.c_str(), static_cast<int>(parameters.size()),
                                   nullptr, parameters.data(), nullptr, nullptr, 0));
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    fail(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(handle_),
         result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr);
  }
  std::vector<PostgresqlRow> rows;
  const int rowCount = PQntuples(result.get());
  const int columnCount = PQnfields(result.get());
  rows.reserve(static_cast<std::size_t>(rowCount));
  for (int row = 0; row < rowCount; ++row) {
    PostgresqlRow& values = rows.emplace_back();
    for (int column = 0; column < columnCount; ++column) {
      values.emplace_back(PQgetvalue(result.get(), row, column),
                          static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
    }
  }
  return rows;
}

std::vector<PostgresqlRow> PostgresqlConnection::run(
    std::string_view sql, std::initializer_list<std::string_view> parameters) {
  std::vector<std::string> values(parameters.begin(), parameters.end());
  std::vector<const char*> pointers;
  for (const std::string& value : values) pointers.push_back(value.c_str());
  return run(sql, pointers);
}

void appendCopyText(std::string& row, std::string_view value) {
  for (const char c : value) {
    switch (c) {
      case '\\':
        row += "\\\\";
        break;
      case '\t':
        row += "\\t";
        break;
      case '\n':
        row += "\\n";
        break;
      case '\r':
        row += "\\r";
        break;
      default:
        row += c;
    }
  }
}

void PostgresqlConnection::copyIn(std::string_view sql, std::string_view data) {
  const std::string text(sql);
  {
    const Result started(PQexec(handle_, text.c_str()));
    if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN) {
      fail(started ? PQresultErrorMessage(started.get()) : PQerrorMessage(handle_),
           started ? PQresultErrorField(started.get(), PG_DIAG_SQLSTATE) : nullptr);
    }
  }
  // In pieces of a few MiB: libpq buffers what it is given, and each piece is sent on.
  constexpr std::size_t piece = std::size_t{4} << 20;
  bool sent = true;
  for (std::size_t at = 0; sent && at < data.size(); at += piece) {
    const std::size_t length = std::min(piece, data.size() - at);
    sent = PQputCopyData(handle_, data.data() + at, static_cast<int>(length)) == 1;
  }
  if (sent) sent = PQputCopyEnd(handle_, nullptr) == 1;
  // The COPY's outcome (a row the server refused, a connection lost), then the end of it.
  Result result(PQgetResult(handle_));
  const bool copied = sent && result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
  std::string message = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(handle_);
  std::string state;
  if (result) {
    if (const char* field = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) state = field;
  }
  if (message.empty()) message = PQerrorMessage(handle_);
  while (result) result.reset(PQgetResult(handle_));
  if (!copied) fail(message.c_str(), state.empty() ? nullptr : state.c_str());
}
