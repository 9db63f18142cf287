/*
 * Fills the three window factories with lambdas that build the monitor, the terminal-settings
 * dialog and the production-test page from the shared ProgramState.
 */
#include "app/program_windows.h"

#include "monitor/monitor_dialog.h"
#include "protest/protest_page.h"
#include "terminal/terminal_settings_dialog.h"

namespace trainradio {

WindowFactories ProgramWindowFactories() {
  WindowFactories factories;
  factories.monitor = [](ProgramState& state) { return std::make_unique<MonitorDialog>(state); };
  factories.terminalSettings = [](ProgramState& state) {
    return std::make_unique<TerminalSettingsDialog>(state);
  };
  factories.productionTest = [](ProgramState& state) { return std::make_unique<protest::ProTestPage>(state); };
  return factories;
}

}  // namespace trainradio
