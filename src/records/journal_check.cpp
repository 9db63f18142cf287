/*
 * Scans the journal once, counting each machine code, collecting the sequences used per year and
 * batch, and setting aside entries whose outcome is pending, no answer or refused. Duplicates and
 * gaps are then derived from those maps. CheckLines turns the report into Chinese lines, one per
 * finding, in the order duplicates, gaps, unconfirmed, unsent.
 */
#include "records/journal_check.h"

#include <map>
#include <set>
#include <utility>

#include "records/machine_code.h"
#include "records/record_time.h"

namespace trainradio::records {

CheckReport CheckJournal(const std::vector<JournalEntry>& journal) {
  CheckReport report;
  std::map<std::string, int> counts;
  std::map<std::pair<std::string, std::string>, std::set<int>> sequences;
  for (const JournalEntry& e : journal) {
    ++counts[e.machineCode];
    sequences[{e.year, e.batch}].insert(e.sequence);
    if (e.outcome == Outcome::kPending || e.outcome == Outcome::kNoAnswer) report.unconfirmed.push_back(e);
    if (e.outcome == Outcome::kRefused) report.unsent.push_back(e);
  }
  for (const auto& [code, count] : counts) {
    if (count > 1) report.duplicates.push_back({code, count});
  }
  for (const auto& [key, used] : sequences) {
    // The sets are ordered and only holes between used sequences count, so {1, 2, 5} gives the gap
    // 3..4; sequences below the lowest used one are never reported.
    int previous = -1;
    for (const int s : used) {
      if (previous >= 0 && s > previous + 1) report.gaps.push_back({key.first, key.second, previous + 1, s - 1});
      previous = s;
    }
  }
  return report;
}

std::vector<std::string> CheckLines(const CheckReport& report) {
  std::vector<std::string> lines;
  for (const DuplicateCode& d : report.duplicates) {
    lines.push_back("重复: 机器码 " + d.machineCode + " 在日志中出现 " + std::to_string(d.count) + " 次");
  }
  for (const SequenceGap& g : report.gaps) {
    const std::string prefix = g.year + g.batch;
    std::string range = prefix + SequenceText(g.first);
    // A single missing number shows once. Year "24", batch "1" and gap 3..4 read 2410003-2410004.
    if (g.last != g.first) range += "-" + prefix + SequenceText(g.last);
    lines.push_back("缺号: " + g.year + " 年第 " + g.batch + " 批 " + range + " 未分配");
  }
  for (const JournalEntry& e : report.unconfirmed) {
    lines.push_back("未确认: 机器码 " + e.machineCode + "（" + OutcomeText(e.outcome) + "，" + LocalText(e.claimedAt) +
                    "，工位 " + e.bench + "）");
  }
  for (const JournalEntry& e : report.unsent) {
    lines.push_back("未发送: 机器码 " + e.machineCode + "（" + LocalText(e.claimedAt) + "，工位 " + e.bench + "）");
  }
  if (lines.empty()) lines.emplace_back("日志无异常");
  return lines;
}

}  // namespace trainradio::records
