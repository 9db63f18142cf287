/*
 * Runs the production-test page's single operations as short chains on the operation context's
 * runner. These are the machine and readings reads, point switches, transmit on and off, the
 * field-strength and squelch selectors, and machine initialisation. Step and RunSteps build the
 * steps and hand the chain's end to the caller's Done as an OpResult. Operations that return
 * decoded values keep them in a shared_ptr that the step's onAnswer fills and the chain's onEnd
 * reads. TransmitterOff alone bypasses the chain and sends without waiting.
 */
#include "protest/protest_operations.h"

#include <memory>
#include <utility>

#include "core/frequency.h"
#include "core/value_check.h"

namespace trainradio::protest {

namespace {

// The radio settles on the test channel before it is asked anything.
constexpr int kTestSwitchPauseMs = 500;
constexpr const char* kStartTestFrequency = "4505250";

ChainStep Step(std::uint8_t request, Bytes payload, std::uint8_t response, std::string successText,
               std::function<void(const CheckedFrame&)> onAnswer = {}) {
  ChainStep step;
  step.request = request;
  // The bytes are built once, when the step is made, and the same copy goes out each time the step
  // asks for its payload.
  step.payload = [payload = std::move(payload)] { return payload; };
  step.response = response;
  step.onAnswer = std::move(onAnswer);
  step.successText = std::move(successText);
  return step;
}

// Runs the steps as one chain whose end is the operation's result.
bool RunSteps(OperationContext& c, std::deque<ChainStep> steps, Done<OpResult> done) {
  Chain chain;
  chain.steps = std::move(steps);
  chain.onEnd = [done = std::move(done)](const ChainEnd& end) { done(ResultOf(end)); };
  return Start(c, std::move(chain));
}

// Why a pair of the radio's band cannot go out in a switch; "" when it can.
std::string PairProblems(const BandCodes& band, BandPoint point) {
  static constexpr const char* kLabels[] = {"低点发射频率", "低点接收频率", "中点发射频率",
                                            "中点接收频率", "高点发射频率", "高点接收频率"};
  // A code above this limit is reported with its raw value as more than seven digits. Every other
  // code is judged by FrequencyProblem on its text.
  constexpr std::uint32_t kMaxSevenDigitCode = 159999;
  std::string text;
  const std::size_t first = BandIndexOf(point);
  // Only the pair the switch will send is checked: kHigh checks indexes 4 and 5, while low, none
  // and test check 0 and 1.
  for (std::size_t i = first; i < first + 2; ++i) {
    std::optional<std::string> problem;
    if (band[i] > kMaxSevenDigitCode) {
      problem = "电台给出的频率超过 7 位（编码 " + std::to_string(band[i]) + "）";
    } else {
      problem = FrequencyProblem(FrequencyText(band[i]));
    }
    // Each problem goes on its own line after its field's label, so an empty result means both
    // frequencies can go out.
    if (problem) text += "\n" + std::string(kLabels[i]) + "：" + *problem;
  }
  return text;
}

ChainStep SwitchStep(std::function<Bytes()> payload, bool test) {
  ChainStep step;
  step.request = code::kSwitchBand;
  step.payload = std::move(payload);
  step.response = code::kSwitchBandDone;
  step.successText = "切换频率成功!";
  // Only a switch to the test channel holds afterwards, giving the radio kTestSwitchPauseMs before
  // the next request.
  if (test) step.holdAfterMs = kTestSwitchPauseMs;
  return step;
}

}  // namespace

SwitchRequest StartTestChannel() {
  // Transmit and receive both carry the code of the same start frequency.
  return {BandPoint::kTest, FrequencyCode(kStartTestFrequency), FrequencyCode(kStartTestFrequency)};
}

bool ReadMachine(OperationContext& c, Done<MachineResult> done) {
  auto info = std::make_shared<MachineInfo>();
  Chain chain;
  chain.steps.push_back(Step(code::kReadMachine, EmptyPayload(), code::kMachineRead, "读取机型和版本信息成功!",
                             [&c, info](const CheckedFrame& frame) {
                               *info = DecodeMachine(FrameBytes(frame));
                               // The version shows in status field 1 as soon as the answer
                               // arrives, before the chain ends.
                               c.status(1, info->version);
                             }));
  chain.onEnd = [info, done = std::move(done)](const ChainEnd& end) {
    MachineResult result;
    static_cast<OpResult&>(result) = ResultOf(end);
    // Only a chain that ran to its end carries the machine info; on any other end, info and
    // machineCode stay empty.
    if (end.kind == ChainEndKind::kDone) {
      result.info = *info;
      result.machineCode = info->machineCode;
    }
    done(std::move(result));
  };
  return Start(c, std::move(chain));
}

bool ReadReadings(OperationContext& c, Done<ReadingsResult> done) {
  auto values = std::make_shared<ReadingValues>();
  Chain chain;
  chain.steps.push_back(Step(code::kReadReadings, EmptyPayload(), code::kReadingsRead, "监测参数读取成功!",
                             [values](const CheckedFrame& frame) { *values = DecodeReadingValues(FrameBytes(frame)); }));
  chain.onEnd = [values, done = std::move(done)](const ChainEnd& end) {
    ReadingsResult result;
    static_cast<OpResult&>(result) = ResultOf(end);
    // The values are handed on only when the chain is done; otherwise they stay zero.
    if (end.kind == ChainEndKind::kDone) result.values = *values;
    done(std::move(result));
  };
  return Start(c, std::move(chain));
}

bool SwitchPoint(OperationContext& c, BandPoint point, const SwitchRequest& testChannel, Done<OpResult> done) {
  std::deque<ChainStep> steps;
  if (point == BandPoint::kTest) {
    // The test channel's pair comes from the caller and is not read from the radio.
    const SwitchRequest request{BandPoint::kTest, testChannel.transmit, testChannel.receive};
    steps.push_back(SwitchStep([request] { return SwitchPayload(request); }, true));
  } else {
    auto band = std::make_shared<BandCodes>();
    // The band is read first so that the switch can send the radio's own frequencies for that
    // point.
    steps.push_back(Step(code::kReadBand, EmptyPayload(), code::kBandRead, "读取频段成功!",
                         [&c, band, point](const CheckedFrame& frame) {
                           *band = DecodeBand(FrameBytes(frame));
                           const std::string problems = PairProblems(*band, point);
                           // A pair that cannot go out fails the chain here, with each problem
                           // listed, so the switch step after it is not sent.
                           if (!problems.empty()) c.runner.Fail("电台的频段不能用于切换频点：" + problems);
                         }));
    steps.push_back(SwitchStep(
        [band, point] {
          const std::size_t i = BandIndexOf(point);
          return SwitchPayload({point, (*band)[i], (*band)[i + 1]});
        },
        false));
  }
  // The page starts with low power.
  steps.push_back(Step(code::kReadBasic, ReadBasicPayload(kPowerLow, point), code::kBasicRead, "基本参数读取成功!"));
  return RunSteps(c, std::move(steps), std::move(done));
}

bool Transmitter(OperationContext& c, TransmitMode mode, bool on, Done<OpResult> done) {
  return RunSteps(c,
                  {Step(code::kTransmitTest, TransmitPayload(mode, on), code::kTransmitDone,
                        on ? "电台发射打开完成!" : "电台发射关闭完成!")},
                  std::move(done));
}

bool TransmitterOff(RadioSession& session, TransmitMode mode, const std::string& why) {
  if (!session.IsOpen()) {
    // With the port closed nothing is sent; the note asks the user to check the radio, and the
    // call returns false.
    session.Note("\r\n" + why + "：串口未打开，无法关闭电台发射，请检查电台是否仍在发射！");
    return false;
  }
  const Bytes payload = TransmitPayload(mode, false);
  // This goes out outside any chain and waits for no answer, so true means only that it was sent.
  session.SendUnanswered(code::kTransmitTest, payload);
  session.Note("\r\n" + why + "已发送“关闭电台发射”（不等待应答）");
  return true;
}

bool SetFieldStrength(OperationContext& c, std::uint8_t selector, Done<OpResult> done) {
  return RunSteps(c,
                  {Step(code::kSetFieldStrength, SelectorPayload(selector), code::kFieldStrengthSet,
                        "场强档位设置成功!")},
                  std::move(done));
}

bool SetSquelch(OperationContext& c, std::uint8_t selector, Done<OpResult> done) {
  return RunSteps(c, {Step(code::kSetSquelch, SelectorPayload(selector), code::kSquelchSet, "SQ门限设置成功!")},
                  std::move(done));
}

bool InitMachine(OperationContext& c, MachineNumbering& numbering, const NumberingRequest& request,
                 Done<OpResult> done) {
  // A closed port or a busy runner refuses before any number is claimed, and done is not called.
  if (!c.session.IsOpen() || c.runner.Busy()) return false;
  const NumberingResult claimed = numbering.Claim(request);
  if (!claimed.ok()) {
    // A refused claim still answers through done, as kRefused with the claim's message, and
    // returns true.
    done(OpResult{OpKind::kRefused, claimed.message, kOperationFailedStatus, {}, {}, {}});
    return true;
  }
  const NumberingTicket ticket = claimed.ticket;
  Chain chain;
  chain.steps.push_back(Step(code::kInitMachine, InitMachinePayload(ticket.typeCode, ticket.codeValue),
                             code::kMachineInitialised, "初始化机型成功!"));
  // The context and numbering are captured by reference, so both must outlive the chain.
  chain.onEnd = [&c, &numbering, ticket, done = std::move(done)](const ChainEnd& end) {
    OpResult result = ResultOf(end);
    // A write that failed never reached the radio; anything later may have.
    const records::Outcome outcome = end.kind == ChainEndKind::kDone          ? records::Outcome::kConfirmed
                                     : end.kind == ChainEndKind::kWriteFailed ? records::Outcome::kRefused
                                                                              : records::Outcome::kNoAnswer;
    const records::StoreStatus status = numbering.Conclude(ticket, outcome);
    // A record that cannot be stored does not change the result passed to done; it is only noted
    // in the session.
    if (!status.ok()) {
      c.session.Note("\r\n机器码 " + ticket.machineCode + " 的结果未能记入生产记录：" + status.message,
                     NoteForm::kAsIs);
    }
    // The machine code goes back only when the radio confirmed it.
    if (end.kind == ChainEndKind::kDone) result.machineCode = ticket.machineCode;
    done(std::move(result));
  };
  if (Start(c, std::move(chain))) return true;
  // If the chain cannot start, the claimed ticket is concluded as refused and done is not called.
  numbering.Conclude(ticket, records::Outcome::kRefused);
  return false;
}

}  // namespace trainradio::protest
