/*
 * Binds the basic-information dialog page to the radio's common parameters, one channel group's
 * frequencies and digital flags, and the manual power. The read and write buttons build chains of
 * request steps that the exchange runs in order. Each answer is shown in the controls and recorded
 * in given_ as coming from the radio, a backup, a file or an edit. Edit fields and radio-button
 * groups go through vars_ via Collect and ShowVariables, while the tone boxes, drop-downs, digital
 * boxes and track bar are read and set directly. Both buttons stay locked while a chain runs and
 * are unlocked when it finishes, fails or is refused by Run.
 */
#include "terminal/basic_info_page.h"


#include <algorithm>

#include "core/frequency.h"
#include "terminal/terminal_backup.h"
#include "terminal/terminal_image_exchange.h"
#include "terminal/terminal_steps.h"
#include "ui/data_exchange.h"
#include "ui/field_problems.h"

namespace trainradio {

namespace bi = basic_info;

namespace {

// Array order is the choice index: voice 0 on and 1 off, power 0 low, 1 high and 2 manual. This
// matches the mapping in ShowCommon and the comments on BasicInfoVariables.
constexpr int kVoiceButtons[] = {kIdVoiceOn, kIdVoiceOff};
constexpr int kPowerButtons[] = {kIdPowerLow, kIdPowerHigh, kIdPowerManual};
constexpr int kLowestGroup = 1;
constexpr int kHighestGroup = 8;
// Row labels and channel numbers come from this: in group 3, row 0 is 16*(3-1)+0+1 = 33.
constexpr int kChannelsPerGroup = 16;
constexpr int kSpinGroupMax = 10;
// PTT limit and sleep delay are cast to one byte each in CommonFromControls, so the write checks
// hold them to 0..255.
constexpr int kSecondsMax = 255;

constexpr const char* kReadDoneStatus = "数据读取成功";
constexpr const char* kWriteDoneStatus = "数据设置成功";

constexpr const char* kPttLimitLabel = "PTT 时限";
constexpr const char* kSleepDelayLabel = "休眠时延";
constexpr const char* kGroupLabel = "信道组号";

// A group outside 1..8, such as 0 or 9, is refused by the read and write checks, leaves the row
// labels as they were, and fails the function read's check.
bool GroupInRange(int group) { return group >= kLowestGroup && group <= kHighestGroup; }

// The index of the checked button of a radio group, -1 for none; show checks
// the button of the index and unchecks the others.
template <std::size_t N>
void ExchangeRadio(ui::Window& w, const int (&ids)[N], int& choice, ui::Exchange direction) {
  // When collecting, the first checked button wins and -1 means none is checked.
  if (direction == ui::Exchange::kCollect) {
    choice = -1;
    for (std::size_t i = 0; i < N; ++i) {
      if (w.IsChecked(ids[i])) {
        choice = static_cast<int>(i);
        break;
      }
    }
    return;
  }
  // When showing, a choice outside 0..N-1, such as -1, unchecks every button of the group.
  for (std::size_t i = 0; i < N; ++i) w.SetCheck(ids[i], static_cast<int>(i) == choice);
}

// An empty edit stands for a channel that was never programmed.
std::uint32_t CodeOfText(const std::string& text) { return text.empty() ? bi::kUnprogrammed : FrequencyCode(text); }
// kUnprogrammed and empty text map to each other both ways, so an unprogrammed channel read from
// the radio is written back as unprogrammed and not as a frequency.
std::string TextOfCode(std::uint32_t code) { return code == bi::kUnprogrammed ? std::string() : FrequencyText(code); }

// Every field the user fills in but the single-frequency box, which the file does not hold.
std::vector<int> FileFieldIds(const ui::DialogTemplate& tpl) {
  std::vector<int> ids = ui::InputFieldIds(tpl);
  std::erase(ids, kIdSingleFrequency);
  return ids;
}

}  // namespace

// The template is built twice: once for the page itself and once to derive the field ids that
// RadioPage tracks for the parameter file.
BasicInfoPage::BasicInfoPage(ProgramState& state)
    : RadioPage(state, BasicInfoPageTemplate(), FileFieldIds(BasicInfoPageTemplate())) {
  OnCommand(kIdReadButton, [this] { OnReadButton(); });
  OnCommand(kIdWriteButton, [this] { OnWriteButton(); });
  // A spin step goes to OnSpinChannelGroup, which writes the edit text. That edit change then
  // reaches OnChannelGroupChanged and renumbers the rows.
  OnNotify(kIdChannelGroupSpin, ui::Notify::kSpinDelta, [this](ui::NotifyArgs& a) { OnSpinChannelGroup(a); });
  OnNotify(kIdChannelGroup, ui::Notify::kEditChange, [this](ui::NotifyArgs&) { OnChannelGroupChanged(); });
  // These spins take their buddy's number before they step, as the platform's do.
  for (const auto& [spin, edit] : {std::pair{kIdPttLimitSpin, kIdPttLimit}, std::pair{kIdSleepDelaySpin, kIdSleepDelay}}) {
    // The ids are captured by value because the lambdas outlive the loop's pair variables.
    OnNotify(spin, ui::Notify::kSpinDelta, [this, spin = spin, edit = edit](ui::NotifyArgs&) {
      // The spin position is moved to the number typed in the edit before the step, so a typed 30
      // steps from 30.
      SetPos(spin, GetInt(edit));
    });
  }
}

// ShowVariables puts the defaults (group 1, PTT 60, sleep 0, frequencies "0") into the controls
// first. The controls outside vars_ get their ranges and defaults next, and the baseline is taken
// last, once every default is in place.
void BasicInfoPage::OnInitDialog() {
  ShowVariables();
  SetRange(kIdChannelGroupSpin, kLowestGroup, kSpinGroupMax);
  SetRange(kIdPttLimitSpin, 0, kSecondsMax);
  SetRange(kIdSleepDelaySpin, 0, kSecondsMax);
  SetRange(kIdManualPower, 0, bi::kManualPowerMax);
  SetPos(kIdManualPower, 0);
  // Each code table's drop-down starts at that table's own start index.
  for (const auto& table : bi::kCodeTables) SetCurSel(table.controlId, table.startIndex);
  SetCheck(kIdToneOnPttRelease, true);
  SetCheck(kIdToneOnChannelSwitch, true);
  SetCheck(kIdToneOnPowerOn, true);
  for (const auto& row : kChannelRowIds) {
    SetCheck(row.digital, true);
    SetToolTip(row.send, kFrequencyUnitHint);
    SetToolTip(row.receive, kFrequencyUnitHint);
  }
  SetCheck(kIdSingleFrequency, false);
  fileFields_.MarkClean();
}

// Fields are collected in this order: group, both radio groups, PTT, sleep, then each row's send
// and receive. Values collected before a refused field keep their new values in vars_.
bool BasicInfoPage::Collect() {
  const auto c = ui::Exchange::kCollect;
  if (!ui::ExchangeInt(*this, kIdChannelGroup, vars_.channelGroup, c)) return false;
  // Radio groups cannot be refused, so these two calls have no return to check.
  ExchangeRadio(*this, kVoiceButtons, vars_.voiceChoice, c);
  ExchangeRadio(*this, kPowerButtons, vars_.powerChoice, c);
  if (!ui::ExchangeInt(*this, kIdPttLimit, vars_.pttLimit, c)) return false;
  if (!ui::ExchangeInt(*this, kIdSleepDelay, vars_.sleepDelay, c)) return false;
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    for (const auto& [id, text] : {std::pair{kChannelRowIds[r].send, &vars_.sendFrequency[r]},
                                   std::pair{kChannelRowIds[r].receive, &vars_.receiveFrequency[r]}}) {
      // The pairs hold pointers into vars_ because initializer_list elements are const copies.
      // Through the pointer, ExchangeText writes into the array element itself.
      if (!ui::ExchangeText(*this, id, *text, kFrequencyTextLimit, c)) return false;
    }
  }
  return true;
}

