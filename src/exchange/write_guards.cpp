#include "exchange/write_guards.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "ui/message.h"

namespace trainradio {

Chain WithBackupReads(Chain chain, std::deque<ChainStep> reads, CommandExchange& exchange, ProgramState& state,
                      std::function<backup::Saved()> save) {
  if (reads.empty()) return chain;
  auto fileName = std::make_shared<std::string>();
  ChainStep& last = reads.back();
  last.onAnswer = [&exchange, &state, save = std::move(save), fileName, onAnswer = std::move(last.onAnswer)](
                      const CheckedFrame& f) {
    if (onAnswer) onAnswer(f);
    const backup::Saved saved = save();
    if (!saved.result.ok()) {
      exchange.Fail(kBackupFailedText + saved.result.message);
      return;
    }
    state.AppendLogAsIs("\r\n备份: " + saved.path);
    *fileName = std::filesystem::path(saved.path).filename().string();
  };
  chain.doneStatusOf = [ownStatus = EndStatusOf(chain), fileName] {
    return fileName->empty() ? ownStatus() : ownStatus() + kBackedUpStatus + *fileName;
  };
  for (auto step = reads.rbegin(); step != reads.rend(); ++step) chain.steps.push_front(std::move(*step));
  return chain;
}

Chain WithReadBackSteps(Chain chain, CommandExchange& exchange, ui::Window& page, const char* caption,
                        const std::function<bool(std::uint8_t request)>& isWrite,
                        const std::shared_ptr<RadioImage>& written, std::shared_ptr<const RadioImage> readBack,
                        std::function<std::deque<ChainStep>()> readSteps) {
  if (!TapRequests(chain, isWrite, [written](ByteView frame) { written->Take(frame); })) return chain;
  // The write's own outcome, not the success line of the last read-back step.
  chain.doneStatusOf = [ownStatus = EndStatusOf(chain), written, readBack] {
    return CompareImages(*written, *readBack).empty() ? ownStatus() : std::string(kVerifyDifferentStatus);
  };
  // The read-back goes behind the last step, once every write has gone out.
  ChainStep& last = chain.steps.back();
  last.onAnswer = [&exchange, readSteps = std::move(readSteps), onAnswer = std::move(last.onAnswer)](
                      const CheckedFrame& f) {
    if (onAnswer) onAnswer(f);
    for (ChainStep& step : readSteps()) exchange.Then(std::move(step));
  };
  chain.onDone = [&page, caption, written, readBack = std::move(readBack), onDone = std::move(chain.onDone)] {
    if (const std::string text = ReadBackText(CompareImages(*written, *readBack)); !text.empty()) {
      page.MessageBox(text, caption, ui::mb::kOk | ui::mb::kIconWarning);
    }
    if (onDone) onDone();
  };
  return chain;
}

}  // namespace trainradio
