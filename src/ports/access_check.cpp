/*
 * Reports why the current user can or cannot open a device for reading and writing. CheckAccess
 * stats the path and asks the kernel using effective ids. It then gathers the owning group,
 * whether the process or the account's group list has that group, and the named users that the
 * POSIX access list admits. AclReadWriteUsers parses the raw extended attribute on its own, so it
 * can be given bytes directly.
 */
#include "ports/access_check.h"

#include "core/accounts.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace trainradio::ports {
namespace {

constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kReadWrite = 0x06;

std::string UserName(uid_t uid) {
  if (const auto account = AccountOf(uid); account && !account->name.empty()) return account->name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) { return GroupNameOf(gid).value_or(std::to_string(gid)); }

// Checks the effective group first, then sizes and reads the supplementary group list; if either
// getgroups call fails, the process counts as not in the group.
bool ProcessHasGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Whether the group database lists `user` in `gid`, as the next login will see it.
bool UserListedInGroup(const std::string& user, gid_t gid) {
  const std::optional<Account> account = AccountNamed(user);
  if (!account) return false;
  // When 64 slots are too few, getgrouplist reports the needed count through `count`, so one retry
  // with a resized buffer covers any longer list.
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(user.c_str(), account->group, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user.c_str(), account->group, groups.data(), &count) < 0) return false;
  }
  return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

}  // namespace

std::vector<std::string> AclReadWriteUsers(const std::string& attribute) {
  std::vector<std::string> users;
  constexpr std::size_t kHeader = 4, kEntry = 8;
  // The attribute is a 4-byte header followed by 8-byte entries: a u16 tag, a u16 permission set
  // and a u32 id, all little-endian; any other length is rejected whole.
  if (attribute.size() < kHeader || (attribute.size() - kHeader) % kEntry != 0) return users;
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(attribute[at]) |
                                      static_cast<unsigned char>(attribute[at + 1]) << 8);
  };
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
  };
  if (u32(0) != kAclVersion) return users;
  // Without a mask entry, named users are judged by their own permissions alone.
  std::uint16_t mask = kReadWrite;
  for (std::size_t at = kHeader; at < attribute.size(); at += kEntry) {
    if (u16(at) == kAclMask) mask = u16(at + 2);
  }
  for (std::size_t at = kHeader; at < attribute.size(); at += kEntry) {
    // Both read and write must survive the mask, so an entry granting read-write under a mask of
    // read only is left out.
    if (u16(at) == kAclUser && (u16(at + 2) & mask & kReadWrite) == kReadWrite) {
      users.push_back(UserName(static_cast<uid_t>(u32(at + 4))));
    }
  }
  return users;
}

AccessInfo CheckAccess(const std::string& path) {
  AccessInfo info;
  info.user = UserName(::geteuid());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    info.error = errno;
    return info;
  }
  info.exists = true;
  // AT_EACCESS tests with the effective ids, the same ones an open by this process would be
  // checked with.
  info.mayOpen = ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
  info.error = info.mayOpen ? 0 : errno;
  info.group = GroupName(st.st_gid);
  info.groupGrantsAccess = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  info.inGroupNow = ProcessHasGroup(st.st_gid);
  // Only asked when the process lacks the group, so inGroupNow and inGroupAfterLogin are never
  // both true.
  info.inGroupAfterLogin = !info.inGroupNow && UserListedInGroup(info.user, st.st_gid);
  char buffer[512];
  const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
  // When there is no access list, or the attribute is larger than the buffer, aclUsers stays
  // empty.
  if (size > 0) info.aclUsers = AclReadWriteUsers(std::string(buffer, static_cast<std::size_t>(size)));
  return info;
}

}  // namespace trainradio::ports
