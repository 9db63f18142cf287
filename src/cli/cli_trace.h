#pragma once
// What the command line shows of a session's log: each step's success text,
// marks and notes as progress lines on stdout, and with --verbose every entry
// in the monitor's form on stderr.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "core/frame.h"
#include "session/frame_event.h"

namespace trainradio::cli {

class CliTrace final : public FrameObserver {
 public:
  // `lastLine` is the line printed last on stdout, shared with the status
  // lines: a progress line is printed even when it repeats, a status line
  // that repeats it is not.
  CliTrace(const CliOptions& options, std::ostream& out, std::ostream& err, std::string& lastLine)
      : options_(options), out_(out), err_(err), lastLine_(lastLine) {}

  void OnFrameEvent(const FrameEvent& event) override;

  // Every request handed to the line goes to `tap` too, as the whole frame;
  // an empty one ends it.
  void SetTap(std::function<void(ByteView frame)> tap) { tap_ = std::move(tap); }
  // Every entry of the log so far (frames sent by hand or as replies are not
  // the log's), in order.
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  const CliOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  std::string& lastLine_;
  std::function<void(ByteView frame)> tap_;
  std::vector<std::string> entries_;
};

// The progress line of a monitor log entry: what a step read or wrote, a mark
// or a note of the page, without its line breaks; nullopt for the entries of
// frames. A step's success text loses its "!".
std::optional<std::string> ProgressLine(const std::string& logText);

// Upper-cases ASCII letters, as the monitor shows its log.
std::string MonitorForm(std::string text);

}  // namespace trainradio::cli
