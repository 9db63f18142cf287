// The Qt host runs a watched descriptor's callback from its own loop, as the
// main window needs for the device monitor, until the watch is dropped.

#include "gui/qt_host.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "gui_test_support.h"

namespace trainradio::gui::testing {
namespace {

TEST(QtHostWatchTest, CallsBackWhileWatchedAndNotAfter) {
  QtHost host;
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(fd, 0);
  int calls = 0;
  const int id = host.WatchFd(fd, [&] {
    std::uint64_t value = 0;
    (void)!::read(fd, &value, sizeof value);
    ++calls;
  });
  ASSERT_NE(id, 0);
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(fd, &one, sizeof one), 8);
  EXPECT_TRUE(WaitUntil([&] { return calls == 1; }, 2000));
  host.UnwatchFd(id);
  ASSERT_EQ(::write(fd, &one, sizeof one), 8);
  WaitUntil([] { return false; }, 50);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(host.WatchFd(-1, [] {}), 0) << "no descriptor, no watch";
  ::close(fd);
}

}  // namespace
}  // namespace trainradio::gui::testing