// In show direction nothing can be refused, so the return values are ignored.
void BasicInfoPage::ShowVariables() {
  const auto s = ui::Exchange::kShow;
  ui::ExchangeInt(*this, kIdChannelGroup, vars_.channelGroup, s);
  ExchangeRadio(*this, kVoiceButtons, vars_.voiceChoice, s);
  ExchangeRadio(*this, kPowerButtons, vars_.powerChoice, s);
  ui::ExchangeInt(*this, kIdPttLimit, vars_.pttLimit, s);
  ui::ExchangeInt(*this, kIdSleepDelay, vars_.sleepDelay, s);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    ui::ExchangeText(*this, kChannelRowIds[r].send, vars_.sendFrequency[r], kFrequencyTextLimit, s);
    ui::ExchangeText(*this, kChannelRowIds[r].receive, vars_.receiveFrequency[r], kFrequencyTextLimit, s);
  }
}

// The group is checked first, so while the user is partway through typing, for example "12", the
// labels keep their last numbering.
void BasicInfoPage::RenumberRows(int group) {
  if (!GroupInRange(group)) return;
  for (int r = 0; r < kChannelRows; ++r) {
    // For group 2, the labels become 17 through 32.
    SetText(kChannelRowIds[static_cast<std::size_t>(r)].label,
            std::to_string(kChannelsPerGroup * (group - 1) + r + 1));
  }
}

