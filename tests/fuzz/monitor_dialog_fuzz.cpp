// The monitor fed typing, clicks, time, port changes and the log entries the
// pages make of checked frames, with an automatic reply configured from the
// input. Every frame it writes is the reading of the send text or of a reply
// entry, never while the port is closed, and its log stays bounded and UTF-8.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "core/frame_log_formatter.h"
#include "fuzz/page_driver.h"
#include "monitor/hex_text.h"
#include "monitor/monitor_dialog.h"

using namespace trainradio;

namespace {

Bytes Sendable(const std::string& text) {
  HexTextResult parsed = ParseHexText(text);
  if (parsed.bytes.size() > frame::kMonitorSendSize) parsed.bytes.resize(frame::kMonitorSendSize);
  return parsed.ok() ? parsed.bytes : Bytes{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::PageDriver driver;
  driver.checkRequests = false;
  ProgramState& state = driver.state;
  state.userProfilePath = "/nonexistent-trainradio-fuzz/trainradio.ini";  // history saves fail fast
  state.AutoReplyEnabled = in.Byte() % 2 == 0;
  char protocol[4];
  std::snprintf(protocol, sizeof protocol, "%02x", in.Byte());
  state.ReceiveProtocolText = protocol;
  for (std::size_t n = in.Below(3); n > 0; --n) state.ReplyList.push_back(fuzz::TypedText(in));

  MonitorDialog monitor(state);
  monitor.Create(nullptr);
  monitor.Show(true);

  std::size_t longestEntry = 0;
  while (!in.Empty()) {
    const std::size_t writesBefore = driver.writes.size();
    const std::string sendText = monitor.GetText(kIdMonitorSendText);
    if (in.Byte() % 4 == 0) {
      // A page logs a frame it received (or sent).
      const std::string bytes = in.Bytes(64);
      const std::uint8_t code = in.Byte();
      const std::string entry =
          in.Byte() % 2 == 0
              ? FrameLogFormatter::ReceivedText(driver.host.Now(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size())
              : FrameLogFormatter::SentText(driver.host.Now(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
      longestEntry = std::max(longestEntry, GbkLength(entry));
      state.AppendLog(code, entry);
    } else {
      driver.CheckedStep(in, {&monitor}, monitor.handle());
    }
    for (std::size_t i = writesBefore; i < driver.writes.size(); ++i) {
      const Bytes& w = driver.writes[i];
      bool known = w == Sendable(sendText) || w == Sendable(monitor.GetText(kIdMonitorSendText));
      for (const auto& reply : state.ReplyList) known = known || w == Sendable(reply);
      FUZZ_CHECK(known && !w.empty(), "the monitor wrote %zu bytes that no text asked for", w.size());
    }
    FUZZ_CHECK(fuzz::IsValidUtf8(state.MonitorLogText), "the log is not UTF-8");
    FUZZ_CHECK(GbkLength(state.MonitorLogText) <= kMonitorLogLimit + std::max<std::size_t>(longestEntry, 2048),
               "the log grew to %zu characters", GbkLength(state.MonitorLogText));
  }
  return 0;
}
