#pragma once
// A page that talks to the radio and keeps a parameter file: its chains run
// through an exchange of its own, whose runner takes the page's answers, and
// it knows which of the fields the file holds were edited since they were
// last kept. A page never closes itself: Enter and Escape leave it as it is.

#include <vector>

#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "ui/dialog_template.h"
#include "ui/field_baseline.h"
#include "ui/window.h"

namespace trainradio {

class RadioPage : public ui::Window, public ReceivingWindow {
 public:
  // Frames reach the page's runner through the session, which hands it only
  // the answer its running chain waits for.
  CommandExchange& exchange() { return exchange_; }
  bool busy() const { return exchange_.Busy(); }
  std::vector<ChainRunner*> Receivers() override { return {&exchange_.runner()}; }

  // The fields the parameter file holds changed since they were last loaded,
  // saved, read from the radio or written to it.
  bool HasUnsavedEdits() const { return fileFields_.Changed(); }
  // They now match the file just loaded or saved.
  void MarkFileFieldsKept() { fileFields_.MarkClean(); }

  ~RadioPage() override;
  RadioPage(const RadioPage&) = delete;
  RadioPage& operator=(const RadioPage&) = delete;

 protected:
  RadioPage(ProgramState& state, ui::DialogTemplate tpl, std::vector<int> fileFieldIds);

  // After the port was opened: what the page read may be another radio's now.
  virtual void OnPortOpened() {}

  void OnOK() override {}
  void OnCancel() override {}

  ProgramState& state_;
  CommandExchange exchange_;
  ui::FieldBaseline fileFields_;

 private:
  int portListener_ = 0;
};

}  // namespace trainradio
