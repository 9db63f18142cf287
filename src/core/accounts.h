#pragma once
// The account and group databases, read with the reentrant calls: several
// radios' threads (a station, the doctor) ask at once, and the plain calls
// share one buffer.

#include <sys/types.h>

#include <optional>
#include <string>

namespace trainradio {

struct Account {
  std::string name;
  std::string home;
  gid_t group = 0;
};

std::optional<Account> AccountOf(uid_t uid);
std::optional<Account> AccountNamed(const std::string& name);
std::optional<std::string> GroupNameOf(gid_t gid);

}  // namespace trainradio
