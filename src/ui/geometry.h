#pragma once

namespace trainradio::ui {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Left, top, width, height. In a template: dialog units; on a window: pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool Contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
  bool operator==(const Rect&) const = default;
};

// Pixels per 4 horizontal and 8 vertical dialog units of the dialog font.
struct BaseUnits {
  int x = 6;
  int y = 13;
  int ToPixelsX(int du) const { return du * x / 4; }
  int ToPixelsY(int du) const { return du * y / 8; }
};

}  // namespace trainradio::ui
