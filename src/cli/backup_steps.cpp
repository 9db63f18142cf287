#include "cli/backup_steps.h"

#include <utility>

namespace trainradio::cli {

int ReportBackup(CliSession& session, const backup::Saved& saved) {
  if (!saved.result.ok()) {
    session.err() << "备份失败: " << saved.result.message << "\n"
                  << "nothing was written to the radio\n";
    return kExitUsage;
  }
  if (!session.options().quiet) session.out() << "备份: " << saved.path << '\n';
  return kExitOk;
}

int SaveBackup(CliSession& session, const std::string& kind, const std::string& fileSection,
               const std::vector<IniProfile::KeyValue>& fileKeys, const RadioImage& image,
               std::optional<std::uint32_t> machineCode, const std::string& version) {
  const ProgramState& state = session.state();
  return ReportBackup(
      session, backup::SaveNew({state.backupDirectory, state.backupKeep},
                               backup::Of(kind, session.link().DevicePath(state.CurrentPort), version, image),
                               machineCode,
                               [&](const std::string& file) { return IniProfile(file).WriteStrings(fileSection, fileKeys); }));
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
