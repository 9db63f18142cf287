#pragma once
// A window without controls that only collects the frames the link delivers.

#include <vector>

#include "core/frame.h"
#include "ui/window.h"

namespace trainradio::cli {

class FrameCollector : public ui::Window {
 public:
  explicit FrameCollector(ui::Host& host);
  // Whole frames received so far, cut to their length.
  std::vector<Bytes> frames;
};

}  // namespace trainradio::cli
