#pragma once
// Whether this user may open a device for reading and writing, and if not,
// why: the group that may, whether the user is in it already (a new login
// then gives it), and who an access list lets in.

#include <string>
#include <vector>

namespace trainradio::ports {

struct AccessInfo {
  bool exists = false;
  bool mayOpen = false;
  std::string user;                 // this user's login name
  std::string group;                // the device's group ("dialout")
  bool groupGrantsAccess = false;   // the group may read and write it
  bool inGroupNow = false;          // this process has the group
  bool inGroupAfterLogin = false;   // the user is listed in it, but this login predates that
  std::vector<std::string> aclUsers;  // users an access list lets read and write it
  int error = 0;                    // errno of the access check, 0 when it may be opened
};

AccessInfo CheckAccess(const std::string& path);

// The users a POSIX access list (the "system.posix_acl_access" attribute's
// bytes) lets read and write; unknown ids as numbers. Empty for a list that is
// malformed or grants no named user.
std::vector<std::string> AclReadWriteUsers(const std::string& attribute);

}  // namespace trainradio::ports
