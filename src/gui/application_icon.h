#pragma once

#include <QIcon>

namespace trainradio::gui {

// The program's icon (a hand-held radio), drawn at the usual icon sizes.
QIcon ApplicationIcon();

}  // namespace trainradio::gui
