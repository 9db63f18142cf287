#pragma once
// The user-information page of the terminal settings, tab 1 of the container:
// identity, train-dispatch parameters and key settings of the radio, and the
// user keys of the parameter file.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "exchange/radio_page.h"
#include "terminal/given_parts.h"
#include "terminal/terminal_image_exchange.h"
#include "terminal/terminal_steps.h"
#include "terminal/user_info_codec.h"
#include "terminal/user_info_file.h"
#include "terminal/user_info_page_template.h"
#include "ui/field_baseline.h"
#include "ui/field_problems.h"

namespace trainradio {

class UserInfoPage : public RadioPage {
 public:
  explicit UserInfoPage(ProgramState& state);

  // Shows one answer of the radio as a read shows it (a dispatch answer with
  // its channel) and counts its part as given from a backup; false, with
  // nothing changed, for an answer of another page.
  bool ShowAnswer(const CheckedFrame& frame);
  // The parameter file's values were loaded: the identity and the dispatch
  // parameters (for whichever channel) count as given from the file.
  void FileLoaded();

  // The page's values as the parameter file keeps them, and back. Loading a
  // radio type leaves the key settings as they were: only a click or a 0x73
  // enables or disables them.
  UserInfoFileValues FileValues() const;
  void LoadFileValues(const UserInfoFileValues& values);

  const std::array<std::uint8_t, user_info::kStoredCommonSize>& storedCommonResponse() const {
    return storedCommon_;
  }

 protected:
  void OnInitDialog() override;
  void OnUserInput(int id) override;
  void OnPortOpened() override { given_.PortOpened(); }

 private:
  // Buttons.
  void OnReadData();
  void OnWriteData();
  void OnReadDispatch();
  void OnWriteDispatch();
  void OnReadKeys();
  void OnWriteKeys();
  void OnRadioType();

  // Makes this the active page; true when the port is open and every field
  // `check` looks at can be sent, else false after one notice.
  bool Ready(const std::function<void(ui::FieldProblems&)>& check = {});
  // Runs a chain with the sending buttons locked until it ends; `succeeded`
  // runs after a chain that ended well. A write names the parts it changes in
  // `changes`, for the backup before it.
  void Start(Chain chain, std::function<void()> succeeded = {}, std::optional<ImageReadPlan> changes = {});
  // A one-step chain.
  void StartOne(std::uint8_t request, Bytes payload, const char* successText, AnswerHandler onAnswer = {},
                std::function<void()> succeeded = {}, std::optional<ImageReadPlan> changes = {});
  void StoreCommon(const CheckedFrame& frame);
  void ShowIdentity(const CheckedFrame& frame);
  void ShowDispatch(const CheckedFrame& frame);
  void ShowKeys(const CheckedFrame& frame);

  // True when `part` (of `channel`, for the dispatch parameters) was given,
  // or the technician chose to send it as it stands.
  bool MaySend(TerminalPart part, std::optional<int> channel = std::nullopt);
  std::string IdentityValue() const;
  std::string DispatchValue() const;
  std::string KeysValue() const;

  // Checks of the values a button sends; every refused field is named.
  void CheckChannel(ui::FieldProblems& problems) const;
  void CheckIdentity(ui::FieldProblems& problems) const;

  void FormIdentityCode();
  // Steps an edit by the spin's delta, wrapping into 1..maximum.
  void StepWithWrap(int editId, int delta, std::int64_t maximum);
  void EnableKeySettings(bool enabled);
  // The sending buttons as the running chain and the radio type allow.
  void EnableButtons();
  void SelectRadioType(user_info::RadioType type);
  user_info::RadioType CheckedRadioType() const;
  std::uint32_t EditNumber(int editId) const;

  std::array<std::uint8_t, user_info::kStoredCommonSize> storedCommon_{};
  bool busy_ = false;
  bool keySettingsEnabled_ = true;
  GivenParts given_;
};

}  // namespace trainradio
