// A throw-away PostgreSQL server for the tests: a new cluster made with initdb in a temporary
// folder (as the unprivileged user nobody when the tests run as root, since initdb refuses
// root), listening on 127.0.0.1 at a free port and on a socket in that folder, password
// authentication over TCP. It is stopped and removed when the object goes, and by a guard
// process when the test program dies first.
//
//   PostgresqlServer server;
//   if (!server.installed()) GTEST_SKIP() << "PostgreSQL is not installed";
//   run kvz-export --postgresql server.connection() ...
//   EXPECT_EQ(server.query("SELECT count(*) FROM runs")[0][0], "12");
//   server.stop();  // as the machine's server goes away; start() brings it back
#pragma once

#include <string>
#include <vector>

struct pg_conn;

namespace kvztest {

class PostgresqlServer {
 public:
  // Starts a server where PostgreSQL is installed; a start that fails fails the test.
  PostgresqlServer();
  ~PostgresqlServer();
  PostgresqlServer(const PostgresqlServer&) = delete;
  PostgresqlServer& operator=(const PostgresqlServer&) = delete;

  // Whether the PostgreSQL server programs (initdb, pg_ctl) are installed.
  bool installed() const { return !binaries_.empty(); }
  bool running() const { return running_; }

  // Stops the server at once (as a crash or a pulled cable does to its clients).
  void stop();
  // Starts it again on the same folder and port.
  void start();

  // A libpq connection string over TCP with the password in it.
  std::string connection() const;
  std::string connectionWithoutPassword() const;
  const std::string& password() const { return password_; }
  int port() const { return port_; }

  // Runs SQL as the cluster's superuser on a connection of its own, the parameters as text;
  // the rows with NULL as nullValue. A failure fails the test and gives no rows.
  std::vector<std::vector<std::string>> query(const std::string& sql,
                                              const std::vector<std::string>& parameters = {});
  // Every row of a table, each row's values in column order, sorted.
  std::vector<std::vector<std::string>> sortedRows(const std::string& table);

 private:
  // A shell command run as the cluster's owner.
  std::string asOwner(const std::string& command) const;
  bool startAt(int port);
  pg_conn* connect();

  std::string binaries_;  // the folder of initdb and pg_ctl; "" when not installed
  std::string folder_;    // the temporary folder: data, socket, log, password file
  std::string password_;  // the superuser's password
  int port_ = 0;
  bool running_ = false;
  pg_conn* handle_ = nullptr;  // the tests' own connection, made when first needed
};

}  // namespace kvztest
