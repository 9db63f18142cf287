/*
 * Tests FileBuffer: bytes appended from a small start that grows through several reallocations,
 * room that is asked to be zeroed, moves that hand over the bytes, and SetSize, which clamps to
 * the capacity.
 */
#include "core/file_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace trainradio {
namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The formula gives most neighbouring bytes different values, so a chunk that is lost, doubled
  // or shifted makes the comparison fail.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + i / 977);
  return bytes;
}

// Growing moves the bytes from the heap into an own mapping and between
// mappings; none may be lost or changed on the way.
TEST(FileBufferTest, AppendKeepsEveryByteAcrossGrowth) {
  const std::string bytes = Pattern(5u * 1024 * 1024 + 3);
  FileBuffer buffer(16);
  // About 5 MiB arrive in 65521-byte pieces from a room of 16 bytes; substr shortens the last
  // piece to what remains.
  for (std::size_t at = 0; at < bytes.size(); at += 65521) {
    buffer.Append(std::string_view(bytes).substr(at, 65521));
  }
  EXPECT_EQ(buffer.size(), bytes.size());
  EXPECT_GE(buffer.capacity(), buffer.size());
  EXPECT_TRUE(buffer.view() == bytes);
}

TEST(FileBufferTest, ZeroedRoomIsZeroOnTheHeapAndInAMapping) {
  for (const std::size_t size : {std::size_t{64}, std::size_t{3} * 1024 * 1024}) {
    SCOPED_TRACE(size);
    // The second argument asks for zeroed room, and both sizes check it before SetSize exposes the
    // bytes.
    FileBuffer buffer(size, true);
    ASSERT_GE(buffer.capacity(), size);
    buffer.SetSize(size);
    EXPECT_EQ(buffer.view().find_first_not_of('\0'), std::string_view::npos);
  }
}

TEST(FileBufferTest, MoveHandsOverTheBytesAndLeavesAnEmptyBuffer) {
  const std::string bytes = Pattern(2u * 1024 * 1024);
  FileBuffer from(bytes.size());
  from.Append(bytes);
  FileBuffer to(std::move(from));
  EXPECT_TRUE(from.empty());
  // The moved-from buffer gives up its storage entirely, down to a null data pointer.
  EXPECT_EQ(from.data(), nullptr);
  EXPECT_TRUE(to.view() == bytes);
  FileBuffer small(8);
  small.Append("abc");
  // Move assignment replaces the 2 MiB contents with the small buffer's three bytes.
  to = std::move(small);
  EXPECT_EQ(to.view(), "abc");
}

TEST(FileBufferTest, SetSizeStaysWithinTheRoom) {
  FileBuffer buffer(10);
  // A size beyond the capacity is clamped to the capacity rather than growing the buffer.
  buffer.SetSize(buffer.capacity() + 5);
  EXPECT_EQ(buffer.size(), buffer.capacity());
}

}  // namespace
}  // namespace trainradio
