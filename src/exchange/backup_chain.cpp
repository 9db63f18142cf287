/*
 * Prepends the backup reads to a write chain and hangs the saving of the backup on the last read's
 * answer, so no write step runs before the backup is saved.
 */
#include "exchange/backup_chain.h"

#include <utility>

namespace trainradio {

Chain WithBackupReads(Chain chain, std::deque<ChainStep> reads, CommandExchange& exchange, ProgramState& state,
                      std::function<backup::Saved()> save) {
  if (reads.empty()) return chain;
  // The last read's own handler still runs first. A failed save fails the exchange, so the write
  // steps behind it never go out.
  ChainStep& last = reads.back();
  last.onAnswer = [&exchange, &state, save = std::move(save), onAnswer = std::move(last.onAnswer)](
                      const CheckedFrame& f) {
    if (onAnswer) onAnswer(f);
    const backup::Saved saved = save();
    if (!saved.result.ok()) {
      exchange.Fail(kBackupFailedText + saved.result.message);
      return;
    }
    state.AppendLog(0, "\r\n备份: " + saved.path);
  };
  // Pushing from the back to the front keeps the reads in their given order, ahead of the chain's
  // existing steps.
  for (auto step = reads.rbegin(); step != reads.rend(); ++step) chain.steps.push_front(std::move(*step));
  return chain;
}

}  // namespace trainradio
