#include "cli/backup_steps.h"

#include <cstdio>
#include <unistd.h>

#include <ctime>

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
  const std::string directory = session.settings().BackupDirectory();
  backup::Backup b;
  const std::time_t now = std::time(nullptr);
  b.header.kind = kind;
  b.header.time = backup::LocalTimeText(now);
  if (machineCode) {
    char code[16];
    std::snprintf(code, sizeof code, "%07u", static_cast<unsigned>(*machineCode));
    b.header.machineCode = code;
  }
  b.header.port = session.link().DevicePath(session.state().CurrentPort);
  b.header.version = version;
  for (const auto& [part, frame] : image.parts()) b.frames.push_back(frame);
  ProfileResult result = backup::EnsureDirectory(directory);
  std::string path;
  if (result.ok()) {
    const std::string name = backup::FileName(kind, now, machineCode ? b.header.machineCode : b.header.port);
    path = directory + "/" + name;
    // Two writes within one second keep both backups.
    for (int n = 2; ::access(path.c_str(), F_OK) == 0 && n < 100; ++n) {
      path = directory + "/" + name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".ini";
    }
    result = backup::SaveWith(path, writeFile, b);
  }
  if (!result.ok()) {
    session.err() << "备份失败: " << result.message << "\n"
                  << "nothing was written to the radio\n";
    return std::nullopt;
  }
  backup::Prune(directory, session.settings().BackupKeep());
  if (!session.options().quiet) session.out() << "备份: " << path << '\n';
  return path;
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
