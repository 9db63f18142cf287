/*
 * Tests the symbolic links that the simulator places for a radio's pseudo-terminal, each test in a
 * fresh mkdtemp folder that TearDown removes. CreateDeviceLink returns an empty string on success
 * or a reason on failure, and it replaces an old link but never a regular file. RemoveDeviceLink
 * deletes a link only while it still points at the target given.
 */
#include "sim/device_link.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace trainradio::sim {
namespace {

namespace fs = std::filesystem;

class DeviceLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/trainradio-link-test-XXXXXX";
    // mkdtemp fills in the XXXXXX suffix in place, so afterwards pattern holds the created
    // folder's name.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    link_ = (dir_ / "radio").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
  std::string link_;
};

TEST_F(DeviceLinkTest, CreatesAndRemovesItsLink) {
  ASSERT_EQ(CreateDeviceLink(link_, "/dev/pts/77"), "");
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/77");
  EXPECT_TRUE(RemoveDeviceLink(link_, "/dev/pts/77"));
  EXPECT_FALSE(fs::is_symlink(link_));
}

TEST_F(DeviceLinkTest, ReplacesAnOldLinkWithoutLeftovers) {
  fs::create_symlink("/dev/pts/1", link_);
  ASSERT_EQ(CreateDeviceLink(link_, "/dev/pts/2"), "");
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/2");
  // A single entry left in the folder shows the replacement leaves no temporary file behind.
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(DeviceLinkTest, NeverReplacesAFile) {
  std::ofstream(link_) << "precious";
  const std::string why = CreateDeviceLink(link_, "/dev/pts/2");
  EXPECT_NE(why.find("not a symbolic link"), std::string::npos) << why;
  // CheckDeviceLink also reports a reason for a regular file, and the file's contents must survive
  // untouched.
  EXPECT_NE(CheckDeviceLink(link_), "");
  std::ifstream in(link_);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "precious");
}

TEST_F(DeviceLinkTest, LeavesALinkThatIsNoLongerOurs) {
  fs::create_symlink("/dev/pts/9", link_);
  EXPECT_FALSE(RemoveDeviceLink(link_, "/dev/pts/2"));
  EXPECT_TRUE(fs::is_symlink(link_));
}

TEST_F(DeviceLinkTest, MissingFolderGivesAMessage) {
  EXPECT_NE(CreateDeviceLink((dir_ / "no" / "radio").string(), "/dev/pts/2"), "");
}

}  // namespace
}  // namespace trainradio::sim
