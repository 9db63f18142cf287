#include "cli/cli_trace.h"

#include <string_view>

namespace trainradio::cli {

void CliTrace::OnFrameEvent(const FrameEvent& event) {
  const bool sent = event.kind == FrameEvent::Kind::kSent;
  if (sent && event.origin == SendOrigin::kRequest && tap_) tap_(event.frame);
  // Frames sent by hand or as replies were never the log's.
  if (sent && (event.origin == SendOrigin::kHand || event.origin == SendOrigin::kReply)) return;
  const std::string& text = event.text;
  entries_.push_back(text);
  if (options_.verbose) err_ << MonitorForm(text) << (text.empty() ? "" : "\n");
  if (const auto line = ProgressLine(text); line && !options_.quiet) {
    out_ << *line << '\n';
    lastLine_ = *line;
  }
}

std::string MonitorForm(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::optional<std::string> ProgressLine(const std::string& logText) {
  constexpr std::string_view kLineBreak = "\r\n";
  const std::string_view text = logText;
  // Frames are logged after an empty line; what a step did, after one break.
  if (text.substr(0, 2) != kLineBreak || text.substr(2, 2) == kLineBreak) return std::nullopt;
  std::string line(text.substr(2));
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  for (auto& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // A step's success text reads as the status would show it.
  if (line.size() > 1 && line.back() == '!') line.pop_back();
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace trainradio::cli
