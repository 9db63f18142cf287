/*
 * Turns the result of the pre-write backup and of a verify or diff into output, report entries and
 * an exit code. Both helpers write to the session's report as well as to the streams.
 */
#include "cli/backup_steps.h"

namespace trainradio::cli {

int ReportBackup(CliContext& session, const backup::Saved& saved) {
  if (!saved.result.ok()) {
    session.err() << "备份失败: " << saved.result.message << "\n"
                  << "nothing was written to the radio\n";
    // A failed backup ends the command as a usage failure, and the message states that the radio
    // was left untouched.
    return kExitUsage;
  }
  session.report().backupPath = saved.path;
  if (!session.options().quiet) session.out() << "备份: " << saved.path << '\n';
  return kExitOk;
}

int ReportDifferences(CliContext& session, const std::vector<ValueDifference>& differences,
                      const std::string& expectedWord, const std::string& actualWord, const std::string& equalText) {
  // Differences go into the report even when there are none to print, so the report matches
  // stderr.
  session.report().differences.insert(session.report().differences.end(), differences.begin(), differences.end());
  for (const ValueDifference& d : differences) session.err() << DifferenceLine(d, expectedWord, actualWord) << '\n';
  if (differences.empty()) {
    if (!session.options().quiet) session.out() << equalText << '\n';
    return kExitOk;
  }
  return kExitRadio;
}

}  // namespace trainradio::cli
