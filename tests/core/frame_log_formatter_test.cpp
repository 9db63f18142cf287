/*
 * Checks the log texts for sent and received frames: two CRLFs, a label with the time to the
 * second, a CRLF, then each given byte as lower-case hex followed by a space.
 */
#include "core/frame_log_formatter.h"

#include <gtest/gtest.h>

namespace trainradio {
namespace {

const LocalTime kTime{2026, 3, 7, 8, 5, 9, 250};

TEST(FrameLogFormatterTest, SentAndReceivedTexts) {
  const std::uint8_t bytes[] = {0x96, 0x04, 0x80, 0x42, 0x07, 0x57, 0x0A, 0xFF};
  EXPECT_EQ(FrameLogFormatter::SentText(kTime, bytes, sizeof bytes),
            "\r\n\r\n发送信息(2026-03-07 08:05:09)\r\n96 04 80 42 07 57 0a ff ");
  EXPECT_EQ(FrameLogFormatter::ReceivedText(kTime, bytes, 2),
            "\r\n\r\n接收信息(2026-03-07 08:05:09)\r\n96 04 ");
  // With zero bytes the text ends at the CRLF after the label, with no trailing space.
  EXPECT_EQ(FrameLogFormatter::SentText(kTime, bytes, 0), "\r\n\r\n发送信息(2026-03-07 08:05:09)\r\n");
}

}  // namespace
}  // namespace trainradio
