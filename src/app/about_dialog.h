#pragma once
// The About box: icon, maker, rights notice, product title with version.

#include <string>

#include "app/about_dialog_template.h"
#include "ui/host.h"
#include "ui/window.h"

namespace trainradio {

class AboutDialog : public ui::Window {
 public:
  explicit AboutDialog(ui::Host& host);
};

}  // namespace trainradio
