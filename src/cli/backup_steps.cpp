#include "cli/backup_steps.h"

#include <utility>

namespace trainradio::cli {

std::optional<std::string> SaveBackup(CliSession& session, const std::string& kind, const std::string& fileSection,
                                      const std::vector<IniProfile::KeyValue>& fileKeys, const RadioImage& image,
                                      std::optional<std::uint32_t> machineCode, const std::string& version) {
  return SaveBackupWith(
      session, kind,
      [&](const std::string& file) { return IniProfile(file).WriteStrings(fileSection, fileKeys); }, image,
      machineCode, version);
}

std::optional<std::string> SaveBackupWith(CliSession& session, const std::string& kind,
                                          const std::function<ProfileResult(const std::string&)>& writeFile,
                                          const RadioImage& image, std::optional<std::uint32_t> machineCode,
                                          const std::string& version) {
  backup::Backup b;
  b.header.kind = kind;
  b.header.port = session.link().DevicePath(session.state().CurrentPort);
  b.header.version = version;
  for (const auto& [part, frame] : image.parts()) b.frames.push_back(frame);
  const backup::Saved saved = backup::SaveNew(
      {session.settings().BackupDirectory(), session.settings().BackupKeep()}, std::move(b), machineCode, writeFile);
  if (!saved.result.ok()) {
    session.err() << "备份失败: " << saved.result.message << "\n"
                  << "nothing was written to the radio\n";
    return std::nullopt;
  }
  if (!session.options().quiet) session.out() << "备份: " << saved.path << '\n';
  return saved.path;
}

int ReportDifferences(CliSession& session, const std::vector<ValueDifference>& differences,
                      const std::string& expectedWord, const std::string& actualWord, const std::string& equalText) {
  for (const ValueDifference& d : differences) session.err() << DifferenceLine(d, expectedWord, actualWord) << '\n';
  if (differences.empty()) {
    if (!session.options().quiet) session.out() << equalText << '\n';
    return kExitOk;
  }
  return kExitRadio;
}

}  // namespace trainradio::cli
