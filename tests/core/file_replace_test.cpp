/*
 * Tests ReplaceFileAtomically. A parameterised test sets up what stands at the target path
 * beforehand, then checks the returned error, the folder's entries, whether a link is still a
 * link, and the content and mode that remain. Further tests fork: one runs as another account that
 * shares the file through its group, one holds a save in progress through the test seams while a
 * second save runs, and one checks which leftover temporary files a replace deletes, by host, pid,
 * lock and age.
 */
#include "core/file_replace.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/errno_text.h"
#include "core/temp_files.h"
#include "core/unique_fd.h"
#include "support/temp_dir.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;

enum class Before { kNothing, kFile0600, kFile0400, kLinkToFile0600, kLinkToMissingFile, kLinkIntoMissingFolder, kFifo, kDirectory, kNoFolder };

struct ReplaceCase {
  const char* name;
  Before before;
  std::optional<unsigned> exactMode;
  int error;            // what the replace returns
  unsigned mode;        // of the file afterwards; 0: the umask's default
  const char* content;  // of the path afterwards; nullptr: no file there
};

// gtest uses this to print a case as its name in failure messages.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class FileReplaceTest : public ::testing::TestWithParam<ReplaceCase> {
 protected:
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Lists the names in the test folder, so any temporary file left beside the target shows up as
  // an extra entry.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  ::trainradio::testing::TempDir temp_{"file_replace_test"};
  // temp_ is declared before dir_, so it is built first and its path exists when dir_ is
  // initialised.
  const fs::path dir_ = temp_.path();
};

TEST_P(FileReplaceTest, LeavesTheNewFileWholeOrTheOldOneAndNothingBeside) {
  const ReplaceCase& c = GetParam();
  fs::path path = dir_ / "out.txt";
  switch (c.before) {
    case Before::kNothing:
      break;
    case Before::kFile0600:
      std::ofstream(path) << "old";
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
      break;
    case Before::kFile0400:
      // Root is not held back by permission bits, so the EACCES case could not occur.
      if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
      std::ofstream(path) << "old";
      fs::permissions(path, fs::perms::owner_read);
      break;
    case Before::kLinkToFile0600:
      std::ofstream(dir_ / "target.txt") << "old";
      fs::permissions(dir_ / "target.txt", fs::perms::owner_read | fs::perms::owner_write);
      // The target is relative, so it resolves inside the test folder.
      fs::create_symlink("target.txt", path);
      break;
    case Before::kLinkToMissingFile:
      fs::create_symlink("target.txt", path);
      break;
    case Before::kLinkIntoMissingFolder:
      fs::create_symlink("share/target.txt", path);
      break;
    case Before::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Before::kDirectory:
      fs::create_directory(path);
      break;
    case Before::kNoFolder:
      // The parent folder does not exist, so the folder's entries must stay exactly as they were.
      path = dir_ / "missing" / "out.txt";
      break;
  }
  const std::set<std::string> before = Entries();

  // The four-argument call passes the exact mode; the other call relies on the function's
  // defaults.
  const int error = c.exactMode ? ReplaceFileAtomically(path.string(), "new", nullptr, c.exactMode)
                                : ReplaceFileAtomically(path.string(), "new");

  EXPECT_EQ(error, c.error);
  // A new file adds only out.txt. A link to a missing file creates target.txt through the link.
  // Every other case must leave the entries unchanged, so no temporary file may remain, even after
  // a failure.
  std::set<std::string> expected = c.before == Before::kNothing ? std::set<std::string>{"out.txt"} : before;
  if (c.before == Before::kLinkToMissingFile) expected.insert("target.txt");
  EXPECT_EQ(Entries(), expected);
  const bool link = c.before == Before::kLinkToFile0600 || c.before == Before::kLinkToMissingFile ||
                    c.before == Before::kLinkIntoMissingFolder;
  // A link is written through, never replaced by a regular file.
  EXPECT_EQ(fs::is_symlink(path), link);
  if (c.content == nullptr) {
    EXPECT_FALSE(fs::is_regular_file(path));
    return;
  }
  EXPECT_EQ(Read(path), c.content);
  // umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A mode of 0 expects a new file's default. With a umask of 022 that is 0666 & ~022, which is
  // 0644.
  EXPECT_EQ(st.st_mode & 07777, c.mode != 0 ? c.mode : (0666 & ~mask));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileReplaceTest,
    ::testing::Values(ReplaceCase{"NewFile", Before::kNothing, std::nullopt, 0, 0, "new"},
                      ReplaceCase{"ExistingModeKept", Before::kFile0600, std::nullopt, 0, 0600, "new"},
                      ReplaceCase{"ExactMode", Before::kFile0600, 0640u, 0, 0640, "new"},
                      ReplaceCase{"ReadOnlyFileRefused", Before::kFile0400, std::nullopt, EACCES, 0400, "old"},
                      ReplaceCase{"LinkFollowed", Before::kLinkToFile0600, std::nullopt, 0, 0600, "new"},
                      ReplaceCase{"LinkToAMissingFileMakesThatFile", Before::kLinkToMissingFile, std::nullopt, 0, 0,
                                  "new"},
                      ReplaceCase{"LinkIntoAMissingFolderFails", Before::kLinkIntoMissingFolder, std::nullopt,
                                  ENOENT, 0, nullptr},
                      ReplaceCase{"FifoIsNeverReplaced", Before::kFifo, std::nullopt, kNotARegularFile, 0, nullptr},
                      ReplaceCase{"DirectoryInTheWay", Before::kDirectory, std::nullopt, EISDIR, 0, nullptr},
                      ReplaceCase{"NoFolder", Before::kNoFolder, std::nullopt, ENOENT, 0, nullptr}),
    [](const ::testing::TestParamInfo<ReplaceCase>& param) { return std::string(param.param.name); });

