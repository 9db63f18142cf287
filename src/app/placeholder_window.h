#pragma once
// An empty stand-in for a window that is not built yet: its dialog number,
// caption, kind and size, and nothing else.

#include <memory>
#include <string>

#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kProductionTestPageId = 150;
inline constexpr int kTerminalSettingsPageId = 182;

class PlaceholderWindow : public ui::Window {
 public:
  PlaceholderWindow(ui::Host& host, int templateId, std::string caption, int width, int height,
                    ui::DialogKind kind);
};

// The monitor: a 164 x 417 pop-up.
std::unique_ptr<ui::Window> MakePlaceholderMonitor(ProgramState& state);
// The terminal-settings container and the production-test page: child pages
// that fit between the main window's buttons and its status bar.
std::unique_ptr<ui::Window> MakePlaceholderTerminalSettings(ProgramState& state);
std::unique_ptr<ui::Window> MakePlaceholderProductionTest(ProgramState& state);

}  // namespace trainradio
