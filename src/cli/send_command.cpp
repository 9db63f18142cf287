/*
 * Implements `send`. It joins the words into one hex text and parses it to bytes. After the
 * monitor password it opens the port, sends the frame as a hand-typed one and prints it. It then
 * prints each frame received until the timeout ends; if none arrived, it exits kExitRadio.
 */
#include "cli/commands.h"
#include "cli/frame_collector.h"
#include "core/frame_log_formatter.h"
#include "monitor/hex_text.h"

namespace trainradio::cli {

int RunSend(CliContext& session) {
  std::string text;
  // Words are joined with single spaces, so "96 03" given as one argument or as two parses the
  // same.
  for (const auto& word : session.options().rest) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  const HexTextResult parsed = ParseHexText(text);
  if (parsed.error == HexTextError::kTooLong) {
    session.err() << kHexTooLongText << '\n';
    return kExitUsage;
  }
  if (parsed.error == HexTextError::kNotHex) {
    session.err() << kHexNotHexText << '\n';
    return kExitUsage;
  }
  // Empty input parses without error, so it is refused here before any password is asked.
  if (parsed.bytes.empty()) {
    session.err() << "send needs a frame in hexadecimal, e.g. send 96 03 80 21 34\n";
    return kExitUsage;
  }
  // A hand-typed frame is the monitor's to send, behind its password.
  if (!session.CheckPassword(PasswordKind::kMonitor)) return kExitUsage;
  // The frames are printed here, as they come, not as the log's trace.
  session.StopTrace();
  if (!session.OpenPort()) return kExitUsage;
  FrameCollector collector(session.radio());
  session.radio().SendRaw(parsed.bytes, SendOrigin::kHand);
  session.out() << MonitorForm(FrameLogFormatter::SentText(session.host().Now(), parsed.bytes.data(),
                                                           parsed.bytes.size()))
                       .substr(2)
                << '\n';
  std::size_t printed = 0;
  // The predicate always returns false, so the wait lasts the full timeout. `printed` makes each
  // collected frame print exactly once, in arrival order.
  session.WaitFor(
      [&] {
        while (printed < collector.frames.size()) {
          const Bytes& f = collector.frames[printed++];
          session.out() << ReceivedLines(session.host().Now(), f) << '\n';
        }
        return false;
      },
      session.options().timeoutMs);
  if (collector.frames.empty()) {
    session.err() << "no frame received within " << session.options().timeoutMs << " ms\n";
    return kExitRadio;
  }
  return kExitOk;
}

}  // namespace trainradio::cli
