// Reading the Fortune table with SQLite, and the database made when none is given.
#include "fortune_store.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <utility>

namespace fortunes {

// The SQL that makes the Fortune table and fills it, from fortunes.sql (see CMakeLists.txt).
extern const char* const default_fortunes_sql;

namespace {

constexpr const char* select_all = "SELECT id, message FROM Fortune";

// How long a query waits for a writer's lock before it gives up: long enough for a writer to
// commit, short enough that a lock held for long turns into quick refusals, not a queue of reads.
constexpr int busy_milliseconds = 100;

std::string describe(sqlite3* database) {
  return database != nullptr ? sqlite3_errmsg(database) : "out of memory";
}

// The failure of a read for the reason SQLite gave: busy when a writer's lock stopped it.
[[noreturn]] void fail_to_read(const std::string& path, const std::string& reason, int result) {
  const std::string message = "cannot read the Fortune table of " + path + ": " + reason;
  if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
    throw store_busy(message);
  }
  throw store_error(message);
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
  // Preparing reads the schema, which a writer's lock can hold up too.
  const int prepared = sqlite3_prepare_v2(open->database, select_all, -1, &open->select, nullptr);
  if (prepared != SQLITE_OK) {
    fail_to_read(database_path, describe(open->database), prepared);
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
    // The reason before the reset, which clears it; the connection stays good for the next
    // request once its query is reset.
    const std::string reason = describe(open->database);
    sqlite3_reset(select);
    give_back(std::move(open));
    fail_to_read(database_path, reason, step);
  }
  sqlite3_reset(select);
  give_back(std::move(open));
  return rows;
}

void create_database_if_missing(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    return;
  }
  // The rows go into a hidden file beside the database, which takes its name only once they are all
  // written: a run that fails or is stopped half-way leaves no database without its table behind.
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "." + name + ".new-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    throw store_error("cannot create the database " + path + ": " + std::strerror(errno));
  }
  // mkstemp makes the file for its owner alone; the database gets the mode a new file gets.
  const mode_t mask = umask(0);
  umask(mask);
  const bool mode_set = fchmod(descriptor, 0666 & ~mask) == 0;
  const int mode_error = errno;
  close(descriptor);
  if (!mode_set) {
    unlink(temporary.c_str());
    throw store_error("cannot create the database " + path + ": " + std::strerror(mode_error));
  }

  sqlite3* database = nullptr;
  char* error = nullptr;
  std::string message;
  // The file is nobody else's until it is renamed: it needs no journal.
  if (sqlite3_open_v2(temporary.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(database, "PRAGMA journal_mode = OFF", nullptr, nullptr, &error) != SQLITE_OK ||
      sqlite3_exec(database, default_fortunes_sql, nullptr, nullptr, &error) != SQLITE_OK) {
    message = error != nullptr ? error : describe(database);
  }
  sqlite3_free(error);
  if (sqlite3_close(database) != SQLITE_OK && message.empty()) {
    message = describe(database);
  }
  if (message.empty() && rename(temporary.c_str(), path.c_str()) != 0) {
    message = std::strerror(errno);
  }
  if (!message.empty()) {
    unlink(temporary.c_str());
    throw store_error("cannot create the database " + path + ": " + message);
  }
}

} // namespace fortunes