void BasicInfoPage::OnChannelGroupChanged() { RenumberRows(GetInt(kIdChannelGroup)); }

void BasicInfoPage::OnSpinChannelGroup(ui::NotifyArgs& args) {
  // The result wraps around: 8 stepped up gives 9, which becomes 1, and 1 stepped down gives 0,
  // which becomes 8. SetText then fires the edit-change handler, which renumbers the rows.
  int group = GetInt(kIdChannelGroup) + args.delta;
  if (group > kHighestGroup) group = kLowestGroup;
  if (group < kLowestGroup) group = kHighestGroup;
  SetText(kIdChannelGroup, std::to_string(group));
}

// Both buttons are locked together, so neither chain can be started while another runs.
void BasicInfoPage::LockButtons(bool locked) {
  Enable(kIdReadButton, !locked);
  Enable(kIdWriteButton, !locked);
}

// The page is cleared before a read, so any part the radio does not answer stays blank. The
// single-frequency box must be unchecked here because ShowCommon only ever checks it.
void BasicInfoPage::ResetForRead(int group) {
  // A fresh BasicInfoVariables sets the frequencies back to "0", PTT to 60 and the radio choices
  // to 0. Only the group the user asked for is kept.
  vars_ = BasicInfoVariables{};
  vars_.channelGroup = group;
  // The digital boxes are outside vars_, so ShowVariables would not clear them.
  for (const auto& row : kChannelRowIds) SetCheck(row.digital, false);
  ShowVariables();
  SetCheck(kIdToneOnPttRelease, false);
  SetCheck(kIdToneOnChannelSwitch, false);
  SetCheck(kIdToneOnPowerOn, false);
  for (const auto& table : bi::kCodeTables) SetCurSel(table.controlId, table.startIndex);
  SetCheck(kIdSingleFrequency, false);
}

// --- chains -------------------------------------------------------------------

void BasicInfoPage::OnReadButton() {
  // The active page is recorded before the port check, so it is set even when no read starts.
  state_.ActiveTerminalPage = TerminalPage::kBasic;
  if (!exchange_.PortReady()) return;
  ui::FieldProblems problems;
  // Only the group is checked, because every other field is reset by the read.
  problems.CheckRange(*this, kIdChannelGroup, kGroupLabel, kLowestGroup, kHighestGroup);
  if (!problems.Report(*this)) return;
  const int group = GetInt(kIdChannelGroup);
  ResetForRead(group);
  // The read resets or replaces them; each is given again when its answer comes.
  for (const TerminalPart part : {TerminalPart::kCommon, TerminalPart::kFrequencies, TerminalPart::kFunctions,
                                  TerminalPart::kManualPower}) {
    given_.Forget(part);
  }
  LockButtons(true);
  // When Run refuses the chain, the buttons locked just above are unlocked here.
  if (!exchange_.Run(ReadChain(group))) LockButtons(false);
}

// The write steps run in order: port and field checks, the prompt for ungiven parts, the
// confirmation, Collect, building the chain, the guards, then running. Collect comes after the
// checks, so vars_ only takes values that passed them.
void BasicInfoPage::OnWriteButton() {
  state_.ActiveTerminalPage = TerminalPage::kBasic;
  if (!exchange_.PortReady() || !CheckWriteValues()) return;
  // GetInt reads the group from the edit, which CheckWriteValues has already held to 1..8.
  if (!MaySendUngiven(*this, UngivenParts(GetInt(kIdChannelGroup)))) return;
  if (MessageBox(kConfirmWriteText, kQuestionCaption, ui::mb::kOkCancel | ui::mb::kIconQuestion) != ui::kIdOk) {
    return;
  }
  if (!Collect()) return;
  // Only a value the checks let through can be missing here; nothing is sent then.
  std::optional<Chain> chain = WriteChain();
  if (!chain) return;
  // The guards are planned for the group that was just collected into vars_.
  chain = WithWriteGuards(std::move(*chain), exchange_, state_, *this, BasicPagePlan(vars_.channelGroup));
  LockButtons(true);
  if (!exchange_.Run(std::move(*chain))) LockButtons(false);
}

