#pragma once
// Basic information of a single-channel radio: common parameters, the sixteen
// channels of one channel group, the manual power; read and written in chains
// of requests, kept in the terminal-settings parameter file.

#include <array>
#include <optional>
#include <string>

#include "exchange/program_state.h"
#include "exchange/radio_page.h"
#include "terminal/basic_info_codec.h"
#include "terminal/basic_info_layout.h"
#include "terminal/basic_info_page_template.h"
#include "terminal/given_parts.h"
#include "ui/dialog_template.h"
#include "ui/field_baseline.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kPauseBeforeFrequenciesMs = 100;

// The page's variables, exchanged with their controls by Collect and Show.
struct BasicInfoVariables {
  int channelGroup = 1;
  int voiceChoice = 0;  // 0 on, 1 off; anything else: no button checked
  int powerChoice = 0;  // 0 low, 1 high, 2 manual
  int pttLimit = 60;
  int sleepDelay = 0;
  std::array<std::string, kChannelRows> sendFrequency;
  std::array<std::string, kChannelRows> receiveFrequency;

  BasicInfoVariables() {
    sendFrequency.fill("0");
    receiveFrequency.fill("0");
  }
};

class BasicInfoPage : public RadioPage {
 public:
  explicit BasicInfoPage(ProgramState& state);

  // Shows one answer of the radio as a read shows it, the single-frequency
  // box included, and counts its part as given from a backup; false, with
  // nothing changed, for an answer of another page.
  bool ShowAnswer(const CheckedFrame& frame);
  // The parameter file's values were loaded: the common parameters and the
  // shown group's channels count as given from the file.
  void FileLoaded();

  // Controls into variables. Stops at the first field refused (with the
  // framework's message) and returns false; the rest keep their values.
  bool Collect();
  // Variables into controls.
  void ShowVariables();

  BasicInfoVariables& variables() { return vars_; }
  const BasicInfoVariables& variables() const { return vars_; }

 protected:
  void OnInitDialog() override;
  void OnUserInput(int id) override;
  void OnPortOpened() override { given_.PortOpened(); }

 private:
  void OnReadButton();
  void OnWriteButton();
  void OnSpinChannelGroup(ui::NotifyArgs& args);
  void OnChannelGroupChanged();
  void LockButtons(bool locked);
  void ResetForRead(int group);
  void RenumberRows(int group);
  // Every value the write chain sends, each named with its problem; false
  // (after one notice) when any cannot be sent as it stands.
  bool CheckWriteValues();

  // The parts a write of `group` would send that nobody gave, with what
  // would go out for them.
  std::vector<UngivenPart> UngivenParts(int group) const;
  std::string CommonValue() const;
  std::string ManualPowerValue() const;

  Chain ReadChain(int group);
  // From the controls, after CheckWriteValues and Collect; nullopt when a
  // value cannot be put on the wire as it stands.
  std::optional<Chain> WriteChain();

  basic_info::CommonParameters CommonFromControls() const;
  basic_info::ChannelFrequencies FrequenciesFromControls() const;
  basic_info::ChannelFunctions FunctionsFromControls() const;
  void ShowCommon(const basic_info::CommonParameters& parameters);
  void ShowChannelGroup(int group);
  void ShowFrequencies(const CheckedFrame& frame);
  void ShowFunctions(const CheckedFrame& frame);

  BasicInfoVariables vars_;
  GivenParts given_;
  // Bit 7 of the radio's flags, carried from the write chain's read into its write.
  bool rememberedBit7_ = false;
  // The group the radio named in its last frequency answer; the function read asks for it.
  int radioGroup_ = 1;
};

}  // namespace trainradio
