// The page's exchanges with the radio, each a chain of steps: what goes out,
// which answer it waits for and what the answer shows.

#include "core/frequency.h"
#include "protest/protest_backup.h"
#include "protest/protest_page.h"

namespace trainradio::protest {

namespace {

// Pause after the switch to the test channel, before the next step is sent.
constexpr int kTestSwitchPauseMs = 500;
// Pause after each single spin write, so quick clicks do not crowd the radio.
constexpr int kSpinPauseMs = 100;
constexpr unsigned kQuestionFlags = ui::mb::kOkCancel | ui::mb::kIconQuestion;

// Read all and write all visit these points in this order, once for each power level.
constexpr std::array<BandPoint, 3> kRunPoints{BandPoint::kLow, BandPoint::kMid, BandPoint::kHigh};

}  // namespace

// Wraps both endings, so the controls are unlocked however the chain ends. On success, the
// caller's done runs first, then the band baseline is set: to the values taken before a write, or
// to the current edits after a read. On failure, running_ and the file mark are cleared as well,
// because read all and write all set them in their step payloads and reset them only in their own
// onDone.
bool ProTestPage::Start(Chain chain, BandKept kept) {
  chain.onDone = [this, done = std::move(chain.onDone), kept = std::move(kept)] {
    LockSending(false);
    if (done) done();
    if (kept.bandWritten) fileFields_.MarkClean(*kept.bandWritten);
    if (kept.bandRead) fileFields_.MarkClean();
  };
  chain.onFailed = [this, failed = std::move(chain.onFailed)] {
    running_ = false;
    SetFileMark(false);
    LockSending(false);
    if (failed) failed();
  };
  // Locked first: a write that fails at once ends the chain inside Run.
  LockSending(true);
  if (exchange_.Run(std::move(chain))) return true;
  // Run refused (closed port or busy runner): nothing was sent, so the lock taken above is
  // released.
  LockSending(false);
  return false;
}

bool ProTestPage::RunSteps(std::deque<ChainStep> steps, BandKept kept) {
  Chain chain;
  chain.steps = std::move(steps);
  return Start(std::move(chain), std::move(kept));
}

ChainStep ProTestPage::Step(std::uint8_t request, Bytes payload, std::uint8_t response, std::string successText,
                            std::function<void(const CheckedFrame&)> onAnswer, std::function<void()> before) {
  ChainStep step;
  step.request = request;
  // The payload is fixed when the step is built, but `before` runs only when the step is sent.
  // This lets a chain built in one go, such as write all, update the page at the moment each
  // request goes out.
  step.payload = [before = std::move(before), payload = std::move(payload)] {
    if (before) before();
    return payload;
  };
  step.response = response;
  step.onAnswer = std::move(onAnswer);
  step.successText = std::move(successText);
  return step;
}

// --- steps -------------------------------------------------------------------------

ChainStep ProTestPage::SwitchStep(BandPoint point, std::optional<SwitchRequest> request) {
  ChainStep step;
  step.request = code::kSwitchBand;
  step.response = code::kSwitchBandDone;
  step.successText = "切换频率成功!";
  // Runs at send time, so bandPoint_ and the highlight change only when the switch actually goes
  // out.
  step.payload = [this, point, request] {
    bandPoint_ = point;
    UpdateHighlight();
    const std::size_t i = BandIndexOf(point);
    // Without a request, the point's transmit and receive codes come from runBand_[i] and
    // runBand_[i + 1]. These are filled by a ReadBandStep(true) earlier in the same chain.
    // lastSwitch_ is what Safeguarded switches back to.
    lastSwitch_ = request.value_or(SwitchRequest{point, runBand_[i], runBand_[i + 1]});
    return SwitchPayload(*lastSwitch_);
  };
  return step;
}

ChainStep ProTestPage::ReadBandStep(bool forRun) {
  return Step(
      code::kReadBand, EmptyPayload(), code::kBandRead, "读取频段成功!",
      [this, forRun](const CheckedFrame& frame) {
        const BandCodes band = DecodeBand(FrameBytes(frame));
        ShowBand(band);
        // Only a read all keeps the band and checks it.
        if (!forRun) return;
        // The run switches through these points next: each must be one a switch may send.
        runBand_ = band;
        const std::string problems = RunBandProblems(band);
        // Failing here ends the chain before any switch could send a pair that cannot be used.
        if (!problems.empty()) exchange_.Fail("电台的频段不能用于切换频点，全部读取未完成：" + problems);
      },
      [this] {
        TakeControls();
        // The band edits are emptied first, so a read that gets no answer leaves them blank rather
        // than stale.
        for (auto& text : data_.band) text.clear();
        ShowData();
      });
}

ChainStep ProTestPage::ReadBasicStep(std::optional<std::uint8_t> expectedPower) {
  ChainStep step;
  step.request = code::kReadBasic;
  step.response = code::kBasicRead;
  step.successText = "基本参数读取成功!";
  step.payload = [this] {
    TakeControls();
    // The parameter edits read "0" until the answer fills them in.
    for (auto& text : data_.parameters) text = "0";
    ShowData();
    return ReadBasicPayload(PowerLevel(), bandPoint_);
  };
  step.onAnswer = [this, expectedPower](const CheckedFrame& frame) {
    // Taken before ShowBasic, so any change ShowBasic makes to bandPoint_ counts as a mismatch.
    const BandPoint asked = bandPoint_;
    const BasicBlock block = DecodeBasic(FrameBytes(frame));
    ShowBasic(block);
    // Checked only in read all, which passes the power level it selected. A point or power level
    // other than the one asked for fails the chain.
    if (expectedPower && (bandPoint_ != asked || block.powerLevel != *expectedPower)) {
      exchange_.Fail("电台应答的频点或功率与请求的不一致，全部读取未完成！");
    }
  };
  return step;
}

ChainStep ProTestPage::WriteBasicStep(const BasicBlock& block, std::function<void()> before) {
  return Step(code::kWriteBasic, WriteBasicPayload(block), code::kBasicWritten, "基本参数设置成功!", {},
              std::move(before));
}

ChainStep ProTestPage::ReadMachineStep() {
  return Step(
      code::kReadMachine, EmptyPayload(), code::kMachineRead, "读取机型和版本信息成功!",
      [this](const CheckedFrame& frame) { ShowMachine(DecodeMachine(FrameBytes(frame))); },
      [this] {
        TakeControls();
        data_.year.clear();
        data_.batch.clear();
        // This goes through FillSequence, so the emptied sequence counts as filled by the page,
        // not typed.
        FillSequence("");
        data_.machineCode.clear();
        ShowData();
      });
}

// --- buttons ---------------------------------------------------------------------------

void ProTestPage::SwitchTo(BandPoint point) {
  // The highlight follows the button even when the check refuses the switch.
  bandPoint_ = point;
  UpdateHighlight();
  TakeControls();
  ui::FieldProblems problems;
  // A refused pair is reported and nothing is sent, but the highlight has already moved.
  CheckPair(problems, point);
  if (!problems.Report(*this)) return;
  // Band texts hold pairs: i is the point's transmit edit and i + 1 its receive edit.
  const std::size_t i = BandIndexOf(point);
  const SwitchRequest request{point, FrequencyCode(data_.band[i]), FrequencyCode(data_.band[i + 1])};
  RunSteps({SwitchStep(point, request), ReadBasicStep(std::nullopt)});
}

void ProTestPage::SwitchToTest() {
  TakeControls();
  ui::FieldProblems problems;
  CheckPair(problems, BandPoint::kTest);
  if (!problems.Report(*this)) return;
  const SwitchRequest request{BandPoint::kTest, FrequencyCode(data_.testTransmit), FrequencyCode(data_.testReceive)};
  ChainStep toTest = SwitchStep(BandPoint::kTest, request);
  // The radio settles on the test channel before it is asked anything.
  toTest.holdAfterMs = kTestSwitchPauseMs;
  RunSteps({std::move(toTest), ReadBasicStep(std::nullopt)});
}

// After the band is read, the edits match the radio, so they become the baseline.
void ProTestPage::ReadBand() { RunSteps({ReadBandStep(false), ReadBasicStep(std::nullopt)}, {.bandRead = true}); }

void ProTestPage::WriteBand() {
  TakeControls();
  ui::FieldProblems problems;
  CheckBand(problems);
  if (!problems.Report(*this)) return;
  Chain chain;
  chain.steps = {Step(code::kWriteBand, WriteBandPayload(BandCodesOf(data_.band)), code::kBandWritten, "更改频段成功!")};
  // Take() captures the band edits as they are sent; Start sets them as the baseline only if the
  // chain succeeds.
  Start(Safeguarded(std::move(chain)), {.bandWritten = fileFields_.Take()});
}

void ProTestPage::ReadBasicButton() {
  RunSteps({ReadMachineStep(), ReadBandStep(false), ReadBasicStep(std::nullopt)}, {.bandRead = true});
}

// Rereads only the parameters, at the current point and selected power level.
void ProTestPage::ReadBasic() { RunSteps({ReadBasicStep(std::nullopt)}); }

void ProTestPage::WriteBasic(bool fineStep) {
  TakeControls();
  ui::FieldProblems problems;
  CheckParameters(problems);
  if (!problems.Report(*this)) return;
  // A write without a point goes to the point the radio is at; the backup's
  // switches would move it there from an unknown one with no way back.
  bool backup = state_.backupBeforeWrite;
  // The question comes up only for a full write when backups are on, no point is selected and no
  // switch has been made. Cancel sends nothing; OK writes without the backup.
  if (!fineStep && backup && BandPointCode(bandPoint_) == 0 && !lastSwitch_) {
    const unsigned flags = ui::mb::kOkCancel | ui::mb::kIconQuestion | ui::mb::kDefaultButton2;
    if (MessageBox(kNoPointWriteQuestion, kNoPointWriteCaption, flags) != ui::kIdOk) return;
    backup = false;
  }
  Chain chain;
  chain.steps = {WriteBasicStep(EditedBlock())};
  // Up-down steps come quickly one after the other: each gives the radio its time.
  if (fineStep) chain.steps.front().holdAfterMs = kSpinPauseMs;
  // Fine steps skip Safeguarded entirely: no backup and no read-back.
  Start(fineStep ? std::move(chain) : Safeguarded(std::move(chain), backup));
}

Chain ProTestPage::Safeguarded(Chain chain) { return Safeguarded(std::move(chain), state_.backupBeforeWrite); }

Chain ProTestPage::Safeguarded(Chain chain, bool backup) {
  // Builds a new switch-back step on each call, so the read-back and the backup each get their
  // own. It gives nullopt when the page has not switched yet.
  const auto back = [this]() -> std::optional<ChainStep> {
    if (!lastSwitch_) return std::nullopt;
    return SwitchStep(lastSwitch_->point, *lastSwitch_);
  };
  if (state_.verifyAfterWrite) chain = WithProtestReadBack(std::move(chain), exchange_, *this, back());
  // The backup wraps the chain that already carries the read-back.
  if (backup) chain = WithProtestBackup(std::move(chain), exchange_, state_, back());
  return chain;
}

void ProTestPage::ReadReadings() {
  RunSteps({Step(
      code::kReadReadings, EmptyPayload(), code::kReadingsRead, "监测参数读取成功!",
      [this](const CheckedFrame& frame) {
        const Readings readings = DecodeReadings(FrameBytes(frame));
        ShowReadings(readings);
        Record([&](TestRecorder& r, const std::string& code) { return r.ReadingsTaken(code, readings); });
      },
      [this] { ShowReadings({}); })});
}

void ProTestPage::TransmitTest(std::optional<bool> switchTo) {
  TakeControls();
  // With nullopt, the state of the last transmit button pressed is resent.
  const bool on = switchTo.value_or(transmitterOn_);
  const std::uint8_t mode = TransmitModeCode(data_.transmitMode);
  const bool started = RunSteps({Step(
      code::kTransmitTest, TransmitPayload(data_.transmitMode, on), code::kTransmitDone,
      on ? "电台发射打开完成!" : "电台发射关闭完成!",
      [this, on, mode](const CheckedFrame&) {
        // On-air is cleared only once the radio confirms the switch-off.
        if (!on) SetOnAir(false);
        Record([&](TestRecorder& r, const std::string& code) { return r.Transmitter(code, mode, on); });
      },
      // From the moment the request may reach the radio it may be on the air.
      [this, on] {
        if (on) SetOnAir(true);
      })});
  // A press whose chain did not start leaves the remembered state unchanged.
  if (started && switchTo) transmitterOn_ = *switchTo;
}

void ProTestPage::Confirm(const char* question, std::uint8_t command, std::uint8_t selector) {
  if (MessageBox(question, kNoticeCaption, kQuestionFlags) != ui::kIdOk) return;
  // One flag picks the response code, success text and record action for field strength or
  // squelch.
  const bool field = command == code::kSetFieldStrength;
  const auto action = field ? records::TestAction::kFieldStrength : records::TestAction::kSquelch;
  const auto taken = [this, action, selector](const CheckedFrame&) {
    Record([&](TestRecorder& r, const std::string& code) { return r.Threshold(action, code, selector); });
  };
  RunSteps({Step(command, SelectorPayload(selector), field ? code::kFieldStrengthSet : code::kSquelchSet,
                 field ? "场强档位设置成功!" : "SQ门限设置成功!", taken)});
}

void ProTestPage::Spin(std::size_t field, ui::NotifyArgs& args) {
  // A step that cannot be written is no step.
  if (!exchange_.PortReady()) {
    args.cancel = true;
    return;
  }
  TakeControls();
  constexpr std::uint64_t kFarAbove = 1000000;  // steps out of the range like any number above it
  // The uint64 reading is clamped before the int cast, so a very long number cannot overflow.
  const auto number = static_cast<int>(std::min(LeadingNumber(data_.parameters[field]), kFarAbove));
  int value = args.delta > 0 ? number + 1 : number - 1;
  // Steps wrap around: 0 stepped down gives kParameterMax, and kParameterMax stepped up gives
  // kParameterMax + 1, which becomes 0.
  if (value < 0) value = kParameterMax;
  if (value > kParameterMax) value = 0;
  data_.parameters[field] = std::to_string(value);
  ShowData();
  // This is a fine write: it goes out with no backup or read-back and is followed by the 100 ms
  // pause.
  WriteBasic(true);
  // The edit already holds the new value; keep the up-down's own position in
  // step instead of letting it count from a position the user never saw.
  args.cancel = true;
  SetPos(kParameterControls[field].spin, value);
}

// --- read all and write all -----------------------------------------------------------

void ProTestPage::ReadAll() {
  Chain chain;
  // For each power level, low first, the chain has one band read, then a switch and a checked
  // parameter read at low, mid and high. That makes seven steps per level and fourteen in all.
  for (const bool low : {true, false}) {
    const std::uint8_t power = low ? kPowerLow : kPowerHigh;
    ChainStep band = ReadBandStep(true);
    band.payload = [this, low, payload = std::move(band.payload)] {
      running_ = true;
      SetFileMark(false);
      // The power radios are set here so that ReadBasicStep's PowerLevel() asks for the same level
      // it then expects.
      SetPowerButtons(low);
      return payload();
    };
    chain.steps.push_back(std::move(band));
    for (const BandPoint point : kRunPoints) {
      chain.steps.push_back(SwitchStep(point));
      chain.steps.push_back(ReadBasicStep(power));
    }
  }
  chain.onDone = [this] {
    running_ = false;
    Notice("全部数据读取成功!");
    TakeControls();
    // The record takes the band from the edits as read and the stored sets as they stand at the
    // end.
    Record([&](TestRecorder& r, const std::string& code) {
      return r.BandAndSets(records::TestAction::kReadAll, code, data_.band, sets_);
    });
  };
  Start(std::move(chain), {.bandRead = true});
}

void ProTestPage::WriteAll() {
  TakeControls();
  ui::FieldProblems problems;
  CheckBand(problems);
  CheckStoredSets(problems);
  if (!problems.Report(*this)) return;

  // These are copies, so the chain writes and records what passed the checks even if the edits
  // change while it runs.
  const BandTexts band = data_.band;
  const ParameterSets sets = sets_;
  Chain chain;
  chain.steps.push_back(Step(code::kWriteBand, WriteBandPayload(BandCodesOf(band)), code::kBandWritten,
                             "更改频段成功!", {}, [this] {
                               running_ = true;
                               SetFileMark(true);
                               SetPowerButtons(true);
                               TakeControls();
                               for (auto& text : data_.parameters) text = "0";
                               ShowData();
                             }));
  for (const bool low : {true, false}) {
    const std::uint8_t power = low ? kPowerLow : kPowerHigh;
    for (const BandPoint point : kRunPoints) {
      // One stored set for each point and power level: six writes after the band.
      const ParameterSet& set = sets[static_cast<std::size_t>(SetIndex(point, power))];
      // The page shows each set as it goes out, as a switch in file-mark mode does.
      chain.steps.push_back(WriteBasicStep(BlockOf(set, power, point), [this, low, point] {
        SetPowerButtons(low);
        bandPoint_ = point;
        UpdateHighlight();
        ShowStoredSet();
      }));
    }
  }
  chain.onDone = [this, band, sets] {
    running_ = false;
    SetFileMark(false);
    Notice("全部数据改写成功!");
    Record([&](TestRecorder& r, const std::string& code) {
      return r.BandAndSets(records::TestAction::kWriteAll, code, band, sets);
    });
  };
  // The band and the six sets are wrapped together, so the backup and read-back cover the whole
  // write.
  Start(Safeguarded(std::move(chain)), {.bandWritten = fileFields_.Take()});
}

}  // namespace trainradio::protest
