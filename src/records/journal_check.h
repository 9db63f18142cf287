#pragma once
// What `records check` looks for in the journal: codes entered more than once
// (only possible in a database whose constraint was lost, e.g. a careless
// restore), sequences skipped within a year and batch, and codes that no radio
// confirmed.

#include <string>
#include <vector>

#include "records/record_types.h"

namespace trainradio::records {

struct SequenceGap {
  std::string year;
  std::string batch;
  int first = 0;  // the missing sequences first..last
  int last = 0;
};

struct DuplicateCode {
  std::string machineCode;
  int count = 0;
};

struct CheckReport {
  std::vector<DuplicateCode> duplicates;
  std::vector<SequenceGap> gaps;
  std::vector<JournalEntry> unconfirmed;  // pending or no answer: a radio may hold the code
  std::vector<JournalEntry> unsent;       // refused: no radio holds the code
  bool Clean() const { return duplicates.empty() && gaps.empty() && unconfirmed.empty() && unsent.empty(); }
};

CheckReport CheckJournal(const std::vector<JournalEntry>& journal);

// The report as lines for a person, in Chinese; "日志无异常" when clean.
std::vector<std::string> CheckLines(const CheckReport& report);

}  // namespace trainradio::records
