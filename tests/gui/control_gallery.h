#pragma once
// A dialog with every kind of control and Chinese texts, at the main window's
// size: the Qt view's own sample for the smoke test and the host tests.

#include "ui/window.h"

namespace trainradio::gui::testing {

inline constexpr int kGalleryModel = 2483;
inline constexpr int kGalleryPortSettings = 1405;
inline constexpr int kGalleryOpenPort = 1406;
inline constexpr int kGalleryClosePort = 1407;
inline constexpr int kGalleryExit = 1005;
inline constexpr int kGalleryPort = 3001;
inline constexpr int kGalleryBaud = 3002;
inline constexpr int kGalleryRadio9600 = 3003;
inline constexpr int kGalleryRadio19200 = 3004;
inline constexpr int kGalleryAutoReply = 3005;
inline constexpr int kGalleryFrequency = 3006;
inline constexpr int kGalleryFrequencySpin = 3007;
inline constexpr int kGalleryOwner = 3010;
inline constexpr int kGalleryTrain = 3011;
inline constexpr int kGalleryPassword = 3012;
inline constexpr int kGalleryField = 3013;
inline constexpr int kGalleryQuality = 3014;
inline constexpr int kGalleryThreshold = 3015;
inline constexpr int kGalleryTab = 1006;
inline constexpr int kGalleryRead = 3020;
inline constexpr int kGalleryWrite = 3021;
inline constexpr int kGalleryLog = 3022;
inline constexpr int kGalleryStatusBar = 59393;
inline constexpr int kGalleryMenuExit = 32774;
inline constexpr int kGalleryPageList = 3101;
inline constexpr int kGalleryPageNote = 3102;

class ControlGallery : public ui::Window {
 public:
  explicit ControlGallery(ui::Host& host);

 protected:
  void OnInitDialog() override;
};

// A page shown on the gallery's tab control.
class GalleryPage : public ui::Window {
 public:
  explicit GalleryPage(ui::Host& host);
};

}  // namespace trainradio::gui::testing
