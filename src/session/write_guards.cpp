/*
 * Wraps a write chain by replacing its done-status function and hooking callbacks on chosen steps.
 * Each hook keeps the callback it replaces: an earlier onAnswer runs first, and an earlier onEnd
 * runs last. WithBackupReads puts read steps in front of the chain and saves the backup when the
 * last of them is answered. WithReadBackSteps copies the write requests into `written` and asks
 * the runner for read steps once the last step is answered. It compares `written` with `readBack`
 * both for the done status and at a done end.
 */
#include "session/write_guards.h"

#include <filesystem>
#include <utility>

namespace trainradio {

Chain WithBackupReads(Chain chain, std::deque<ChainStep> reads, ChainRunner& runner,
                      std::function<backup::Saved()> save, std::function<void(const std::string& path)> saved) {
  if (reads.empty()) return chain;
  // Shared by the answer hook and the done status; it stays empty until a save succeeds, so the
  // status then stays the write's own.
  auto fileName = std::make_shared<std::string>();
  ChainStep& last = reads.back();
  last.onAnswer = [&runner, save = std::move(save), saved = std::move(saved), fileName,
                   onAnswer = std::move(last.onAnswer)](const CheckedFrame& f) {
    if (onAnswer) onAnswer(f);
    const backup::Saved result = save();
    if (!result.result.ok()) {
      // Returning here skips `saved` and leaves fileName empty.
      runner.Fail(kBackupFailedText + result.result.message);
      return;
    }
    if (saved) saved(result.path);
    *fileName = std::filesystem::path(result.path).filename().string();
  };
  // ownStatus is taken from the chain before this replacement, so it is the write's status without
  // the backup part.
  chain.doneStatusOf = [ownStatus = EndStatusOf(chain), fileName] {
    return fileName->empty() ? ownStatus() : ownStatus() + kBackedUpStatus + *fileName;
  };
  // Walking `reads` backwards with push_front keeps their order: reads A, B push B, then A, giving
  // A, B ahead of the chain's steps.
  for (auto step = reads.rbegin(); step != reads.rend(); ++step) chain.steps.push_front(std::move(*step));
  return chain;
}

Chain WithReadBackSteps(Chain chain, ChainRunner& runner, const std::function<bool(std::uint8_t request)>& isWrite,
                        const std::shared_ptr<RadioImage>& written, std::shared_ptr<const RadioImage> readBack,
                        std::function<std::deque<ChainStep>()> readSteps,
                        std::function<void(const std::vector<ValueDifference>& differences)> compared) {
  // When TapRequests reports no tapped request, nothing else is wrapped.
  if (!TapRequests(chain, isWrite, [written](ByteView frame) { written->Take(frame); })) return chain;
  // The write's own outcome, not the success line of the last read-back step.
  chain.doneStatusOf = [ownStatus = EndStatusOf(chain), written, readBack] {
    return CompareImages(*written, *readBack).empty() ? ownStatus() : std::string(kVerifyDifferentStatus);
  };
  // The read-back goes behind the last step, once every write has gone out.
  ChainStep& last = chain.steps.back();
  // The read steps are built by readSteps() at answer time, not now, and are appended to the
  // runner rather than to the chain.
  last.onAnswer = [&runner, readSteps = std::move(readSteps), onAnswer = std::move(last.onAnswer)](
                      const CheckedFrame& f) {
    if (onAnswer) onAnswer(f);
    for (ChainStep& step : readSteps()) runner.Then(std::move(step));
  };
  chain.onEnd = [written, readBack = std::move(readBack), compared = std::move(compared),
                 onEnd = std::move(chain.onEnd)](const ChainEnd& end) {
    // Only a done end compares; any other end still reaches the chain's own onEnd.
    if (end.kind == ChainEndKind::kDone && compared) compared(CompareImages(*written, *readBack));
    if (onEnd) onEnd(end);
  };
  return chain;
}

}  // namespace trainradio
