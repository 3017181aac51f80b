/*
 * Creates a PostgreSQL cluster in a temporary folder, runs it through the pg_ctl command and
 * queries it over libpq. The constructor goes through password file, ownership, guard process,
 * initdb and start in that order, and leaves running_ false where a step fails. Tests of a program
 * connect over TCP with the password, while the class's own queries use the socket in the folder
 * and need none. Stopping drops that connection, and the next query makes a new one.
 */
#include "support/postgresql_server.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/sqlite_file.h"

namespace kvztest {

namespace {

// The owner of the cluster when the tests run as root.
constexpr const char* clusterOwner = "nobody";
constexpr const char* superuser = "kvz";

// The newest installed server's programs, "" for none.
std::string findBinaries() {
  // With an error code a missing folder ends the loop at once instead of throwing, and the result
  // stays empty.
  std::error_code error;
  std::string newest;
  int newestVersion = -1;
  for (std::filesystem::directory_iterator it("/usr/lib/postgresql", error), end;
       !error && it != end; it.increment(error)) {
    const std::string bin = it->path().string() + "/bin";
    if (!std::filesystem::exists(bin + "/initdb") || !std::filesystem::exists(bin + "/pg_ctl")) {
      continue;
    }
    // Folder names are compared as numbers, so 16 is newer than 9, which a comparison of texts
    // would turn round.
    const int version = std::atoi(it->path().filename().c_str());
    if (version > newestVersion) {
      newestVersion = version;
      newest = bin;
    }
  }
  return newest;
}

// A port on 127.0.0.1 that nobody listens on now.
int freePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reports. The port is free
  // again once the socket is closed, so another process can take it before the server does.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(socket);
  return port;
}

// Gives the raw wait status, not the exit code; the callers compare it with 0, which means a
// normal exit with success.
int shell(const std::string& command) {
  return std::system(command.c_str());
}

}  // namespace

PostgresqlServer::PostgresqlServer() : binaries_(findBinaries()) {
  // Without the server programs the object stays empty and no failure is reported, so that the
  // test can skip itself.
  if (binaries_.empty()) return;
  char name[] = "/tmp/kvz-postgresql-XXXXXX";  // a short path: the socket lives here
  if (::mkdtemp(name) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    binaries_.clear();
    return;
  }
  folder_ = name;
  // Quotes, a semicolon, a space and letters outside ASCII make a caller fail that passes the
  // password on without quoting it.
  password_ = "pw'; \"secret\" " + std::to_string(::getpid()) + "-Žluť";
  std::ofstream(folder_ + "/password") << password_ << '\n';
  // mkdtemp gives the folder to its creator alone, so root has to hand it and the password file
  // over before the owner's commands can use them.
  if (::geteuid() == 0) {
    const passwd* owner = ::getpwnam(clusterOwner);
    if (owner == nullptr || ::chown(folder_.c_str(), owner->pw_uid, owner->pw_gid) != 0 ||
        ::chown((folder_ + "/password").c_str(), owner->pw_uid, owner->pw_gid) != 0) {
      ADD_FAILURE() << "the folder cannot be given to " << clusterOwner;
      return;
    }
  }
  // The guard: once the test program is gone, the server goes too.
  shell("setsid sh -c 'while kill -0 " + std::to_string(::getpid()) +
        " 2>/dev/null; do sleep 1; done; " +
        asOwner(binaries_ + "/pg_ctl -D " + folder_ + "/data -m immediate stop") + "; rm -rf " +
        folder_ + "' </dev/null >/dev/null 2>&1 &");
  // TCP connections must give the password, while trust on the local socket lets connect() in
  // without one.
  if (shell(asOwner(binaries_ + "/initdb -D " + folder_ + "/data -U " + superuser +
                    " --pwfile=" + folder_ +
                    "/password -A scram-sha-256 --auth-local=trust -E UTF8 --locale=C "
                    "--no-sync >" +
                    folder_ + "/initdb.log 2>&1")) != 0) {
    ADD_FAILURE() << "initdb failed; see " << folder_ << "/initdb.log";
    return;
  }
  // A new port for each attempt, since the one found may be taken by the time the server binds it.
  for (int attempt = 0; attempt < 3 && !running_; ++attempt) startAt(freePort());
  if (!running_) ADD_FAILURE() << "the server did not start; see " << folder_ << "/log";
}

