#pragma once
// Program-wide values shared by the windows, handed to each of them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/link.h"
#include "ui/host.h"
#include "ui/message.h"

namespace trainradio {

enum class TerminalPage { kBasic, kUser };

// Status-bar parts of the main window.
inline constexpr int kStatusConnection = 0;
inline constexpr int kStatusVersion = 1;
inline constexpr int kStatusOperation = 2;

struct ProgramState {
  ProgramState(ui::Host& hostRef, Link& linkRef) : host(hostRef), link(linkRef) {}

  ui::Host& host;
  Link& link;

  // Main window.
  ui::WindowHandle MainWindowHandle = ui::kNoWindow;
  ui::WindowHandle CurrentPageWindow = ui::kNoWindow;
  ui::WindowHandle MonitorWindowHandle = ui::kNoWindow;

  // Port settings; not kept between runs.
  std::uint32_t CurrentPort = 1;
  std::uint32_t CurrentBaudRate = 0;

  bool MonitorPasswordFlag = false;

  // Monitor log and automatic reply.
  std::string MonitorLogText;
  bool DisplayStopped = false;
  bool AutoReplyEnabled = false;
  std::string ReceiveProtocolText;
  std::vector<std::string> ReplyList;

  TerminalPage ActiveTerminalPage = TerminalPage::kBasic;

  // Files chosen by the user settings.
  std::string userProfilePath;      // per-user profile (section "Main": send history)
  std::string serialNumberFilePath; // factory numbering

  // Services wired by the main window. Defaults do nothing, so a page works
  // alone in a test.
  std::function<void(std::uint8_t protocol, const std::string& text)> AppendLog =
      [](std::uint8_t, const std::string&) {};
  std::function<void(int part, const std::string& text)> SetStatusText = [](int, const std::string&) {};
  std::function<std::string(int part)> GetStatusText = [](int) { return std::string(); };
};

}  // namespace trainradio
