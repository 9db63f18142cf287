#pragma once
// Helpers of the application-shell tests: a temporary settings directory, an
// environment guard, a window that records the messages it gets, and a fake
// link that records opens and closes.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/page_files.h"
#include "app/placeholder_window.h"
#include "support/fake_link.h"
#include "support/temp_dir.h"
#include "ui/message.h"

namespace trainradio::apptest {

using ::trainradio::testing::TempDir;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Sets (or, with nullopt, removes) environment variables and restores them.
class EnvGuard {
 public:
  EnvGuard() = default;
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  void Set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = ::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Apply(name, value);
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A stand-in page or main window that keeps every message it is sent.
class RecordingWindow : public PlaceholderWindow {
 public:
  RecordingWindow(ui::Host& host, int templateId, ui::DialogKind kind, int width = 430, int height = 360)
      : PlaceholderWindow(host, templateId, "", width, height, kind) {
    for (std::uint32_t id : {ui::kWmFrameReceived, ui::kWmRefreshPorts, ui::kWmPortLost, kWmOpenBackup}) {
      OnMessage(id, [this](const ui::Message& message) -> std::int64_t {
        messages.push_back(message);
        return 0;
      });
    }
  }
  int Count(std::uint32_t id) const {
    int n = 0;
    for (const auto& m : messages) n += m.id == id ? 1 : 0;
    return n;
  }
  std::vector<ui::Message> messages;
};

// A fake link that also records Open and Close, and starts closed as the real
// one does.
class RecordingLink : public testing::FakeLink {
 public:
  explicit RecordingLink(ui::Host& host) : FakeLink(host) { FakeLink::Close(); }
  bool Open(std::uint32_t dwPort, std::uint32_t baudRate) override {
    calls.push_back("open " + std::to_string(dwPort) + " " + std::to_string(baudRate));
    return FakeLink::Open(dwPort, baudRate);
  }
  void Close() override {
    calls.push_back("close");
    FakeLink::Close();
  }
  std::vector<std::string> calls;
};

}  // namespace trainradio::apptest
