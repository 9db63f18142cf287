/*
 * Collects refused fields, each with its control id, label and message, then reports them all in
 * one information box and moves the focus to the first entry that names a control. Check helpers
 * add an entry only when the core value check returns a message.
 */
#include "ui/field_problems.h"

#include "core/value_check.h"

namespace trainradio::ui {

void FieldProblems::Add(int controlId, std::string label, std::string text) {
  problems_.push_back({controlId, std::move(label), std::move(text)});
}

void FieldProblems::CheckRange(const Window& window, int controlId, const std::string& label,
                               std::uint64_t low, std::uint64_t high) {
  // RangeProblem yields a message only when the text fails, so valid text adds nothing.
  if (auto problem = RangeProblem(window.GetText(controlId), low, high)) Add(controlId, label, *problem);
}

void FieldProblems::CheckFrequency(const Window& window, int controlId, const std::string& label) {
  if (auto problem = FrequencyProblem(window.GetText(controlId))) Add(controlId, label, *problem);
}

std::string FieldProblems::Text() const {
  std::string text = kFieldProblemsHeading;
  // Each problem becomes its own line of the form "label：text", joined with a full-width colon.
  for (const Problem& p : problems_) text += "\n" + p.label + "：" + p.text;
  return text;
}

bool FieldProblems::Report(Window& window) const {
  if (problems_.empty()) return true;
  window.MessageBox(Text(), kFieldProblemsCaption, mb::kOk | mb::kIconInformation);
  for (const Problem& p : problems_) {
    // Entries with id 0 come from a file and have no control to focus, so they are skipped; the
    // loop stops at the first real control.
    if (p.controlId != 0) {
      window.FocusControl(p.controlId);
      break;
    }
  }
  // Returning false tells the caller to send nothing.
  return false;
}

}  // namespace trainradio::ui
