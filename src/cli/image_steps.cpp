/*
 * Steps shared by the image-writing commands: running an image chain with the frames routed to the
 * image window and then back to the page, turning a backup file into frames or explaining on
 * stderr why it cannot be used, naming the restored parts, and asking before a write.
 */
#include "cli/image_steps.h"

#include "backup/backup_file.h"
#include "terminal/basic_info_page.h"

namespace trainradio::cli {

int RunImageChain(CliContext& session, ui::Window& page, ChainWindow& images, const std::function<bool()>& start,
                  const char* failure) {
  session.Attach(images);
  // The count of message boxes before starting shows afterwards whether start() already explained
  // its failure in a box.
  const std::size_t boxes = session.host().messageBoxes().size();
  const bool started = start();
  // The wait is bounded; if it runs out, the outcome rests on what Succeeded() reports.
  if (started) session.WaitFor([&] { return !images.Busy(); }, 120000);
  // The page gets the frames back on every path, whether the chain started, finished or not.
  session.Attach(page);
  if (started && images.Succeeded()) return kExitOk;
  // The generic line is printed only when start() failed without showing a box of its own.
  if (!started && session.host().messageBoxes().size() == boxes) session.err() << "the radio could not be asked\n";
  if (failure != nullptr) session.err() << failure;
  return kExitRadio;
}

std::optional<std::vector<Bytes>> BackupFrames(CliContext& session, std::string_view command,
                                               const backup::BackupKind& kind) {
  if (session.options().rest.empty()) {
    session.err() << command << " needs a BACKUP file\n";
    return std::nullopt;
  }
  return BackupFramesAt(session, session.options().rest[0], kind);
}

std::optional<std::vector<Bytes>> BackupFramesAt(CliContext& session, const std::string& path,
                                                 const backup::BackupKind& kind) {
  std::string error;
  std::optional<backup::Backup> saved = backup::Load(path, kind, error);
  if (!saved) {
    session.err() << error << "\nnothing was sent to the radio\n";
    return std::nullopt;
  }
  if (!saved->checked) session.err() << path << ": " << backup::kUncheckedText << '\n';
  return std::move(saved->frames);
}

void ReportRestored(CliContext& session, const RadioImage& image) {
  std::vector<std::string> names;
  for (const auto& entry : image.parts()) {
    // Only parts with a write code are named, so read-only parts never show up as restored.
    if (image.WriteCode(entry.first)) names.push_back(image.codec().partName(entry.first));
  }
  if (!session.options().quiet) session.out() << "已恢复: " << backup::PartList(names) << '\n';
}

bool ConfirmWrite(ui::Window& page) {
  return page.MessageBox(kConfirmWriteText, kQuestionCaption, ui::mb::kOkCancel | ui::mb::kIconQuestion) ==
         ui::kIdOk;
}

}  // namespace trainradio::cli
