#pragma once

#include <QIcon>

namespace trainradio::gui {

// The program's icon (a hand-held radio): the installed theme icon, else one
// drawn at the usual icon sizes.
QIcon ApplicationIcon();

}  // namespace trainradio::gui