// Every problem is gathered first and then reported once, rather than stopping at the first one.
bool BasicInfoPage::CheckWriteValues() {
  ui::FieldProblems problems;
  problems.CheckRange(*this, kIdPttLimit, kPttLimitLabel, 0, kSecondsMax);
  problems.CheckRange(*this, kIdSleepDelay, kSleepDelayLabel, 0, kSecondsMax);
  problems.CheckRange(*this, kIdChannelGroup, kGroupLabel, kLowestGroup, kHighestGroup);
  for (const auto& row : kChannelRowIds) {
    // The name comes from the row's current label, so with group 3 the first row's problems are
    // named channel 33.
    const std::string channel = "信道" + GetText(row.label);
    for (const auto& [id, what] : {std::pair{row.send, " 发射频率"}, std::pair{row.receive, " 接收频率"}}) {
      // An empty edit is a channel left unprogrammed.
      if (!GetText(id).empty()) problems.CheckFrequency(*this, id, channel + what);
    }
  }
  return problems.Report(*this);
}

// The read chain asks in this order: version, common parameters, the requested group's
// frequencies, the functions of the group the radio named, then the manual power.
Chain BasicInfoPage::ReadChain(int group) {
  // The narrowing cast is safe because OnReadButton has already held the group to 1..8.
  const auto groupPayload = [](int g) { return bi::ReadGroupPayload(static_cast<std::uint8_t>(g)); };
  Chain chain;
  chain.steps = {
      VersionStep(state_),
      CommonReadStep([this](const CheckedFrame& f) {
        ShowCommon(bi::DecodeCommon(FrameBytes(f)));
        given_.Give(TerminalPart::kCommon, PartSource::kRadio);
      }),
      {.request = bi::kReadFrequencies,
       .payload = [groupPayload, group] { return groupPayload(group); },
       .response = bi::kFrequenciesResponse,
       .onAnswer =
           [this](const CheckedFrame& f) {
             ShowFrequencies(f);
             // ShowFrequencies sets radioGroup_ through ShowChannelGroup before this Give, so the
             // part is recorded for the group the radio answered with.
             given_.Give(TerminalPart::kFrequencies, PartSource::kRadio, radioGroup_);
           },
       .successText = "信道频率读取成功!",
       .pauseBeforeMs = kPauseBeforeFrequenciesMs},
      // The function read asks for the group the radio named.
      {.request = bi::kReadFunctions,
       .payload = [this, groupPayload] { return groupPayload(radioGroup_); },
       .response = bi::kFunctionsResponse,
       .onAnswer =
           [this](const CheckedFrame& f) {
             ShowFunctions(f);
             given_.Give(TerminalPart::kFunctions, PartSource::kRadio, radioGroup_);
           },
       .successText = "信道功能读取成功!",
       .check = [this]() -> std::optional<std::string> {
         // If the radio named a group outside 1..8, the step reports the group error and gets no
         // answer for that group.
         if (GroupInRange(radioGroup_)) return std::nullopt;
         return kGroupErrorText;
       }},
      {.request = bi::kReadManualPower,
       .payload = bi::ReadManualPowerPayload,
       .response = bi::kManualPowerResponse,
       .onAnswer =
           [this](const CheckedFrame& f) {
             SetPos(kIdManualPower, bi::DecodeManualPower(FrameBytes(f)));
             given_.Give(TerminalPart::kManualPower, PartSource::kRadio);
           },
       .successText = "人工功率读取成功!"},
  };
  chain.doneStatus = kReadDoneStatus;
  // Both ends of the chain unlock the buttons, but only a finished read marks the file fields
  // clean.
  chain.onFailed = [this] { LockButtons(false); };
  chain.onDone = [this] {
    LockButtons(false);
    fileFields_.MarkClean();
  };
  return chain;
}

