/*
 * Keeps, for each watched control, the text, check state and selection it held when last marked
 * clean, and compares the live control against that snapshot to list changed fields. MarkClean()
 * takes the snapshot at once. Take followed later by MarkClean(values) lets a caller capture what
 * a write sends and commit it only once the write has succeeded. A field that was never marked
 * clean has no entry in clean_ and so never reports as changed.
 */
#include "ui/field_baseline.h"

#include <algorithm>
#include <utility>

namespace trainradio::ui {

FieldBaseline::FieldBaseline(const Window& window, std::vector<int> ids) : window_(window), ids_(std::move(ids)) {}

bool FieldBaseline::Watched(int id) const {
  // This is checked on every access, so a window that no longer exists, or a missing control,
  // yields no values instead of being read.
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end() && window_.Exists() && window_.HasControl(id);
}

FieldValue FieldBaseline::Current(int id) const {
  const Control& c = window_.control(id);
  return {c.text, c.check, c.curSel};
}

void FieldBaseline::MarkClean() { MarkClean(ids_); }

void FieldBaseline::MarkClean(const std::vector<int>& ids) { MarkClean(Take(ids)); }

FieldValues FieldBaseline::Take() const { return Take(ids_); }

FieldValues FieldBaseline::Take(const std::vector<int>& ids) const {
  FieldValues values;
  for (const int id : ids) {
    if (Watched(id)) values[id] = Current(id);
  }
  return values;
}

// Ids in `values` that are no longer watched are ignored. Watched ids not in `values` keep their
// earlier baseline.
void FieldBaseline::MarkClean(const FieldValues& values) {
  for (const auto& [id, value] : values) {
    if (Watched(id)) clean_[id] = value;
  }
}

std::vector<int> FieldBaseline::ChangedFields() const { return ChangedFields(ids_); }

std::vector<int> FieldBaseline::ChangedFields(const std::vector<int>& ids) const {
  std::vector<int> changed;
  // Walks ids_ rather than `ids`, so the result keeps construction order. For example, with ids_
  // {5,3,9} and ids {9,5}, it checks 5 and then 9.
  for (const int id : ids_) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end() || !Watched(id)) continue;
    const auto clean = clean_.find(id);
    // Without a baseline the field does not count as changed.
    if (clean != clean_.end() && !(Current(id) == clean->second)) changed.push_back(id);
  }
  return changed;
}

// Read-only edits are skipped. Spins, trackbars, tabs, buttons and labels are never inputs here.
std::vector<int> InputFieldIds(const DialogTemplate& tpl) {
  std::vector<int> ids;
  for (const ControlTemplate& c : tpl.controls) {
    if (c.id == kIdStatic) continue;
    switch (c.kind) {
      case ControlKind::kEdit:
        if ((c.style & style::kReadOnly) == 0) ids.push_back(c.id);
        break;
      case ControlKind::kCheckBox:
      case ControlKind::kRadioButton:
      case ControlKind::kDropDownList:
      case ControlKind::kComboBox:
      case ControlKind::kListBox:
        ids.push_back(c.id);
        break;
      default:
        break;
    }
  }
  return ids;
}

}  // namespace trainradio::ui
