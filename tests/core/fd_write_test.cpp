#include "core/fd_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace trainradio {
namespace {

// A pipe's buffer holds the whole text, so one read sees all that was written.
TEST(FdWriteTest, WritesTheWholeTextAndFailsOnADescriptorThatTakesNothing) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text(3000, 'x');
  EXPECT_TRUE(WriteWhole(fds[1], text));
  EXPECT_TRUE(WriteWhole(fds[1], ""));
  std::string read(4096, '\0');
  const ssize_t n = ::read(fds[0], read.data(), read.size());
  EXPECT_EQ(n, static_cast<ssize_t>(text.size()));
  ::close(fds[1]);

  // The read end cannot be written.
  errno = 0;
  EXPECT_FALSE(WriteWhole(fds[0], "a"));
  EXPECT_EQ(errno, EBADF);
  ::close(fds[0]);
}

}  // namespace
}  // namespace trainradio
