// May this user open a device, and if not, what would let them: checked as a
// second account where the tests run as root.

#include "ports/access_check.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace trainradio::ports {
namespace {

// The user and group the child switches to; the expected texts show the file group kNoGroup named
// as nogroup.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// `check` run in a child that is user nobody with only the group `gid`; what it returns.
std::string AsNobody(gid_t gid, const std::function<std::string()>& check) {
  // out[0] is the read end and out[1] the write end.
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    // Supplementary groups are dropped and the group is set while the process is still root, since
    // after setresuid to nobody it could no longer change them. Any failure exits with 99, which
    // the parent reports as "child failed".
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(99);
    }
    // check runs with nobody's rights, so CheckAccess sees what that user would see.
    const std::string text = check();
    (void)!::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  // Reads until every write end is closed; the parent closed its own copy first, or read would
  // never reach end of file.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only a child that exited normally with status 0 returns its text.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

std::string Describe(const AccessInfo& a) {
  // Flattens the checked fields into one string, e.g. "denied group=dialout group-rw" for a user
  // outside a group that may read and write.
  return std::string(a.mayOpen ? "open" : "denied") + " group=" + a.group + (a.groupGrantsAccess ? " group-rw" : "") +
         (a.inGroupNow ? " in-group" : "") + (a.inGroupAfterLogin ? " after-login" : "");
}

class AccessCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only root can chown the file and switch to another user, so the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
    device_ = temp_.path() + "/ttyUSB0";
    std::ofstream(device_) << "";
    // The temporary directory must be searchable by others, or nobody could not reach the file at
    // all.
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
  }
  void Own(gid_t gid, mode_t mode) {
    // The owner stays root, so the user's only ways in are the group and others bits.
    ASSERT_EQ(::chown(device_.c_str(), 0, gid), 0);
    ASSERT_EQ(::chmod(device_.c_str(), mode), 0);
  }
  std::string CheckedAsNobody(gid_t processGroup) {
    return AsNobody(processGroup, [&] { return Describe(CheckAccess(device_)); });
  }

  trainradio::testing::TempDir temp_;
  std::string device_;
};

TEST_F(AccessCheckTest, SaysWhichGroupWouldLetTheUserIn) {
  struct Case {
    const char* name;
    gid_t fileGroup;
    mode_t mode;
    gid_t processGroup;
    const char* expected;
  };
  // Falls back to gid 20 where no group named dialout exists.
  const gid_t dialout = ::getgrnam("dialout") ? ::getgrnam("dialout")->gr_gid : 20;
  const Case cases[] = {
      {"group may, user not in it", dialout, 0660, kNoGroup, "denied group=dialout group-rw"},
      {"user in the group", dialout, 0660, dialout, "open group=dialout group-rw in-group"},
      // nobody's own group, which this process lost: a new login gives it back.
      {"joined, not logged in again", kNoGroup, 0660, 1, "denied group=nogroup group-rw after-login"},
      {"group may not either", dialout, 0600, kNoGroup, "denied group=dialout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Own(c.fileGroup, c.mode);
    // Own runs before each check, so each case sees only its own group and mode.
    EXPECT_EQ(CheckedAsNobody(c.processGroup), c.expected);
  }
  // Root is not bound by the mode bits, so it may open the file even in its last state, 0600.
  EXPECT_TRUE(CheckAccess(device_).mayOpen) << "root may";
  const AccessInfo absent = CheckAccess(temp_.path() + "/ttyUSB9");
  EXPECT_FALSE(absent.exists);
  EXPECT_FALSE(absent.mayOpen);
}

// The bytes of a "system.posix_acl_access" attribute: version, then entries.
std::string Acl(std::initializer_list<std::array<std::uint32_t, 3>> entries, std::uint32_t version = 2) {
  std::string bytes;
  // Writes value into size bytes, lowest byte first.
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(version, 4);
  // Each entry is 8 bytes: a 2-byte tag, 2-byte permissions and a 4-byte id.
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return bytes;
}

TEST(AclTest, NamesTheUsersTheListLetsReadAndWrite) {
  constexpr std::uint32_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20, kAny = 0xFFFFFFFF;
  struct Case {
    const char* name;
    std::string attribute;
    std::vector<std::string> expected;
  };
  // Only a named user entry with read and write (6), after the mask, is listed. uid 0 appears as
  // "root", while nobody with read only does not. A mask of 4 takes write away, and an id with no
  // account is given as a number. A wrong version, a truncated attribute (9 bytes: the 4-byte
  // version and 5 of an 8-byte entry) or an empty one yields no users.
  const std::vector<Case> cases = {
      {"seat user granted", Acl({{kUserObj, 6, kAny}, {kUser, 6, 0}, {kUser, 4, kNobody}, {kGroupObj, 6, kAny}, {kMask, 6, kAny}, {kOther, 0, kAny}}), {"root"}},
      {"mask takes write away", Acl({{kUserObj, 6, kAny}, {kUser, 6, 0}, {kMask, 4, kAny}}), {}},
      {"unknown id as a number", Acl({{kUser, 7, 4000000}}), {"4000000"}},
      {"another version", Acl({{kUser, 6, 0}}, 1), {}},
      {"cut short", Acl({{kUser, 6, 0}}).substr(0, 9), {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AclReadWriteUsers(c.attribute), c.expected);
  }
}

}  // namespace
}  // namespace trainradio::ports