// stop() clears handle_, so the connection is not finished twice. The server goes before the
// folder, because its data lives there.
PostgresqlServer::~PostgresqlServer() {
  if (folder_.empty()) return;
  if (running_) stop();
  if (handle_ != nullptr) PQfinish(handle_);
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::string PostgresqlServer::asOwner(const std::string& command) const {
  if (::geteuid() != 0) return command;
  return std::string("runuser -u ") + clusterOwner + " -- " + command;
}

bool PostgresqlServer::startAt(int port) {
  // Kept even if the start fails; start() uses it again so that connection strings given out
  // earlier stay valid.
  port_ = port;
  // The -w makes pg_ctl wait up to 60 seconds until the server accepts connections, so success
  // means it can be used. The settings that switch off syncing trade durability for speed.
  running_ = shell(asOwner(binaries_ + "/pg_ctl -D " + folder_ + "/data -l " + folder_ +
                           "/log -w -t 60 -o \"-c listen_addresses=127.0.0.1 -p " +
                           std::to_string(port) + " -k " + folder_ +
                           " -c fsync=off -c synchronous_commit=off -c full_page_writes=off "
                           "-c max_connections=40\" start >/dev/null 2>&1")) == 0;
  return running_;
}

void PostgresqlServer::start() {
  if (!running_ && !startAt(port_)) ADD_FAILURE() << "the server did not start again";
}

// The immediate mode skips the orderly shutdown, so the next start goes through crash recovery.
void PostgresqlServer::stop() {
  // The tests' own connection goes with the server, not before it: a lock it holds is held
  // until the server is gone.
  if (shell(asOwner(binaries_ + "/pg_ctl -D " + folder_ +
                    "/data -m immediate -w stop >/dev/null 2>&1")) != 0) {
    ADD_FAILURE() << "the server did not stop";
  }
  running_ = false;
  if (handle_ != nullptr) PQfinish(handle_);
  handle_ = nullptr;
}

std::string PostgresqlServer::connectionWithoutPassword() const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=" + superuser + " dbname=postgres";
}

std::string PostgresqlServer::connection() const {
  std::string quoted;
  for (const char c : password_) {
    // libpq reads a quoted value with backslash escapes: a'b has to be written as a\'b, and a
    // backslash is doubled.
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return connectionWithoutPassword() + " password='" + quoted + "'";
}

// Reuses the connection while libpq holds it for good, otherwise frees it and connects anew. A
// failed handle is returned too, and the query on it then reports its own failure.
pg_conn* PostgresqlServer::connect() {
  if (handle_ != nullptr && PQstatus(handle_) == CONNECTION_OK) return handle_;
  if (handle_ != nullptr) PQfinish(handle_);
  // libpq takes a host that begins with a slash for the folder of a Unix socket.
  const std::string local = "host=" + folder_ + " port=" + std::to_string(port_) +
                            " user=" + superuser + " dbname=postgres";
  handle_ = PQconnectdb(local.c_str());
  if (PQstatus(handle_) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot connect to the test server: " << PQerrorMessage(handle_);
  }
  // Notices ("table does not exist, skipping") would only clutter the test's output.
  PQsetNoticeProcessor(
      handle_, [](void*, const char*) {}, nullptr);
  return handle_;
}

std::vector<std::vector<std::string>> PostgresqlServer::query(
    const std::string& sql, const std::vector<std::string>& parameters) {
  std::vector<const char*> values;
  // The pointers lead into `parameters`, which outlives the call below.
  for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
  pg_conn* handle = connect();
  // Without given types the server infers them from the SQL; the last 0 asks for the results as
  // text.
  PGresult* result = PQexecParams(handle, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0);
  std::vector<std::vector<std::string>> rows;
  const ExecStatusType status = PQresultStatus(result);
  // A statement that returns no rows ends with PGRES_COMMAND_OK and gives an empty result, which
  // is no failure.
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
  } else {
    for (int row = 0; row < PQntuples(result); ++row) {
      std::vector<std::string>& values = rows.emplace_back();
      for (int column = 0; column < PQnfields(result); ++column) {
        // libpq gives an empty text for NULL, so NULL has to be asked for separately to be told
        // from an empty value.
        values.push_back(PQgetisnull(result, row, column) ? nullValue
                                                          : PQgetvalue(result, row, column));
      }
    }
  }
  PQclear(result);
  return rows;
}

// Without ORDER BY the server may return rows in whatever order it likes; sorting them here as
// texts makes two tables comparable. The quotes keep the case of the table's name.
std::vector<std::vector<std::string>> PostgresqlServer::sortedRows(const std::string& table) {
  auto rows = query("SELECT * FROM \"" + table + "\"");
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace kvztest
