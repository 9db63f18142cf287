#pragma once
// The fields that a check refused before anything was sent, reported together
// in one notice, with the focus on the first of them.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/window.h"

namespace trainradio::ui {

inline constexpr const char* kFieldProblemsHeading = "以下数据不正确，没有向电台发送任何数据：";
inline constexpr const char* kFieldProblemsCaption = "提示";

class FieldProblems {
 public:
  struct Problem {
    int controlId = 0;  // 0: no control to focus (a value from a file)
    std::string label;
    std::string text;
  };

  void Add(int controlId, std::string label, std::string text);
  // Adds the control's text when it is not a whole number from low to high.
  void CheckRange(const Window& window, int controlId, const std::string& label, std::uint64_t low,
                  std::uint64_t high);
  // Adds the control's text when it is not a frequency that can be sent.
  void CheckFrequency(const Window& window, int controlId, const std::string& label);

  bool empty() const { return problems_.empty(); }
  const std::vector<Problem>& problems() const { return problems_; }
  // The heading, then "label：text" a line.
  std::string Text() const;
  // Nothing to report: true. Otherwise one information box owned by `window`
  // lists every problem, the first field gets the focus, and false.
  bool Report(Window& window) const;

 private:
  std::vector<Problem> problems_;
};

}  // namespace trainradio::ui
