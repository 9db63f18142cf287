// A radio that sends an answer before it was asked for: the command line takes
// only the answer that came after its request.

#include <gtest/gtest.h>

#include <string>

#include "cli/cli_fixture.h"
#include "sim/pty_endpoint.h"

namespace trainradio::cli {
namespace {

class StaleAnswerTest : public testing::CliFixture {};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST_F(StaleAnswerTest, TerminalWriteTakesTheManualPowerAnsweredAfterItsRequest) {
  sim::PtyRadio source;
  ASSERT_TRUE(source.Start()) << source.ErrorText();
  ASSERT_EQ(Cli(source, {"terminal", "read", "--out", Path("file.ini")}).status, 0);

  sim::RadioModel model;
  model.MutableState().basic.manualPower = 0x10;
  sim::PtyOptions options;
  // Behind the channel functions of the write's first read, the 0x7A asked
  // next finds a manual power of 0x00 already waiting.
  options.faults.staleNext = 1;
  sim::PtyRadio target(model, options);
  ASSERT_TRUE(target.Start()) << target.ErrorText();
  const Run run = Cli(target, {"--yes", "terminal", "write", "--in", Path("file.ini")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("校验通过"), std::string::npos) << run.out;
  EXPECT_EQ(Count(run.out, "(未请求的应答，已忽略)"), 1u) << run.out;
  EXPECT_EQ(target.StateSnapshot().basic.manualPower, 0x10);
}

}  // namespace
}  // namespace trainradio::cli