std::optional<Chain> BasicInfoPage::WriteChain() {
  // What is on screen now is what goes out, whatever is typed while the chain runs.
  const bi::CommonParameters common = CommonFromControls();
  // A frequency set that cannot be encoded stops the whole write before any step is built.
  const std::optional<Bytes> frequencies = bi::WriteFrequenciesPayload(FrequenciesFromControls());
  if (!frequencies) return std::nullopt;
  const Bytes functions = bi::WriteFunctionsPayload(FunctionsFromControls());
  const Bytes power = bi::WriteManualPowerPayload(
      static_cast<std::uint8_t>(std::clamp(GetPos(kIdManualPower), 0, bi::kManualPowerMax)));
  Chain chain;
  chain.steps = {
      CommonReadStep(
          [this](const CheckedFrame& f) { rememberedBit7_ = bi::DecodeCommon(FrameBytes(f)).authentication; }),
      {.request = bi::kWriteCommon,
       .payload =
           [this, common] {
             // The payload is a callable, not fixed bytes, so it can use rememberedBit7_ as set by
             // the preceding common read's answer. All other fields are the ones captured from the
             // controls.
             bi::CommonParameters sent = common;
             sent.authentication = rememberedBit7_;
             return bi::WriteCommonPayload(sent);
           },
       .response = bi::kCommonWritten,
       .successText = "公共参数设置成功!"},
      FixedStep(bi::kWriteFrequencies, *frequencies, "信道频率设置成功!"),
      FixedStep(bi::kWriteFunctions, functions, "信道功能设置成功!"),
      FixedStep(bi::kWriteManualPower, power, "人工功率设置成功!"),
  };
  chain.doneStatus = kWriteDoneStatus;
  chain.onFailed = [this] { LockButtons(false); };
  // What went out, not what may have been typed while it went.
  chain.onDone = [this, sent = fileFields_.Take(), group = vars_.channelGroup] {
    LockButtons(false);
    fileFields_.MarkClean(sent);
    // The radio holds now what the page sent.
    given_.Give(TerminalPart::kCommon, PartSource::kRadio);
    // The group is captured when the chain is built, so a later Collect cannot change which group
    // is recorded.
    given_.Give(TerminalPart::kFrequencies, PartSource::kRadio, group);
    given_.Give(TerminalPart::kFunctions, PartSource::kRadio, group);
    given_.Give(TerminalPart::kManualPower, PartSource::kRadio);
  };
  return chain;
}

// --- controls and values ----------------------------------------------------------

bi::CommonParameters BasicInfoPage::CommonFromControls() const {
  // PTT and sleep come from vars_, which Collect has filled. The buttons, boxes and drop-downs are
  // read live from the controls.
  bi::CommonParameters p;
  p.pttLimitSeconds = static_cast<std::uint8_t>(vars_.pttLimit);
  p.sleepDelaySeconds = static_cast<std::uint8_t>(vars_.sleepDelay);
  p.voiceCompanding = IsChecked(kIdVoiceOn);
  p.toneOnPttRelease = IsChecked(kIdToneOnPttRelease);
  p.toneOnChannelSwitch = IsChecked(kIdToneOnChannelSwitch);
  p.toneOnPowerOn = IsChecked(kIdToneOnPowerOn);
  p.singleFrequency = IsChecked(kIdSingleFrequency);
  // When neither low nor high is checked, including when no button is checked, the power is
  // manual.
  p.power = IsChecked(kIdPowerLow)    ? bi::TransmitPower::kLow
            : IsChecked(kIdPowerHigh) ? bi::TransmitPower::kHigh
                                      : bi::TransmitPower::kManual;
  // Each table uses its pointer to member to write the code for its drop-down's selection into its
  // own field of p.
  for (const auto& table : bi::kCodeTables) p.*table.field = table.CodeForItem(CurSel(table.controlId));
  return p;
}

bi::ChannelFrequencies BasicInfoPage::FrequenciesFromControls() const {
  bi::ChannelFrequencies f;
  f.group = static_cast<std::uint8_t>(vars_.channelGroup);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    // An empty edit becomes kUnprogrammed.
    f.transmit[r] = CodeOfText(vars_.sendFrequency[r]);
    f.receive[r] = CodeOfText(vars_.receiveFrequency[r]);
  }
  return f;
}

