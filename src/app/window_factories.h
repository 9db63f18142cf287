#pragma once
// How the main window makes the windows that other parts of the program
// provide; each defaults to an empty placeholder. A factory that is empty or
// returns nothing falls back to its placeholder.

#include <functional>
#include <memory>

#include "app/placeholder_window.h"
#include "app/user_settings.h"
#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

struct WindowFactories {
  using Factory = std::function<std::unique_ptr<ui::Window>(ProgramState&)>;
  Factory monitor = MakePlaceholderMonitor;                    // dialog 145
  Factory terminalSettings = MakePlaceholderTerminalSettings;  // dialog 182
  Factory productionTest = MakePlaceholderProductionTest;      // dialog 150
  // The factory records window (dialog 170), run modally; none: the menu item
  // says that no records are kept.
  Factory records;
  // The station window ("多台工位"), made on first use and kept, modeless; it
  // reads the user settings the program runs on. Application binds them
  // into `station`, which the main window calls. None: the menu item says
  // the program has none.
  std::function<std::unique_ptr<ui::Window>(ProgramState&, const UserSettings&)> stationWithSettings;
  Factory station;
};

}  // namespace trainradio
