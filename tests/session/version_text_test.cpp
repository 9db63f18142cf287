/*
 * Checks VersionText, which extracts the version string from a version response. The text starts
 * after six head bytes of payload and stops at a zero byte, at the check byte, or after 99 bytes,
 * whichever comes first. Its length is also bounded by the frame's length byte and by the buffer
 * itself. Long 0xEA frames are read the same way, with or without a check byte.
 */
#include "session/version_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/gbk.h"

namespace trainradio {
namespace {

// A version response as a radio sends it: head bytes, the text, optionally a
// terminating zero, and the check byte.
Bytes VersionFrame(const std::string& gbkText, bool terminated) {
  Bytes payload = {0x00, 0x01, 0x21, 0x0C, 0x5C, 0x11};
  payload.insert(payload.end(), gbkText.begin(), gbkText.end());
  if (terminated) payload.push_back(0x00);
  return ShortFrame::Build(0x9A, payload);
}

TEST(VersionTextTest, TextEndsAtTheZeroOrBeforeTheCheckByte) {
  struct Case {
    const char* name;
    std::string text;
    bool terminated;
  };
  const Case cases[] = {
      {"terminated", "V1.00 2026", true},
      {"without terminating zero", "V1.00 2026", false},
      {"Chinese text", "版本一", false},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Text is stored in the frame as GBK bytes, so the Chinese case checks that VersionText
    // converts it back to the UTF-8 it started as.
    const Bytes frame = VersionFrame(Utf8ToGbk(c.text), c.terminated);
    EXPECT_EQ(VersionText(frame), c.text);
  }
}

TEST(VersionTextTest, AtMostNinetyNineBytesAndNothingBeyondTheBuffer) {
  const Bytes frame = VersionFrame(std::string(200, 'v'), false);
  EXPECT_EQ(VersionText(frame), std::string(99, 'v'));
  // A length byte of 0xFF over a four-byte buffer yields nothing rather than reading past the end;
  // an empty buffer does the same.
  EXPECT_EQ(VersionText(Bytes{0x96, 0xFF, 0x80, 0x9A}), "");
  EXPECT_EQ(VersionText(Bytes{}), "");
}

TEST(VersionTextTest, LongFramesCarryTheWholeText) {
  const std::string text = "V1.00 SIM 2026-12-01";
  Bytes payload = {0x00, 0x01, 0x21, 0x0C, 0x5C, 0x11};
  payload.insert(payload.end(), text.begin(), text.end());
  const auto longFrame = [&](std::uint8_t code, bool withCheck) {
    Bytes f(4 + payload.size());
    f[0] = 0xEA;
    f[1] = static_cast<std::uint8_t>(payload.size());
    f[3] = code;
    std::copy(payload.begin(), payload.end(), f.begin() + 4);
    if (withCheck) f.push_back(LongFrame::Check(ByteView(f).subspan(1)));
    return f;
  };
  EXPECT_EQ(VersionText(longFrame(0x9A, true)), text);
  EXPECT_EQ(VersionText(longFrame(0x55, false)), text);
}

TEST(VersionTextTest, LengthComesFromTheLengthByte) {
  struct Case {
    const char* name;
    std::uint8_t lengthByte;
    std::string expected;
  };
  Bytes frame(400, 'v');
  frame[0] = 0x96;
  frame[2] = 0x80;
  frame[3] = 0x9A;
  // Text length is the length byte minus 9, which covers the 0x80 byte, the code, six head bytes
  // and the check byte: 0x0A leaves one byte, and 0xFF leaves 246, cut to 99.
  const Case cases[] = {
      {"below 9: empty", 0x08, ""},
      {"9: only the check byte follows the head", 0x09, ""},
      {"10: one byte of text before the check byte", 0x0A, "v"},
      {"long: at most 99 bytes", 0xFF, std::string(99, 'v')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame[1] = c.lengthByte;
    EXPECT_EQ(VersionText(frame), c.expected);
  }
}

}  // namespace
}  // namespace trainradio
