#pragma once
// Which fields of a window the user changed since their values were last
// loaded, saved, read from or written to somewhere else. The fields are
// compared with what they held then, so a value typed back to what it was
// counts as unchanged, and the program filling them in does not mislead it.

#include <map>
#include <string>
#include <vector>

#include "ui/window.h"

namespace trainradio::ui {

struct FieldValue {
  std::string text;
  int check = 0;
  int curSel = -1;
  bool operator==(const FieldValue&) const = default;
};
using FieldValues = std::map<int, FieldValue>;

class FieldBaseline {
 public:
  // Watches the controls `ids` of `window`; ids the window does not have are
  // ignored. Everything counts as unchanged until its first MarkClean.
  FieldBaseline(const Window& window, std::vector<int> ids);

  // The watched fields (or just `ids` of them) now hold what is kept elsewhere.
  void MarkClean();
  void MarkClean(const std::vector<int>& ids);
  // What the watched fields (or `ids` of them) hold now: the values a write
  // sends, to be marked clean once it has succeeded.
  FieldValues Take() const;
  FieldValues Take(const std::vector<int>& ids) const;
  void MarkClean(const FieldValues& values);

  // Watched ids whose text, check or selection differs from what they held
  // at their last MarkClean, in the order given at construction; only among
  // `ids` when given.
  std::vector<int> ChangedFields() const;
  std::vector<int> ChangedFields(const std::vector<int>& ids) const;
  bool Changed() const { return !ChangedFields().empty(); }

  const std::vector<int>& ids() const { return ids_; }

 private:
  bool Watched(int id) const;
  FieldValue Current(int id) const;

  const Window& window_;
  std::vector<int> ids_;
  FieldValues clean_;
};

// The ids of a template's fields a user fills in: edits that are not read-only,
// check and radio buttons, combo and list boxes.
std::vector<int> InputFieldIds(const DialogTemplate& tpl);

}  // namespace trainradio::ui
