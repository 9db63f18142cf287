#pragma once
// What the writing commands share around a write: the backup taken before it
// and the lines that report a verify or a diff.

#include <optional>
#include <string>
#include <vector>

#include "backup/backup_file.h"
#include "cli/cli_session.h"
#include "backup/radio_image.h"

namespace trainradio::cli {

// Saves `frames` with the parameter file's keys as a backup of `kind` in the
// settings' backup folder, then prunes the oldest beyond the settings' count.
// The path, or nullopt after a line saying why nothing will be written.
std::optional<std::string> SaveBackup(CliSession& session, const std::string& kind, const std::string& fileSection,
                                      const std::vector<IniProfile::KeyValue>& fileKeys, const RadioImage& image,
                                      std::optional<std::uint32_t> machineCode, const std::string& version);
// The same with the parameter file written by `writeFile`.
std::optional<std::string> SaveBackupWith(CliSession& session, const std::string& kind,
                                          const std::function<ProfileResult(const std::string&)>& writeFile,
                                          const RadioImage& image, std::optional<std::uint32_t> machineCode,
                                          const std::string& version);

// Prints each difference on stderr; kExitOk when there is none, else kExitRadio.
int ReportDifferences(CliSession& session, const std::vector<ValueDifference>& differences,
                      const std::string& expectedWord, const std::string& actualWord, const std::string& equalText);

}  // namespace trainradio::cli
