#include "exchange/program_state.h"

#include <vector>

namespace trainradio {

namespace {

// Listeners may add or remove listeners (a window closing): call a copy.
template <typename Member>
void CallEach(const std::map<int, ProgramState::PortListener>& listeners, Member member) {
  std::vector<std::function<void()>> calls;
  for (const auto& [id, listener] : listeners) {
    if (listener.*member) calls.push_back(listener.*member);
  }
  for (const auto& call : calls) call();
}

}  // namespace

std::string ProgramState::PortName() const {
  return portPathGiven.empty() ? "COM" + std::to_string(CurrentPort) : portPathGiven;
}

int ProgramState::AddPortListener(PortListener listener) {
  const int id = nextPortListener_++;
  portListeners_.emplace(id, std::move(listener));
  return id;
}

void ProgramState::RemovePortListener(int id) { portListeners_.erase(id); }

void ProgramState::ClosePort() {
  if (!link.IsOpen()) return;
  CallEach(portListeners_, &PortListener::closing);
  link.Close();
  CallEach(portListeners_, &PortListener::closed);
}

void ProgramState::PortOpened() {
  if (GetStatusText(kStatusOperation) != kStartStatusText) SetStatusText(kStatusOperation, "");
  CallEach(portListeners_, &PortListener::opened);
}

void ProgramState::PortLost() { CallEach(portListeners_, &PortListener::closed); }

}  // namespace trainradio
