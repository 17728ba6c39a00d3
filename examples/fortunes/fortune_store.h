// The Fortune table of an SQLite database, read whole on every call: a connection for each request
// that runs at the same time, kept open between requests, and no rows kept. A read blocks its
// thread, for a short while at most when another program writes.
//
//   fortunes::fortune_store store("fortunes.db");   // throws store_error if it has no Fortune table
//   std::vector<fortunes::fortune> rows = store.read_all();
#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "fortune.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fortunes {

// A database that cannot be opened or read; the message names it.
struct store_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A database that another program holds locked for writing, longer than a read waits: the read
// may succeed when tried again.
struct store_busy : store_error {
  using store_error::store_error;
};

class fortune_store {
public:
  // Opens the database at path, which must exist, and checks that its Fortune table can be read.
  explicit fortune_store(std::string path);
  ~fortune_store();
  fortune_store(const fortune_store&) = delete;
  fortune_store& operator=(const fortune_store&) = delete;

  // Every row of the table, in the order the database gives them. Throws store_busy while a
  // writer holds the database locked, after a short wait, and store_error when it cannot be read.
  std::vector<fortune> read_all();

  const std::string& path() const { return database_path; }

private:
  // One open connection and its prepared query.
  struct connection;
  struct connection_deleter {
    void operator()(connection* open) const;
  };
  using connection_ptr = std::unique_ptr<connection, connection_deleter>;

  connection_ptr open_connection() const;
  connection_ptr take_connection();
  void give_back(connection_ptr open);

  std::string database_path;
  std::mutex idle_mutex;
  std::vector<connection_ptr> idle;
};

// Creates the database at path with the Fortune table and its 12 rows, unless the file exists. The
// file appears whole or not at all.
void create_database_if_missing(const std::string& path);

} // namespace fortunes
