#pragma once
// The test report of one radio: its latest test plan run with every
// measurement, its limits and verdict, and the overall verdict, as one HTML
// page that needs nothing else (no script, no font or style fetched from
// elsewhere: inline CSS only), reads well when printed, and is UTF-8.
// The same page is what the records window prints to PDF.

#include <optional>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "records/record_types.h"

namespace trainradio::records {

struct RadioReport {
  std::string machineCode;
  std::string typeText;        // from the journal; "" when the journal does not hold the code
  PlanRunEntry run;            // the latest plan run of the radio
  std::vector<PlanRunEntry> earlier;  // its other runs, newest first
  std::string generatedAt;     // local time text, as shown in the footer
};

// The report of `machineCode` (7 digits) from `store`: kBadInput for another
// code; `found` false (status ok) when the radio has no plan run.
StoreStatus LoadRadioReport(RecordStore& store, const std::string& machineCode, RadioReport& report, bool& found);

std::string RadioReportHtml(const RadioReport& report);

// "0810001-测试报告": the name proposed for a saved report (without extension).
std::string RadioReportName(const std::string& machineCode);

// Text made safe inside HTML: & < > " ' as entities.
std::string HtmlEscape(const std::string& text);

}  // namespace trainradio::records
