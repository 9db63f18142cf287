/*
 * Makes windows from a template that sets only the dialog id, caption, size and kind, and leaves
 * every other DialogTemplate field at its default. The constructor builds that template and passes
 * it to ui::Window. The three Make functions take a ProgramState, as the lambdas in
 * ProgramWindowFactories do, but use only its host.
 */
#include "app/placeholder_window.h"

#include <utility>

namespace trainradio {

namespace {

ui::DialogTemplate PlaceholderTemplate(int templateId, std::string caption, int width, int height,
                                       ui::DialogKind kind) {
  ui::DialogTemplate t;
  t.id = templateId;
  t.caption = std::move(caption);
  t.width = width;
  t.height = height;
  t.kind = kind;
  return t;
}

}  // namespace

PlaceholderWindow::PlaceholderWindow(ui::Host& host, int templateId, std::string caption, int width,
                                     int height, ui::DialogKind kind)
    : ui::Window(host, PlaceholderTemplate(templateId, std::move(caption), width, height, kind)) {}

std::unique_ptr<ui::Window> MakePlaceholderMonitor(ProgramState& state) {
  return std::make_unique<PlaceholderWindow>(state.host, 145, "收发数据显示", 164, 417,
                                             ui::DialogKind::kPopup);
}

std::unique_ptr<ui::Window> MakePlaceholderTerminalSettings(ProgramState& state) {
  // Both child pages have no caption and the same 430 x 360 size; only the page id tells them
  // apart.
  return std::make_unique<PlaceholderWindow>(state.host, kTerminalSettingsPageId, "", 430, 360,
                                             ui::DialogKind::kChild);
}

std::unique_ptr<ui::Window> MakePlaceholderProductionTest(ProgramState& state) {
  return std::make_unique<PlaceholderWindow>(state.host, kProductionTestPageId, "", 430, 360,
                                             ui::DialogKind::kChild);
}

}  // namespace trainradio
