#pragma once
// A link whose radio is the simulator's model, in-process: every write is
// answered at once (the answers handed to the sink, as the reader thread
// hands them), and the time of each write is kept. On the virtual clock, with
// a session that keeps the line's pauses as loop timers, a whole exchange is
// deterministic, with the time of every write known.

#include <cstdint>
#include <vector>

#include "core/frame.h"
#include "sim/radio_model.h"
#include "support/fake_link.h"
#include "ui/headless_host.h"

namespace trainradio::testing {

class ModelLink : public FakeLink {
 public:
  explicit ModelLink(ui::HeadlessHost& host, sim::RadioModel model = sim::RadioModel{})
      : model(std::move(model)), host_(host) {}

  // Nothing when the port is closed; else recorded and answered.
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    if (!IsOpen()) return 0;
    writeTimes.push_back(host_.NowMilliseconds());
    const std::size_t written = FakeLink::Write(bytes, count);
    for (const Bytes& answer : model.Handle(ByteView(bytes, count))) Deliver(answer);
    return written;
  }

  sim::RadioModel model;
  // The virtual time of each write, in step with `writes`.
  std::vector<std::uint64_t> writeTimes;

 private:
  ui::HeadlessHost& host_;
};

}  // namespace trainradio::testing
