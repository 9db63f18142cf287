/*
 * Looks up accounts by user id or by name, and group names by id, through the reentrant calls.
 * Each call fills an entry whose strings point into a buffer that Lookup grows as needed. The
 * results are copied into owned strings before that buffer goes away.
 */
#include "core/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace trainradio {
namespace {

// Calls `lookup` with a buffer that grows until the entry fits.
template <typename Entry, typename Call>
bool Lookup(Entry& entry, std::vector<char>& buffer, Call lookup) {
  // Starts at 1 KiB and doubles on each ERANGE (1024, 2048, … up to 1048576); an ERANGE at 1 MiB
  // ends in failure.
  buffer.resize(1024);
  for (;;) {
    Entry* found = nullptr;
    const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // Error 0 with no entry found means the id or name is not in the database, which also gives
    // false.
    return error == 0 && found != nullptr;
  }
}

// Null name or home fields become empty strings.
std::optional<Account> FromEntry(const passwd& entry) {
  Account account;
  account.name = entry.pw_name != nullptr ? entry.pw_name : "";
  account.home = entry.pw_dir != nullptr ? entry.pw_dir : "";
  account.group = entry.pw_gid;
  return account;
}

}  // namespace

std::optional<Account> AccountOf(uid_t uid) {
  passwd entry{};
  std::vector<char> buffer;
  if (!Lookup(entry, buffer, [uid](passwd* e, char* b, std::size_t n, passwd** r) { return ::getpwuid_r(uid, e, b, n, r); })) {
    return std::nullopt;
  }
  return FromEntry(entry);
}

std::optional<Account> AccountNamed(const std::string& name) {
  passwd entry{};
  std::vector<char> buffer;
  if (!Lookup(entry, buffer, [&name](passwd* e, char* b, std::size_t n, passwd** r) {
        return ::getpwnam_r(name.c_str(), e, b, n, r);
      })) {
    return std::nullopt;
  }
  return FromEntry(entry);
}

std::optional<std::string> GroupNameOf(gid_t gid) {
  group entry{};
  std::vector<char> buffer;
  if (!Lookup(entry, buffer, [gid](group* e, char* b, std::size_t n, group** r) { return ::getgrgid_r(gid, e, b, n, r); }) ||
      entry.gr_name == nullptr) {
    return std::nullopt;
  }
  return std::string(entry.gr_name);
}

}  // namespace trainradio
