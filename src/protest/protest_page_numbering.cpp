// Machine type and numbering, and what the page leaves in the factory records.

#include "protest/machine_numbering.h"
#include "protest/protest_page.h"
#include "protest/serial_number_file.h"
#include "protest/test_recorder.h"

namespace trainradio::protest {

namespace {

constexpr unsigned kNoticeFlags = ui::mb::kOk | ui::mb::kIconInformation;
constexpr unsigned kFailureFlags = ui::mb::kOk | ui::mb::kIconWarning;

// Each numbering edit that must not be left empty, with the label used in its problem message.
constexpr std::pair<int, const char*> kNumberEdits[] = {
    {kIdSequenceEdit, "序号"}, {kIdRangeStartEdit, "序号范围起点"}, {kIdRangeEndEdit, "序号范围终点"}};

}  // namespace

void ProTestPage::LoadNumbering() {
  ProfileResult result;
  // The loaded numbering is applied even when result reports a failure, after the warning has been
  // shown.
  const SerialNumbering numbering = SerialNumberFile(state_.serialNumberFilePath).Load(&result);
  if (!result.ok()) MessageBox(result.message, kNoticeCaption, kFailureFlags);
  SetCurSel(kIdMachineTypeList, numbering.typeIndex);
  data_.batch = numbering.batch;
  // Going through FillSequence records the number as the page's own fill-in.
  FillSequence(numbering.nextSequence);
  data_.rangeStart = numbering.rangeStart;
  data_.rangeEnd = numbering.rangeEnd;
}

void ProTestPage::FillSequence(std::string text) {
  // filledSequence_ keeps the last number the page itself put into the sequence edit, alongside
  // data_.sequence.
  filledSequence_ = text;
  data_.sequence = std::move(text);
}

void ProTestPage::InitialiseMachine(const MachineAssignment& values) {
  TakeControls();
  SetCurSel(kIdMachineTypeList, values.typeIndex);
  data_.year = values.year;
  data_.batch = values.batch;
  // Without a sequence in values the sequence edit keeps its text, and Initialise treats it as not
  // typed.
  if (values.sequence) data_.sequence = *values.sequence;
  ShowData();
  Initialise(values.sequence.has_value());
}

std::optional<NumberingRequest> ProTestPage::InitRequest(bool sequenceTyped) {
  TakeControls();
  // Older tools took an empty number for 0.
  ui::FieldProblems problems;
  for (const auto& [id, label] : kNumberEdits) {
    // An empty edit is a problem, except the sequence edit when the sequence is not typed: with
    // sequenceTyped false and an empty sequence, only empty range edits are reported.
    if (GetText(id).empty() && (id != kIdSequenceEdit || sequenceTyped)) {
      problems.Add(id, label, "未填写，应为 0~9999");
    }
  }
  if (!problems.Report(*this)) return std::nullopt;
  // The sequence stays empty unless typed, so the request then carries no sequence of its own.
  NumberingRequest request{CurSel(kIdMachineTypeList), data_.year, data_.batch, std::nullopt,
                           data_.rangeStart,           data_.rangeEnd, state_.PortName()};
  if (sequenceTyped) request.sequence = data_.sequence;
  return request;
}

void ProTestPage::Initialise(bool sequenceTyped) {
  // No number is claimed for a request that cannot go out.
  if (!exchange_.PortReady()) return;
  // Without a production record store no number is claimed and nothing is sent to the radio.
  if (state_.recordStore == nullptr) {
    MessageBox("本程序未设置生产记录，不能分配机器码。\n未向电台发送任何数据。", kNoticeCaption, kFailureFlags);
    return;
  }
  const std::optional<NumberingRequest> request = InitRequest(sequenceTyped);
  if (!request) return;
  MachineNumbering numbering(*state_.recordStore, state_.serialNumberFilePath);
  const NumberingResult claimed = numbering.Claim(*request);
  if (!claimed.ok()) {
    // The next free number is the page's own suggestion, not a typed one.
    if (claimed.error == NumberingError::kTaken && !claimed.nextFree.empty()) {
      FillSequence(claimed.nextFree);
      ShowData();
    }
    // Record store and file errors show the warning icon; other refusals, such as a taken number,
    // show as notices.
    const bool check = claimed.error != NumberingError::kStore && claimed.error != NumberingError::kFile;
    MessageBox(claimed.message, kNoticeCaption, check ? kNoticeFlags : kFailureFlags);
    return;
  }
  // The ticket is held until Conclude records what became of it.
  ticket_ = claimed.ticket;
  data_.machineCode = claimed.ticket.machineCode;
  FillSequence(claimed.ticket.nextSequence);
  ShowData();
  SendInit(claimed.ticket);
}

void ProTestPage::SendInit(const NumberingTicket& ticket) {
  Chain chain;
  chain.steps.push_back(Step(code::kInitMachine, InitMachinePayload(ticket.typeCode, ticket.codeValue),
                             code::kMachineInitialised, "初始化机型成功!", [this, ticket](const CheckedFrame&) {
                               // On the kMachineInitialised answer the claimed machine code
                               // becomes the page's own, and the claim is recorded as confirmed.
                               machineCode_ = ticket.machineCode;
                               Conclude(records::Outcome::kConfirmed);
                             }));
  // A write that fails at once ends the chain inside Start: nothing reached the radio.
  chain.onFailed = [this] { Conclude(sendingInit_ ? records::Outcome::kRefused : records::Outcome::kNoAnswer); };
  // sendingInit_ is true only inside Start, so onFailed tells a failure during Start (kRefused)
  // from one after it (kNoAnswer).
  sendingInit_ = true;
  const bool started = Start(std::move(chain));
  sendingInit_ = false;
  // If onFailed already concluded inside Start, ticket_ is empty and this second Conclude returns
  // at once.
  if (!started) Conclude(records::Outcome::kRefused);
}

void ProTestPage::RadioIdentified(std::uint32_t machineCode) {
  // Identifying the radio sets the machine code that Record files test results under.
  machineCode_ = MachineCodeText(machineCode);
}

void ProTestPage::SetSequenceRange() {
  TakeControls();
  // The range is saved together with the current sequence, batch and machine type selection.
  const ProfileResult result = SerialNumberFile(state_.serialNumberFilePath)
                                   .SaveRange(data_.rangeStart, data_.rangeEnd, data_.sequence, data_.batch,
                                              CurSel(kIdMachineTypeList));
  if (!result.ok()) MessageBox(result.message, kNoticeCaption, kFailureFlags);
}

void ProTestPage::Conclude(records::Outcome outcome) {
  if (!ticket_ || state_.recordStore == nullptr) return;
  const NumberingTicket ticket = *ticket_;
  // Resetting ticket_ before storing means each ticket is concluded at most once, even when
  // Conclude is reached twice.
  ticket_.reset();
  const records::StoreStatus status =
      MachineNumbering(*state_.recordStore, state_.serialNumberFilePath).Conclude(ticket, outcome);
  if (!status.ok()) {
    // A store failure only goes to the session log; the ticket is already dropped.
    state_.session.Note("\r\n机器码 " + ticket.machineCode + " 的结果未能记入生产记录：" + status.message,
                        NoteForm::kAsIs);
  }
}

// The caller's function does the recording, given a recorder on the store and the radio's machine
// code.
void ProTestPage::Record(const std::function<records::StoreStatus(TestRecorder&, const std::string&)>& record) {
  if (state_.recordStore == nullptr) return;
  if (machineCode_.empty()) {
    state_.session.Note("\r\n测试结果未记入生产记录：不知道电台的机器码，请先“读取基本参数”。");
    return;
  }
  TestRecorder recorder(*state_.recordStore);
  const records::StoreStatus status = record(recorder, machineCode_);
  if (!status.ok()) state_.session.Note("\r\n测试结果未记入生产记录：" + status.message, NoteForm::kAsIs);
}

}  // namespace trainradio::protest
