#pragma once
// Pages printed to PDF with Qt's own writer: the HTML laid out by a text
// document on A4 pages, the file replaced whole.

#include <string>

#include "ui/host.h"

namespace trainradio::gui {

// "" when `request.path` was written, else a sentence naming the file and why not.
std::string WritePdfFile(const ui::PdfRequest& request);

}  // namespace trainradio::gui
