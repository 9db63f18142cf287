#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/radio_model.h"
#include "sim/sim_test_util.h"

namespace trainradio::sim {
namespace {

namespace fs = std::filesystem;

RadioState Changed() {
  RadioModel model;
  // A state touched in every part, with a version text that is not ASCII.
  model.Handle(test::HexBytes("96 09 80 70 00 01 FF 0F 02 7F E3"));
  model.Handle(test::Request(0x14, 0x00, 0x08, test::Repeat(test::HexBytes("01 19 94 00 00 00"), 16)));
  model.Handle(test::Request(0x9F, 0x00, 0x01, test::HexBytes("D5 0F 42 3F")));
  model.Handle(test::Request(0x97, 0x00, 0x01, test::HexBytes("55 55")));
  RadioState s = model.State();
  s.basic.version = "\xB0\xE6\xB1\xBE V2";
  s.user.ownerName.fill(0xC4);
  return s;
}

TEST(StateFile, TextRoundTripsEveryField) {
  const RadioState state = Changed();
  const auto parsed = ParseState(SerializeState(state));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.state, state);
  EXPECT_NE(parsed.state, DefaultRadioState());
}

struct BrokenCase {
  const char* name;
  std::string from;   // a line of the good text ...
  std::string to;     // ... replaced by this
  const char* errorContains;
};

class StateFileBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(StateFileBroken, IsRefusedAsAWhole) {
  const BrokenCase& c = GetParam();
  std::string text = SerializeState(Changed());
  const auto at = text.find(c.from);
  ASSERT_NE(at, std::string::npos) << c.from;
  text.replace(at, c.from.size(), c.to);
  const auto parsed = ParseState(text);
  EXPECT_FALSE(parsed.ok);
  EXPECT_NE(parsed.error.find(c.errorContains), std::string::npos) << parsed.error;
  EXPECT_EQ(parsed.state, DefaultRadioState());
}

INSTANTIATE_TEST_SUITE_P(
    Damage, StateFileBroken,
    ::testing::Values(
        BrokenCase{"NotHex", "manual_power=", "manual_power=XZ ", "not a hexadecimal"},
        BrokenCase{"TooFewValues", "key_times=", "key_times=1 ", "needs 3"},
        BrokenCase{"ValueTooLarge", "manual_power=", "manual_power=100 ", "too large"},
        BrokenCase{"UnknownKey", "manual_power=", "colour=1\nmanual_power=", "unknown key"},
        BrokenCase{"Duplicate", "manual_power=", "manual_power=1\nmanual_power=", "twice"},
        BrokenCase{"NoEquals", "manual_power=", "manual_power\nmanual_power=", "key=values"},
        BrokenCase{"MissingKey", "identity_code=", "#identity_code=", "missing"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StateFile, CutShortTextIsRefused) {
  const std::string text = SerializeState(Changed());
  const auto parsed = ParseState(text.substr(0, text.size() / 2));
  EXPECT_FALSE(parsed.ok);
}

TEST(StateFile, CommentsBlankLinesAndCrLfAreAccepted) {
  std::string text = "\n# kept by hand\n";
  for (char c : SerializeState(Changed())) {
    if (c == '\n') text += '\r';
    text += c;
  }
  const auto parsed = ParseState(text);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.state, Changed());
}

class StateFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/trainradio-sim-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "radio.state").string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::size_t FilesInDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(StateFileOnDisk, SaveThenLoad) {
  ASSERT_EQ(SaveStateFile(path_, Changed()), "");
  const auto loaded = LoadStateFile(path_);
  EXPECT_EQ(loaded.outcome, LoadOutcome::kLoaded);
  EXPECT_EQ(loaded.state, Changed());
  EXPECT_EQ(FilesInDir(), 1u) << "no temporary file may stay behind";
}

TEST_F(StateFileOnDisk, MissingFileGivesDefaults) {
  const auto loaded = LoadStateFile(path_);
  EXPECT_EQ(loaded.outcome, LoadOutcome::kAbsent);
  EXPECT_EQ(loaded.state, DefaultRadioState());
}

TEST_F(StateFileOnDisk, BrokenFileGivesDefaultsAndNamesTheFile) {
  std::ofstream(path_) << "manual_power=ZZ\n";
  const auto loaded = LoadStateFile(path_);
  EXPECT_EQ(loaded.outcome, LoadOutcome::kBroken);
  EXPECT_NE(loaded.message.find(path_), std::string::npos);
  EXPECT_NE(loaded.message.find("line 1"), std::string::npos) << loaded.message;
  EXPECT_EQ(loaded.state, DefaultRadioState());
}

TEST_F(StateFileOnDisk, FailedReplaceLeavesNoTemporaryFile) {
  // The final rename fails: a folder with contents holds the name.
  fs::create_directory(path_);
  std::ofstream(fs::path(path_) / "keep") << "x";
  const std::string error = SaveStateFile(path_, Changed());
  EXPECT_NE(error.find(path_), std::string::npos) << error;
  EXPECT_EQ(FilesInDir(), 1u);
  EXPECT_TRUE(fs::exists(fs::path(path_) / "keep"));
}

TEST_F(StateFileOnDisk, SaveIntoMissingFolderFailsWithAMessage) {
  const std::string error = SaveStateFile((dir_ / "no" / "such.state").string(), Changed());
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace trainradio::sim
