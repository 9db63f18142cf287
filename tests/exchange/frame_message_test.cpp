#include "exchange/frame_message.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "ui/headless_host.h"
#include "ui/window.h"

namespace trainradio {
namespace {

// The reason reaches the window the target names when the loss is reported,
// and a loss while it names none is dropped rather than sent anywhere.
TEST(PortLossMessageTest, GoesToTheWindowNamedAtTheTimeOfTheLoss) {
  ui::HeadlessHost host;
  ui::Window window(host, ui::DialogTemplate{.id = 0, .kind = ui::DialogKind::kChild});
  std::vector<std::string> reasons;
  window.OnMessage(ui::kWmPortLost, [&](const ui::Message& m) -> std::int64_t {
    if (const auto* reason = std::any_cast<std::string>(&m.payload)) reasons.push_back(*reason);
    return 0;
  });
  window.Create(nullptr);
  ui::WindowHandle target = ui::kNoWindow;
  const auto lost = PostPortLossTo(host, [&target] { return target; });

  lost("拔出");
  host.Pump();
  EXPECT_TRUE(reasons.empty());

  target = window.handle();
  lost("设备已移除");
  host.Pump();
  EXPECT_EQ(reasons, std::vector<std::string>{"设备已移除"});
}

}  // namespace
}  // namespace trainradio
