#pragma once
// The production-test operations on the headless host's virtual clock: the
// simulator's model answers every write at once (ModelLink), the session keeps
// the line's pauses as timers, and one runner of the test's own takes the
// answers. A radio may stay silent for a number of requests, or go away.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "session/chain_runner.h"
#include "session/operation.h"
#include "support/model_link.h"
#include "support/test_session.h"
#include "ui/headless_host.h"

namespace trainradio::protest::testing {

// The model's radio, which leaves the next `silent` requests unanswered.
class QuietModelLink : public trainradio::testing::ModelLink {
 public:
  using ModelLink::ModelLink;
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    if (silent == 0) return ModelLink::Write(bytes, count);
    --silent;
    writeTimes.push_back(0);
    return FakeLink::Write(bytes, count);
  }
  int silent = 0;
};

class OperationRig {
 public:
  OperationRig() {
    session.Open(1, 9600);
    session.SetReceivers([this] { return std::vector<ChainRunner*>{&runner}; });
  }

  // Runs the loop until `done` holds, at most ten virtual minutes.
  bool RunUntil(const std::function<bool()>& done) { return host.RunUntil(done, 600000); }

  // Starts an operation and runs it to its end; nullopt when it did not
  // start or never ended.
  template <class R>
  std::optional<R> Run(const std::function<bool(Done<R>)>& start) {
    std::optional<R> result;
    if (!start([&result](R r) { result = std::move(r); })) return std::nullopt;
    RunUntil([&] { return result.has_value(); });
    // The line's last hold, so that a following write's time is its own.
    RunUntil([&] { return !session.LineQueued(); });
    return result;
  }

  std::vector<std::uint8_t> Codes() const {
    std::vector<std::uint8_t> codes;
    for (const Bytes& w : link.writes) codes.push_back(w.size() > 3 ? w[3] : 0);
    return codes;
  }

  ui::HeadlessHost host;
  QuietModelLink link{host};
  trainradio::testing::TestSession session{host, link, trainradio::testing::ProgramTiming()};
  ChainRunner runner{session};
  OperationContext context{session, runner};
};

}  // namespace trainradio::protest::testing