bi::ChannelFunctions BasicInfoPage::FunctionsFromControls() const {
  bi::ChannelFunctions f;
  f.group = static_cast<std::uint8_t>(vars_.channelGroup);
  for (std::size_t r = 0; r < kChannelRows; ++r) f.digital[r] = IsChecked(kChannelRowIds[r].digital);
  return f;
}

// Only the common fields of vars_ are updated here. ShowVariables then shows all of vars_,
// including the group and frequencies, so those must already hold what should appear.
void BasicInfoPage::ShowCommon(const bi::CommonParameters& p) {
  vars_.pttLimit = p.pttLimitSeconds;
  vars_.sleepDelay = p.sleepDelaySeconds;
  vars_.voiceChoice = p.voiceCompanding ? 0 : 1;
  // Low maps to 0, high to 1, and any other power to 2.
  vars_.powerChoice = p.power == bi::TransmitPower::kLow ? 0 : p.power == bi::TransmitPower::kHigh ? 1 : 2;
  SetCheck(kIdToneOnPttRelease, p.toneOnPttRelease);
  SetCheck(kIdToneOnChannelSwitch, p.toneOnChannelSwitch);
  SetCheck(kIdToneOnPowerOn, p.toneOnPowerOn);
  // A clear bit leaves the box alone: the read chain unchecked it at its start.
  if (p.singleFrequency) SetCheck(kIdSingleFrequency, true);
  for (const auto& table : bi::kCodeTables) {
    const int item = table.ItemForCode(p.*table.field);
    // A code that no item matches (index -1) leaves the drop-down's selection unchanged.
    if (item >= 0) SetCurSel(table.controlId, item);
  }
  ShowVariables();
}

// Backup frames are shown through the same paths as a live read, but their parts are recorded as
// given from a backup.
bool BasicInfoPage::ShowAnswer(const CheckedFrame& frame) {
  switch (frame.code()) {
    case bi::kCommonResponse:
      // ShowCommon only ever sets the box, as a read clears it first.
      SetCheck(kIdSingleFrequency, false);
      ShowCommon(bi::DecodeCommon(FrameBytes(frame)));
      given_.Give(TerminalPart::kCommon, PartSource::kBackup);
      return true;
    case bi::kFrequenciesResponse:
      ShowFrequencies(frame);
      // ShowFrequencies has updated radioGroup_ by this point, so the part is recorded for the
      // answered group.
      given_.Give(TerminalPart::kFrequencies, PartSource::kBackup, radioGroup_);
      return true;
    case bi::kFunctionsResponse:
      ShowFunctions(frame);
      given_.Give(TerminalPart::kFunctions, PartSource::kBackup, radioGroup_);
      return true;
    case bi::kManualPowerResponse:
      SetPos(kIdManualPower, bi::DecodeManualPower(FrameBytes(frame)));
      given_.Give(TerminalPart::kManualPower, PartSource::kBackup);
      return true;
    // Frames of other pages are left untouched, so the caller can offer them elsewhere.
    default:
      return false;
  }
}

void BasicInfoPage::ShowChannelGroup(int group) {
  // radioGroup_ is kept for the function read's payload and for the group its answers are recorded
  // under.
  radioGroup_ = group;
  vars_.channelGroup = group;
  // Setting the text renumbers the row labels.
  ui::ExchangeInt(*this, kIdChannelGroup, vars_.channelGroup, ui::Exchange::kShow);
}

void BasicInfoPage::ShowFrequencies(const CheckedFrame& frame) {
  const bi::ChannelFrequencies f = bi::DecodeFrequencies(FrameBytes(frame));
  ShowChannelGroup(f.group);
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    // An unprogrammed channel is shown as an empty edit.
    vars_.sendFrequency[r] = TextOfCode(f.transmit[r]);
    vars_.receiveFrequency[r] = TextOfCode(f.receive[r]);
    SetText(kChannelRowIds[r].send, vars_.sendFrequency[r]);
    SetText(kChannelRowIds[r].receive, vars_.receiveFrequency[r]);
  }
}

void BasicInfoPage::ShowFunctions(const CheckedFrame& frame) {
  const bi::ChannelFunctions f = bi::DecodeFunctions(FrameBytes(frame));
  ShowChannelGroup(f.group);
  // The digital boxes are set straight from the decoded flags of the named group.
  for (std::size_t r = 0; r < kChannelRows; ++r) SetCheck(kChannelRowIds[r].digital, f.digital[r]);
}

}  // namespace trainradio
