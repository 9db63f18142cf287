#pragma once
// Collects every frame a session receives, as it came (also one whose check
// fails), for the commands that print what the radio sends.

#include <vector>

#include "core/frame.h"
#include "session/frame_event.h"
#include "session/radio_session.h"

namespace trainradio::cli {

class FrameCollector final : public FrameObserver {
 public:
  explicit FrameCollector(RadioSession& session) : session_(session), subscription_(session.Subscribe(*this)) {}
  ~FrameCollector() override { session_.Unsubscribe(subscription_); }
  FrameCollector(const FrameCollector&) = delete;
  FrameCollector& operator=(const FrameCollector&) = delete;

  void OnFrameEvent(const FrameEvent& event) override {
    if (event.kind == FrameEvent::Kind::kReceived) frames.push_back(event.frame);
  }

  // Whole frames received so far, cut to their length.
  std::vector<Bytes> frames;

 private:
  RadioSession& session_;
  int subscription_;
};

}  // namespace trainradio::cli
