#pragma once
// A window of its own for chains that run beside the pages (the backup before
// a write, the read-back after it, a restore): its runner takes the answers
// while it is the window frames are for, and it keeps how the last chain
// ended.

#include <vector>

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "ui/window.h"

namespace trainradio {

class ChainWindow : public ui::Window, public ReceivingWindow {
 public:
  explicit ChainWindow(ProgramState& state);

  bool Busy() const { return exchange_.Busy(); }
  // How the last chain ended: true once every answer arrived.
  bool Succeeded() const { return succeeded_; }
  CommandExchange& exchange() { return exchange_; }
  std::vector<ChainRunner*> Receivers() override { return {&exchange_.runner()}; }

 protected:
  // Runs `chain`, noting how it ends; false, with nothing sent, when the port
  // is closed or a chain still runs.
  bool Start(Chain chain);

 private:
  CommandExchange exchange_;
  bool succeeded_ = false;
};

}  // namespace trainradio
