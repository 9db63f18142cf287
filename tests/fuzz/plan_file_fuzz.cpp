// Test plan files: a text is either a plan without problems, or refused with
// every problem at a line of the text (0 for the file as a whole), never both.

#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "plans/plan_parser.h"

using namespace trainradio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const plans::ParsedPlan parsed = plans::ParsePlan(text, {23});
  FUZZ_CHECK(parsed.plan.has_value() == parsed.problems.empty(), "a plan with problems, or none without");
  int lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  int previous = 0;
  for (const plans::PlanProblem& p : parsed.problems) {
    FUZZ_CHECK(p.line >= 0 && p.line <= lines, "problem at line %d of %d", p.line, lines);
    FUZZ_CHECK(p.line >= previous, "problems out of line order");
    FUZZ_CHECK(!p.text.empty(), "a problem without a text");
    previous = p.line;
  }
  if (parsed.plan) {
    FUZZ_CHECK(parsed.plan->sha256 == plans::PlanSha256(text), "the plan's hash is not its bytes'");
    for (std::size_t i = 0; i < parsed.plan->steps.size(); ++i) {
      FUZZ_CHECK(parsed.plan->steps[i].number == static_cast<int>(i) + 1, "steps not numbered 1..N");
    }
  }
  return 0;
}
