/*
 * Fits the session's write guards to a page: each passes its exchange's runner and says how
 * results reach the user, a backup's path as an as-is note in the session's log and read-back
 * differences in a warning box.
 */
#include "exchange/write_guards.h"

#include <string>
#include <utility>

#include "ui/message.h"

namespace trainradio {

Chain WithBackupReads(Chain chain, std::deque<ChainStep> reads, CommandExchange& exchange, ProgramState& state,
                      std::function<backup::Saved()> save) {
  // `state` is captured by reference, so it must still exist when the backup's path is noted.
  return WithBackupReads(std::move(chain), std::move(reads), exchange.runner(), std::move(save),
                         [&state](const std::string& path) { state.session.Note("\r\n备份: " + path, NoteForm::kAsIs); });
}

Chain WithReadBackSteps(Chain chain, CommandExchange& exchange, ui::Window& page, const char* caption,
                        const std::function<bool(std::uint8_t request)>& isWrite,
                        const std::shared_ptr<RadioImage>& written, std::shared_ptr<const RadioImage> readBack,
                        std::function<std::deque<ChainStep>()> readSteps) {
  // `page` and `caption` are captured as they are: both must outlive the chain's read-back.
  return WithReadBackSteps(std::move(chain), exchange.runner(), isWrite, written, std::move(readBack),
                           std::move(readSteps), [&page, caption](const std::vector<ValueDifference>& differences) {
                             // Text that comes back empty shows no box, and the chain goes on
                             // without a word.
                             if (const std::string text = ReadBackText(differences); !text.empty()) {
                               page.MessageBox(text, caption, ui::mb::kOk | ui::mb::kIconWarning);
                             }
                           });
}

}  // namespace trainradio
