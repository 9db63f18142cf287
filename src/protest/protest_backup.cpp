/*
 * Builds the production-test backup from chain steps that read the machine answer, the band and
 * each parameter set into a shared ProtestImage. It also checks a backup's frames for missing or
 * impossible sets, and saves the image with a parameter section in the parameter file's form.
 * WithProtestBackup puts these reads ahead of a write chain and saves before writing.
 * WithProtestReadBack reads back what a write sent, switching to each set's point first and back
 * afterwards where a switch was made.
 */
#include "protest/protest_backup.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "core/frequency.h"
#include "protest/protest_parameter_file.h"

namespace trainradio::protest {

namespace {

ChainStep ReadStep(std::uint8_t request, std::function<Bytes()> payload, std::uint8_t response, const char* text,
                   const std::shared_ptr<ProtestImage>& image) {
  // Every answer goes into the shared image, so the steps built here fill one image in the order
  // they run.
  return ChainStep{.request = request,
                   .payload = std::move(payload),
                   .response = response,
                   .onAnswer = [image](const CheckedFrame& f) { image->Take(FrameBytes(f)); },
                   .successText = text};
}

std::vector<std::string> ProtestPartProblems(const std::vector<backup::FramePart>& parts) {
  std::vector<std::string> problems;
  std::set<ImagePart> held;
  for (const backup::FramePart& p : parts) {
    held.insert(p.part);
    // The power sits in the high byte and the point code in the low byte; for example, index
    // 0x0133 gives power 0x01 and point 0x33.
    const int power = p.part.index >> 8, point = p.part.index & 0xFF;
    const bool powerValid = power == kPowerHigh || power == kPowerLow;
    // A point code is valid when mapping it to a point and back gives a nonzero code.
    const bool pointValid = BandPointCode(BandPointFromCode(static_cast<std::uint8_t>(point))) != 0;
    if (p.part.code == code::kBasicRead && (!powerValid || !pointValid)) {
      problems.push_back(backup::FrameKey(p.number) + " 是" + ProtestPartName(p.part) +
                         "：没有这样的参数组（功率代码应为 11 或 22，频点代码应为 11、22 或 33）");
    }
  }
  // What a restore writes; the machine answer only names the radio.
  std::vector<ImagePart> required{{code::kBandRead, 0}};
  // The band plus one basic set for each power and each of the low, mid and high points: six sets
  // from AllSets.
  for (const SetRef& set : AllSets()) required.push_back({code::kBasicRead, set.power << 8 | BandPointCode(set.point)});
  for (const ImagePart& part : required) {
    if (held.count(part) == 0) problems.push_back("缺少 " + ProtestPartName(part));
  }
  return problems;
}

}  // namespace

const backup::BackupKind& ProtestBackupKind() {
  static const backup::BackupKind kind{kProtestBackupKind, "生产测试", &ProtestImageCodec(), ProtestPartProblems};
  return kind;
}

std::vector<SetRef> AllSets() {
  std::vector<SetRef> sets;
  for (const std::uint8_t power : {kPowerLow, kPowerHigh}) {
    for (const BandPoint point : {BandPoint::kLow, BandPoint::kMid, BandPoint::kHigh}) sets.push_back({power, point});
  }
  return sets;
}

ChainStep ProtestMachineStep(const std::shared_ptr<ProtestImage>& image) {
  return ReadStep(code::kReadMachine, EmptyPayload, code::kMachineRead, "读取机型和版本信息成功!", image);
}

std::deque<ChainStep> ProtestReadSteps(const std::shared_ptr<ProtestImage>& image, bool machine,
                                       const std::vector<SetRef>& sets) {
  std::deque<ChainStep> steps;
  if (machine) steps.push_back(ProtestMachineStep(image));
  steps.push_back(ReadStep(code::kReadBand, EmptyPayload, code::kBandRead, "读取频段成功!", image));
  for (const SetRef& set : sets) {
    // A set written without a point is read where it went, without a switch.
    if (BandPointCode(set.point) != 0) {
      ChainStep toPoint = ReadStep(
          code::kSwitchBand,
          [image, point = set.point] {
            // The payload is built when the step goes out, from the band that the earlier band
            // read put in the image, taking the two codes starting at the point's index.
            const BandCodes band = image->Band().value_or(BandCodes{});
            const std::size_t i = BandIndexOf(point);
            return SwitchPayload({point, band[i], band[i + 1]});
          },
          code::kSwitchBandDone, "切换频率成功!", image);
      // The switch's answer is not stored in the image.
      toPoint.onAnswer = {};
      steps.push_back(std::move(toPoint));
    }
    steps.push_back(ReadStep(
        code::kReadBasic, [set] { return ReadBasicPayload(set.power, set.point); }, code::kBasicRead,
        "基本参数读取成功!", image));
  }
  return steps;
}

backup::Saved SaveProtestBackup(ProgramState& state, const ProtestImage& image) {
  backup::Backup saved = backup::Of(kProtestBackupKind, state.link.DevicePath(state.CurrentPort), "", image);
  BandTexts band;
  const BandCodes codes = image.Band().value_or(BandCodes{});
  // Band codes become frequency texts, as the parameter file holds them. An image without a band
  // gives default codes.
  for (std::size_t i = 0; i < band.size(); ++i) band[i] = FrequencyText(codes[i]);
  const ParameterSets sets = image.Sets();
  return backup::SaveNew({state.backupDirectory, state.backupKeep}, std::move(saved), image.MachineCode(),
                         [&] { return backup::FileSection{{}, kParameterSection, ParameterFileValues(band, sets)}; });
}

Chain WithProtestBackup(Chain chain, CommandExchange& exchange, ProgramState& state,
                        std::optional<ChainStep> back) {
  auto image = std::make_shared<ProtestImage>();
  // The switch back goes out after the backup is saved, ahead of the write.
  if (back) chain.steps.push_front(std::move(*back));
  // The reads cover the machine answer and all six sets, whatever the chain writes.
  return WithBackupReads(std::move(chain), ProtestReadSteps(image, true, AllSets()), exchange, state,
                         [&state, image] { return SaveProtestBackup(state, *image); });
}

Chain WithProtestReadBack(Chain chain, CommandExchange& exchange, ui::Window& page, std::optional<ChainStep> back) {
  auto written = std::make_shared<ProtestImage>();
  auto readBack = std::make_shared<ProtestImage>();
  const auto isWrite = [](std::uint8_t request) { return request == code::kWriteBand || request == code::kWriteBasic; };
  // The band, and each set written after a switch to its point; then back.
  const auto readSteps = [written, readBack, back = std::move(back)] {
    std::vector<SetRef> sets;
    for (const BasicBlock& block : written->Blocks()) {
      sets.push_back({block.powerLevel, BandPointFromCode(block.bandPointCode)});
    }
    std::deque<ChainStep> steps = ProtestReadSteps(readBack, false, sets);
    // Back only where the reads switched away.
    const bool switched = std::any_of(steps.begin(), steps.end(),
                                      [](const ChainStep& step) { return step.request == code::kSwitchBand; });
    // Sets written without a point code produce no switch, so no switch back is added for them.
    if (back && switched) steps.push_back(*back);
    return steps;
  };
  return WithReadBackSteps(std::move(chain), exchange, page, kProtestVerifyCaption, isWrite, written, readBack,
                           readSteps);
}

}  // namespace trainradio::protest
