// The version of a release is said in three files that people edit by hand;
// they must agree with the build's, or the package, its changelog and the
// software centre name different releases.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/build_info.h"

namespace trainradio {
namespace {

std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(TRAINRADIO_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first match of `pattern`'s group in `text`, or "" when none.
std::string FirstMatch(const std::string& text, const std::string& pattern) {
  std::smatch match;
  return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

TEST(ReleaseTest, NewestChangelogEntryIsThisVersion) {
  EXPECT_EQ(FirstMatch(SourceFile("debian/changelog"), R"(^trainradio \(([^)]*)\))"), kVersion);
}

TEST(ReleaseTest, NewestSoftwareCentreReleaseIsThisVersion) {
  EXPECT_EQ(FirstMatch(SourceFile("packaging/trainradio.metainfo.xml.in"), R"(<release version="([^"]*)\")"),
            kVersion);
}

}  // namespace
}  // namespace trainradio
