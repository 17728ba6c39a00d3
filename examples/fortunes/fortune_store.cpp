// Reading the Fortune table with SQLite, and the database made when none is given.
#include "fortune_store.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <utility>

namespace fortunes {

// The SQL that makes the Fortune table and fills it, from fortunes.sql (see CMakeLists.txt).
extern const char* const default_fortunes_sql;

namespace {

constexpr const char* select_all = "SELECT id, message FROM Fortune";

// How long a query waits for a writer's lock before it fails.
constexpr int busy_milliseconds = 2000;

std::string describe(sqlite3* database) {
  return database != nullptr ? sqlite3_errmsg(database) : "out of memory";
}

} // namespace

struct fortune_store::connection {
  sqlite3* database = nullptr;
  sqlite3_stmt* select = nullptr;
};

void fortune_store::connection_deleter::operator()(connection* open) const {
  sqlite3_finalize(open->select);
  sqlite3_close(open->database);
  delete open;
}

fortune_store::fortune_store(std::string path) : database_path(std::move(path)) {
  // A connection made now says at once whether the table can be read; it serves the first request.
  give_back(open_connection());
}

fortune_store::~fortune_store() = default;

fortune_store::connection_ptr fortune_store::open_connection() const {
  connection_ptr open(new connection);
  if (sqlite3_open_v2(database_path.c_str(), &open->database, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    throw store_error("cannot open the database " + database_path + ": " + describe(open->database));
  }
  sqlite3_busy_timeout(open->database, busy_milliseconds);
  if (sqlite3_prepare_v2(open->database, select_all, -1, &open->select, nullptr) != SQLITE_OK) {
    throw store_error("cannot read the Fortune table of " + database_path + ": " + describe(open->database));
  }
  return open;
}

fortune_store::connection_ptr fortune_store::take_connection() {
  {
    std::lock_guard<std::mutex> lock(idle_mutex);
    if (!idle.empty()) {
      connection_ptr open = std::move(idle.back());
      idle.pop_back();
      return open;
    }
  }
  return open_connection();
}

void fortune_store::give_back(connection_ptr open) {
  std::lock_guard<std::mutex> lock(idle_mutex);
  idle.push_back(std::move(open));
}

std::vector<fortune> fortune_store::read_all() {
  connection_ptr open = take_connection();
  sqlite3_stmt* const select = open->select;
  std::vector<fortune> rows;
  int step;
  while ((step = sqlite3_step(select)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
    const int size = sqlite3_column_bytes(select, 1);
    rows.push_back({sqlite3_column_int64(select, 0),
                    std::string(text != nullptr ? text : "", static_cast<std::size_t>(size))});
  }
  if (step != SQLITE_DONE) {
    std::string message =
        "cannot read the Fortune table of " + database_path + ": " + describe(open->database);
    // The connection stays good for the next request once its query is reset.
    sqlite3_reset(select);
    give_back(std::move(open));
    throw store_error(message);
  }
  sqlite3_reset(select);
  give_back(std::move(open));
  return rows;
}

void create_default_database(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    return;
  }
  sqlite3* database = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* error = nullptr;
  if (opened != SQLITE_OK ||
      sqlite3_exec(database, default_fortunes_sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : describe(database);
    sqlite3_free(error);
    sqlite3_close(database);
    throw store_error("cannot create the database " + path + ": " + message);
  }
  sqlite3_close(database);
}

} // namespace fortunes
