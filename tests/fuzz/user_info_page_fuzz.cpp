// The user-information page inside its container, fed clicks, typing, time,
// port changes and checked frames (see page_driver.h for what is checked).

#include "fuzz/page_driver.h"
#include "terminal/terminal_settings_dialog.h"

using namespace trainradio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::PageDriver driver;
  TerminalSettingsDialog dialog(driver.state);
  dialog.Create(nullptr);
  dialog.Show(true);
  driver.Run(in, {&dialog, &dialog.userPage()}, dialog.handle());
  return 0;
}
