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

#include "app/placeholder_window.h"
#include "exchange/page_files.h"
#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "session/chain_runner.h"
#include "support/fake_link.h"
#include "support/test_session.h"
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

// A stand-in page or main window that keeps every message it is sent; made on
// a program state, its own runner takes the radio's answers while it is the
// page shown.
class RecordingWindow : public PlaceholderWindow, public ReceivingWindow {
 public:
  RecordingWindow(ui::Host& host, int templateId, ui::DialogKind kind, int width = 430, int height = 360)
      : PlaceholderWindow(host, templateId, "", width, height, kind) {
    for (std::uint32_t id : {ui::kWmRefreshPorts, kWmOpenBackup}) {
      OnMessage(id, [this](const ui::Message& message) -> std::int64_t {
        messages.push_back(message);
        return 0;
      });
    }
    OnMessage(kWmHasUnsavedEdits, [this](const ui::Message&) -> std::int64_t { return unsavedEdits ? 1 : 0; });
  }
  bool unsavedEdits = false;  // the answer to kWmHasUnsavedEdits
  RecordingWindow(ProgramState& state, int templateId, ui::DialogKind kind, int width = 430, int height = 360)
      : RecordingWindow(state.host, templateId, kind, width, height) {
    runner = std::make_unique<ChainRunner>(state.session);
  }
  std::vector<ChainRunner*> Receivers() override {
    return runner ? std::vector<ChainRunner*>{runner.get()} : std::vector<ChainRunner*>{};
  }
  // Asks `request`, answered by request + 1; each answer taken is counted.
  bool Ask(std::uint8_t request) {
    Chain chain;
    ChainStep step;
    step.request = request;
    step.response = static_cast<std::uint8_t>(request + 1);
    step.onAnswer = [this](const CheckedFrame&) { ++answers; };
    chain.steps.push_back(std::move(step));
    return runner && runner->Run(std::move(chain)) == ChainRunner::Start::kStarted;
  }
  int answers = 0;
  std::unique_ptr<ChainRunner> runner;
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
  RecordingLink() { FakeLink::Close(); }
  explicit RecordingLink(ui::Host&) : RecordingLink() {}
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
