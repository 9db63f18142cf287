#pragma once
// Reads a radio's parts into an image and writes an image back, in chains of
// their own: the backup before a write, the read-back after it and a restore
// run here, beside the pages, without touching what the pages show.

#include <deque>
#include <vector>

#include "exchange/chain_window.h"
#include "exchange/program_state.h"
#include "terminal/terminal_image.h"
#include "terminal/terminal_steps.h"
#include "ui/window.h"

namespace trainradio {

// The parts a read asks for. By default everything a write of both pages
// changes, and the version that names the radio.
struct ImageReadPlan {
  bool version = true;
  bool common = true;
  std::vector<int> groups{1};    // frequencies and functions, 1..8
  bool manualPower = true;
  bool identity = true;
  std::vector<int> channels{1};  // dispatch channels, 1..256
  bool keys = true;
};
// The steps of a read of `plan`, each answer given to `keep`; the version
// step also shows what it brings, as a page's read does.
std::deque<ChainStep> ImageReadSteps(const ImageReadPlan& plan, ProgramState& state, const AnswerHandler& keep);

// The version alone, which names the radio: a write's plan adds what it changes.
ImageReadPlan VersionOnlyPlan();
// What the basic page's write changes.
ImageReadPlan BasicPagePlan(int group);

class TerminalImageExchange : public ChainWindow {
 public:
  explicit TerminalImageExchange(ProgramState& state);

  // False, with nothing sent, when the port is closed or a chain still runs.
  bool StartRead(const ImageReadPlan& plan);
  // Writes every writable part of `image` as it stands.
  bool StartWrite(const TerminalImage& image);

  // The answers of the last read.
  const TerminalImage& image() const { return image_; }

 private:
  ProgramState& state_;
  TerminalImage image_;
};

// The same chain with the parts its write steps send read back behind them:
// when the radio holds any value otherwise, `page` shows every difference in
// one box before the chain's own end. A chain without write steps comes back
// unchanged.
Chain WithReadBack(Chain chain, CommandExchange& exchange, ProgramState& state, ui::Window& page);

inline constexpr const char* kVerifyFailedCaption = "写后校验";

// The parts a write of `image` changes, to read them back.
ImageReadPlan ReadBackPlan(const TerminalImage& image);

}  // namespace trainradio
