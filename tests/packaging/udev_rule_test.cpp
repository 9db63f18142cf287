// The udev rule that lets the desktop user open USB serial adapters.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace trainradio {
namespace {

constexpr const char* kRuleFileName = "70-trainradio.rules";

std::vector<std::string> RuleLines() {
  std::ifstream in(std::string(TRAINRADIO_SOURCE_DIR) + "/packaging/udev/" + kRuleFileName);
  std::vector<std::string> rules;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') rules.push_back(line);
  }
  return rules;
}

// systemd-logind grants uaccess devices in 73-seat-late.rules; a tag added by
// a later file is never acted on, and the adapters stay closed to the user.
TEST(UdevRuleTest, RunsBeforeTheSeatRulesActOnTheTag) {
  EXPECT_LT(std::string(kRuleFileName), std::string("73-seat-late.rules"));
}

// sysfs spells USB ids in lower-case hexadecimal and udev compares strings: an
// upper-case id or a typo never matches. Access goes to the logged-in user only,
// never to everyone (MODE) or to a group the package does not own; and every
// adapter it grants is kept from ModemManager's probes.
TEST(UdevRuleTest, EveryRuleTagsOneUsbSerialAdapterForTheSeatUser) {
  const std::vector<std::string> rules = RuleLines();
  ASSERT_FALSE(rules.empty());
  const std::regex form(
      R"re(SUBSYSTEM=="tty", ATTRS\{idVendor\}=="[0-9a-f]{4}", ATTRS\{idProduct\}=="[0-9a-f]{4}", TAG\+="uaccess", ENV\{ID_MM_DEVICE_IGNORE\}="1")re");
  for (const std::string& rule : rules) {
    SCOPED_TRACE(rule);
    EXPECT_TRUE(std::regex_match(rule, form));
  }
}

TEST(UdevRuleTest, CoversTheAdaptersThePortDialogNames) {
  struct Adapter {
    const char* chip;
    const char* vendor;
    const char* product;
  };
  const Adapter adapters[] = {
      {"CH340", "1a86", "7523"},  {"CH341", "1a86", "5523"},  {"CP2102", "10c4", "ea60"},
      {"CP2105", "10c4", "ea70"}, {"FT232R", "0403", "6001"}, {"FT232H", "0403", "6014"},
      {"FT231X", "0403", "6015"}, {"PL2303", "067b", "2303"}, {"PL2303GC", "067b", "23a3"},
  };
  const std::vector<std::string> rules = RuleLines();
  for (const Adapter& a : adapters) {
    SCOPED_TRACE(a.chip);
    const std::string match = std::string("ATTRS{idVendor}==\"") + a.vendor + "\", ATTRS{idProduct}==\"" +
                              a.product + "\"";
    bool found = false;
    for (const std::string& rule : rules) found = found || rule.find(match) != std::string::npos;
    EXPECT_TRUE(found) << match;
  }
}

}  // namespace
}  // namespace trainradio
