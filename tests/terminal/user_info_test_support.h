#pragma once
// The user-information page alone on a headless host with a recording link;
// the page itself is the notify window.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "exchange/program_state.h"
#include "support/fake_link.h"
#include "terminal/user_info_page.h"
#include "ui/headless_host.h"

namespace trainradio::testing {

struct UserLogEntry {
  std::uint8_t protocol;
  std::string text;
};

class UserPageFixture {
 public:
  UserPageFixture() : link(host), state(host, link), page(state) {
    state.AppendLog = [this](std::uint8_t p, const std::string& t) { log.push_back({p, t}); };
    state.SetStatusText = [this](int part, const std::string& t) {
      status[part] = t;
      statusHistory.push_back({part, t});
    };
    page.Create(nullptr);
    page.Show(true);
    link.SetNotifyWindow(page.handle());
  }

  void Respond(std::uint8_t code, const Bytes& payload = {}) {
    link.Deliver(FakeLink::Response(code, payload));
    host.Pump();
  }

  // Posts the parameter-file message as the basic page passes it on.
  void FileMessage(bool save, const std::string& path) {
    ui::Message m;
    m.id = ui::kWmParameterFile;
    m.wParam = save ? 1 : 0;
    m.payload = path;
    host.Post(page.handle(), std::move(m));
    host.Pump();
  }

  std::vector<std::string> BoxTexts() const { return host.MessageBoxTexts(); }

  bool Logged(std::uint8_t protocol, const std::string& text) const {
    for (const auto& e : log) {
      if (e.protocol == protocol && e.text == text) return true;
    }
    return false;
  }

  ui::HeadlessHost host;
  FakeLink link;
  ProgramState state;
  UserInfoPage page;
  std::vector<UserLogEntry> log;
  bool StatusShown(const std::string& text) const {
    for (const auto& [part, t] : statusHistory) {
      if (part == kStatusOperation && t == text) return true;
    }
    return false;
  }

  std::map<int, std::string> status;
  std::vector<std::pair<int, std::string>> statusHistory;
};

// A frame as text bytes, for building expected frames from readable parts.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes GbkBytes(const std::string& utf8) {
  const std::string g = Utf8ToGbk(utf8);
  return Bytes(g.begin(), g.end());
}

}  // namespace trainradio::testing
