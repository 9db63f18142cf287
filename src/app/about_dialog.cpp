#include "app/about_dialog.h"

namespace trainradio {

// Button 1 "确定" ends the box through the default OK handling.
AboutDialog::AboutDialog(ui::Host& host) : ui::Window(host, AboutDialogTemplate()) {}

}  // namespace trainradio
