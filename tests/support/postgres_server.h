#pragma once
// A real PostgreSQL server for tests and benchmarks: initdb into a fresh
// temporary directory, a Unix socket in it and no TCP port, stopped and
// removed again by the destructor. PostgreSQL refuses to run as root, so
// under root the server runs as the unprivileged user 65534 (nobody).

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace trainradio::testing {

class PostgresServer {
 public:
  static constexpr uid_t kUnprivilegedId = 65534;

  PostgresServer() = default;
  ~PostgresServer() { Stop(); }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Initialises and starts the server. `durable` keeps PostgreSQL's own
  // settings (fsync on) for measurements; tests run without syncs. False with
  // error() saying why.
  bool Start(bool durable = false) {
    const std::optional<std::string> bin = BinDirectory();
    if (!bin) return Fail("no PostgreSQL server programs (initdb, postgres) installed");
    const bool root = ::geteuid() == 0;
    std::string pattern = "/tmp/trainradio-pg-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return Fail("cannot make a temporary directory");
    dir_ = pattern;
    if (root && (::chown(dir_.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)) {
      return Fail("cannot hand " + dir_ + " to uid 65534");
    }
    const std::string data = dir_ + "/data";
    const std::string log = dir_ + "/server.log";
    const int initdb = Wait(Spawn({*bin + "/initdb", "-D", data, "-U", "trainradio", "--auth=trust",
                                   "--no-locale", "-E", "UTF8", "-N"},
                                  dir_ + "/initdb.log", root));
    if (initdb == kCannotDropPrivileges) return Fail("cannot switch to uid 65534 to run initdb");
    if (initdb != 0) return Fail("initdb failed: " + Tail(dir_ + "/initdb.log"));
    std::vector<std::string> args = {*bin + "/postgres", "-D", data, "-k", dir_, "-c", "listen_addresses=",
                                     "-c", "dynamic_shared_memory_type=mmap", "-c", "max_connections=40"};
    if (!durable) {
      for (const char* setting : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"}) {
        args.insert(args.end(), {"-c", setting});
      }
    }
    pid_ = Spawn(args, log, root);
    if (pid_ <= 0) return Fail("cannot start postgres");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::PQping(ConnectionString("postgres").c_str()) != PQPING_OK) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return Fail("postgres ended at start: " + Tail(log));
      }
      if (std::chrono::steady_clock::now() > deadline) return Fail("postgres did not accept connections: " + Tail(log));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // Asks the server to end (fast shutdown) and removes its directory.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGINT);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      int status = 0;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      pid_ = -1;
    }
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      dir_.clear();
    }
  }

  // Ends every connection to `database` at once, as a server restart would.
  bool DropConnections(const std::string& database) {
    return Exec("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database +
                                "' AND pid <> pg_backend_pid()");
  }

  bool CreateDatabase(const std::string& name) { return Exec("postgres", "CREATE DATABASE " + name); }

  // Runs administrative SQL of the test itself (never outside input).
  bool Exec(const std::string& database, const std::string& sql) {
    PGconn* conn = ::PQconnectdb(ConnectionString(database).c_str());
    bool ok = ::PQstatus(conn) == CONNECTION_OK;
    if (ok) {
      PGresult* result = ::PQexec(conn, sql.c_str());
      const ExecStatusType state = ::PQresultStatus(result);
      ok = state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK;
      if (!ok) error_ = ::PQresultErrorMessage(result);
      ::PQclear(result);
    } else {
      error_ = ::PQerrorMessage(conn);
    }
    ::PQfinish(conn);
    return ok;
  }

  // Runs one of the server's client programs (`args[0]`: createuser,
  // createdb, ...) against it as its superuser, over its Unix socket.
  bool RunClient(std::vector<std::string> args) {
    const std::optional<std::string> bin = BinDirectory();
    if (!bin || args.empty()) return Fail("no PostgreSQL client programs installed");
    const std::string tool = args[0];
    args[0] = *bin + "/" + tool;
    args.insert(args.end(), {"-h", dir_, "-U", "trainradio"});
    const std::string log = dir_ + "/client.log";
    if (Wait(Spawn(args, log, false)) != 0) return Fail(tool + " failed: " + Tail(log));
    return true;
  }

  std::string ConnectionString(const std::string& database = "trainradio") const {
    return "host=" + dir_ + " dbname=" + database + " user=trainradio";
  }
  const std::string& error() const { return error_; }
  const std::string& directory() const { return dir_; }

  // The loud text of a test that cannot run its server.
  std::string SkipText() const {
    return "\n*** POSTGRESQL TESTS NOT RUN: " + error_ +
           " ***\n*** install postgresql (scripts/install-deps.sh) and allow switching to uid 65534 ***\n";
  }

 private:
  static constexpr int kCannotDropPrivileges = 126;

  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  static std::optional<std::string> BinDirectory() {
    std::vector<std::string> found;
    if (DIR* d = ::opendir("/usr/lib/postgresql")) {
      while (const dirent* entry = ::readdir(d)) {
        const std::string bin = std::string("/usr/lib/postgresql/") + entry->d_name + "/bin";
        if (entry->d_name[0] != '.' && ::access((bin + "/initdb").c_str(), X_OK) == 0) found.push_back(bin);
      }
      ::closedir(d);
    }
    if (!found.empty()) {
      std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str() + 20) < std::atoi(b.c_str() + 20);
      });
      return found.back();
    }
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      if (!dir.empty() && ::access((dir + "/initdb").c_str(), X_OK) == 0 &&
          ::access((dir + "/postgres").c_str(), X_OK) == 0) {
        return dir;
      }
    }
    return std::nullopt;
  }

  // Runs `args` with output to `log`, as uid/gid 65534 when `dropPrivileges`.
  static pid_t Spawn(const std::vector<std::string>& args, const std::string& log, bool dropPrivileges) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                           ::setuid(kUnprivilegedId) != 0)) {
      ::_exit(kCannotDropPrivileges);
    }
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
    }
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    // Its own process group, so that a terminal's Ctrl-C reaches the test, not the server.
    ::setpgid(0, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }

  static int Wait(pid_t pid) {
    if (pid <= 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Tail(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    return s.size() > 1500 ? s.substr(s.size() - 1500) : s;
  }

  std::string dir_;
  std::string error_;
  pid_t pid_ = -1;
};

}  // namespace trainradio::testing
