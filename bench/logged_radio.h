#pragma once
// A simulated radio on a paced pseudo-terminal that keeps every request it
// gets, so that a benchmark can turn the requests of one chain into the
// exchanges of its floor.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

#include "chain_floor.h"
#include "core/frame.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"

namespace trainradio::bench {

class LoggedRadio {
 public:
  explicit LoggedRadio(std::uint32_t baud) : radio_(sim::RadioModel(sim::DefaultRadioState()), Paced(baud)) {
    radio_.SetTrafficLog([this](const sim::TrafficEvent& event) {
      if (event.kind != sim::TrafficEvent::Kind::kRequest) return;
      std::lock_guard lock(mutex_);
      requests_.push_back(event.bytes);
    });
  }

  // False, with the reason on stderr, when the terminal cannot be opened.
  bool Start() {
    if (radio_.Start()) return true;
    std::fprintf(stderr, "%s\n", radio_.ErrorText().c_str());
    return false;
  }
  void Stop() { radio_.Stop(); }
  const std::string& SlavePath() const { return radio_.SlavePath(); }

  // The requests the radio took from index `from` on.
  std::vector<Bytes> RequestsFrom(std::size_t from) {
    std::lock_guard lock(mutex_);
    if (from >= requests_.size()) return {};
    return std::vector<Bytes>(requests_.begin() + static_cast<std::ptrdiff_t>(from), requests_.end());
  }

  std::size_t RequestCount() {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

  // The exchanges since request `from`, with frame sizes as the model answers
  // them (the state does not change them) and the page's pause before each.
  std::vector<ChainExchange> ChainFrom(std::size_t from,
                                       const std::function<double(std::uint8_t code)>& pauseBeforeMs) {
    std::lock_guard lock(mutex_);
    std::vector<ChainExchange> chain;
    for (std::size_t i = from; i < requests_.size(); ++i) {
      const auto responses = sizes_.Handle(requests_[i]);
      const std::uint8_t code = requests_[i][frame::kOffsetCode];
      chain.push_back({code, requests_[i].size(), responses.empty() ? 0 : responses.front().size(),
                       pauseBeforeMs(code)});
    }
    return chain;
  }

 private:
  static sim::PtyOptions Paced(std::uint32_t baud) {
    sim::PtyOptions options;
    options.baud = baud;
    options.wireTiming = true;
    return options;
  }

  sim::PtyRadio radio_;
  sim::RadioModel sizes_{sim::DefaultRadioState()};
  std::mutex mutex_;
  std::vector<Bytes> requests_;
};

}  // namespace trainradio::bench
