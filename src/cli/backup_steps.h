#pragma once
// What the writing commands share around a write: the backup taken before it
// and the lines that report a verify or a diff.

#include <string>
#include <vector>

#include "backup/backup_file.h"
#include "backup/radio_image.h"
#include "cli/cli_context.h"

namespace trainradio::cli {

// Says where a backup went (unless --quiet), or why it was not saved and
// that nothing was written. kExitOk once it is on disk, else kExitUsage.
int ReportBackup(CliContext& session, const backup::Saved& saved);

// Prints each difference on stderr; kExitOk when there is none, else kExitRadio.
int ReportDifferences(CliContext& session, const std::vector<ValueDifference>& differences,
                      const std::string& expectedWord, const std::string& actualWord, const std::string& equalText);

}  // namespace trainradio::cli