// Another account that may write a file through its group leaves the file
// in that group, so that the file stays shared.
TEST(FileReplaceGroupTest, AFileSharedThroughItsGroupKeepsItsGroup) {
  // Changing a file's group and switching accounts need root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up two accounts";
  constexpr gid_t kShared = 4242;
  ::trainradio::testing::TempDir temp{"file_replace_group"};
  const fs::path dir = temp.path();
  // The folder is opened to everyone so that the child, running under another account, can create
  // its temporary file next to the target.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  const std::string path = (dir / "shared.ini").string();
  std::ofstream(path) << "old";
  // Root owns the file, which is group-writable in kShared, so the child can write it only through
  // that group.
  ASSERT_EQ(chown(path.c_str(), 0, kShared), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);

  const pid_t pid = fork();
  if (pid == 0) {
    const gid_t groups[] = {kShared};
    // The child keeps kShared as its only extra group and becomes uid and gid 65534. Exit code 99
    // marks a setup failure, kept apart from replace errors.
    if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    // The child's exit status is the replace's error number, where 0 means success.
    _exit(ReplaceFileAtomically(path, "new"));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kShared);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  std::ifstream in(path);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
}


// Two saves of one file at once, where the file system has no unnamed files:
// the second must leave the first one's new file alone, and both come out
// whole, the later rename winning.
TEST(FileReplaceTempTest, ASaveLeavesTheFileAnotherSaveIsWritingAlone) {
  ::trainradio::testing::TempDir temp{"file_replace_live"};
  const std::string path = temp.path() + "/shared.ini";
  std::ofstream(path) << "old";
  // ready tells the parent that the child's file is complete; go lets the child finish.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileReplaceSeams seams;
    seams.namedFileOnly = true;
    // Stops with its new file complete and named, until told to go on.
    seams.beforeReplace = [&] {
      char byte = 0;
      // If the handshake fails, EIO makes the child's replace fail, and the exit status shows it.
      if (write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1) return EIO;
      return 0;
    };
    // The seams are set after fork, so they apply only in the child.
    SetFileReplaceSeamsForTest(seams);
    _exit(ReplaceFileAtomically(path, "first"));
  }
  char byte = 0;
  // Blocks until the child's new file is complete, named and waiting.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  std::set<std::string> during;
  for (const auto& entry : fs::directory_iterator(temp.path())) during.insert(entry.path().filename().string());
  // shared.ini plus the child's temporary file.
  ASSERT_EQ(during.size(), 2u) << "the first save's file is there";

  FileReplaceSeams named;
  named.namedFileOnly = true;
  // The parent's save also uses a named temporary file, the case in which it could meet the
  // child's file.
  SetFileReplaceSeamsForTest(named);
  EXPECT_EQ(ReplaceFileAtomically(path, "second"), 0);
  // Restores the default seams so later tests in this process are not affected.
  SetFileReplaceSeamsForTest({});
  std::set<std::string> after;
  for (const auto& entry : fs::directory_iterator(temp.path())) after.insert(entry.path().filename().string());
  // The parent's save removed its own temporary file and left the child's alone.
  EXPECT_EQ(after, during) << "the first save's file stays";

  // The child's rename happens after the parent's, so its "first" is the content that remains.
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ErrnoText(WEXITSTATUS(status));
  std::ifstream in(path);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "first");
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp.path())) left.insert(entry.path().filename().string());
  // After both renames only the target is left.
  EXPECT_EQ(left, std::set<std::string>{"shared.ini"});
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// What a replace removes of the temporary files it finds in its folder: only
// those nobody can be writing any more.
TEST(FileReplaceTempTest, AReplaceRemovesOnlyTemporaryFilesWhoseWriterIsGone) {
  ::trainradio::testing::TempDir temp{"file_replace_stray"};
  const std::string dir = temp.path();
  // A child that exits at once and is reaped gives the pid of a process that has ended.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  // Builds a temporary name in the replace's pattern: the target's name, a host tag, the writer's
  // pid and a random part.
  const auto ours = [](const std::string& host, pid_t pid, const char* random = "x7k2q9") {
    return ".a.ini.trainradio-tmp." + host + "." + std::to_string(pid) + "." + random;
  };
  const std::string here = TempHostTag();
  enum class Kind { kFile, kLockedFile, kFolder };
  struct Case {
    const char* name;
    std::string file;
    Kind kind;
    bool old;  // untouched for longer than the bound
    bool removed;
  };
  const Case cases[] = {
      {"writer of this machine has ended", ours(here, ended), Kind::kFile, false, true},
      {"writer of this machine still runs", ours(here, getpid()), Kind::kFile, false, false},
      {"writer still runs, file untouched for long", ours(here, getppid()), Kind::kFile, true, true},
      {"writer's pid ended but its lock is held", ours(here, ended, "l0cked"), Kind::kLockedFile, false, false},
      {"writer on another machine", ours("elsewhere", ended), Kind::kFile, false, false},
      {"writer on another machine, untouched for long", ours("other-bench", ended), Kind::kFile, true, true},
      {"older versions' name", ".b.ini.trainradio-tmp", Kind::kFile, false, false},
      {"older versions' name, untouched for long", ".c.ini.trainradio-tmp", Kind::kFile, true, true},
      {"a folder of that name", ours(here, ended).substr(0, 30) + ".trainradio-tmp", Kind::kFolder, true, false},
      {"someone else's file", "notes.trainradio-tmp.txt", Kind::kFile, true, false},
      {"almost our name", ".d.ini.trainradio-tmp.host.12.short", Kind::kFile, true, false},
  };
  // The descriptors stay open until the end of the test, so the exclusive flock is held while the
  // replace scans the folder.
  std::vector<UniqueFd> locks;
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.file;
    if (c.kind == Kind::kFolder) {
      fs::create_directory(path);
    } else {
      std::ofstream(path) << "part";
    }
    if (c.kind == Kind::kLockedFile) {
      locks.emplace_back(open(path.c_str(), O_WRONLY | O_CLOEXEC));
      ASSERT_EQ(flock(locks.back().get(), LOCK_EX), 0);
    }
    if (c.old) {
      // Only the modification time is set back, to 60 seconds beyond kAbandonedAfter; UTIME_OMIT
      // leaves the access time as it is.
      const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - kAbandonedAfter.count() - 60, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
  }

  // Replacing another file in the same folder is what makes the replace look at the temporary
  // files there.
  ASSERT_EQ(ReplaceFileAtomically(dir + "/out.txt", "new"), 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file must be gone exactly when its case says it is removed.
    EXPECT_EQ(fs::exists(dir + "/" + c.file), !c.removed) << c.file;
  }
}
}  // namespace
}  // namespace trainradio
