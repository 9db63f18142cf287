#pragma once
// A stable name for the simulator's terminal: a symbolic link that is created
// only where no other file stands and removed only while it is still ours.

#include <string>

namespace trainradio::sim {

// "" when `link` may be created or replaced (absent, or a symbolic link);
// otherwise a sentence saying why not.
std::string CheckDeviceLink(const std::string& link);

// Makes `link` point to `target`, replacing an existing symbolic link
// atomically. Returns "" on success, else a sentence with the reason.
std::string CreateDeviceLink(const std::string& link, const std::string& target);

// Removes `link` when it still points to `target`; true when removed.
bool RemoveDeviceLink(const std::string& link, const std::string& target);

}  // namespace trainradio::sim
