/*
 * Tests the simulator's state file at two levels. In memory, a state changed in every field must
 * survive SerializeState and ParseState. Text damaged by one substitution must be refused as a
 * whole, leaving the result at defaults. The StateFileOnDisk fixture then runs SaveStateFile,
 * LoadStateFile and StartFromStateFile in a fresh temporary directory. It covers missing, broken,
 * oversized and non-regular files, damaged files moved aside under unique names, and saves that
 * fail without leaving temporary files behind.
 */
#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "sim/radio_model.h"
#include "sim/sim_test_util.h"

namespace trainradio::sim {
namespace {

namespace fs = std::filesystem;

// Builds the reference state used by most tests. A model is first changed through requests of
// several codes, then fields are set directly to distinct non-default values.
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
  // Every member its own value, so that a value kept under another's name shows.
  s.basic.common[11] = 0x5A;
  s.basic.channels[127] = {0x123456, 0x234567, 0x80};
  s.basic.manualPower = 0x42;
  s.user.identityCode = 0xABCDEF;
  s.user.ownerInfo[62] = 0x31;
  s.user.dispatch[127] = {7, 9, 3};
  s.user.keys.longPressMs = 1111;
  s.user.keys.combinationMs = 2222;
  s.user.keys.testIntervalMs = 3333;
  s.user.keys.keys[20] = 0xC0;
  s.production.band = {1, 2, 3, 4, 5, 6, 7, 0xFFFFFF};
  s.production.bandSelector = 0x11;
  s.production.operatingTransmit = 0x10203;
  s.production.operatingReceive = 0x40506;
  // The final tuning set is written at kTuningSetCount - 1, so a writer or parser that drops the
  // last set fails the round trip.
  s.production.tuning[kTuningSetCount - 1] = {8, 7, 6, 5, 4, 3, 2, 1};
  s.production.monitoring = {1, 2, 3, 4, 5};
  s.production.transmitting = true;
  s.production.transmitMode = 0xAA;
  s.production.machineType = 0x22;
  s.production.machineCode = 0x98765;
  s.production.fieldStrengthLevel = 0x44;
  s.production.squelchSelector = 0x55;
  s.production.squelchThreshold = 0x1234;
  // The second set holds 0xFFFF and 0xFF, the largest values allowed in those places. The file's
  // numbers are hexadecimal, so the damage cases below use 10000 and 100, one past each limit.
  s.production.readingScript = {{1850, 742, 236, 480, 0}, {0xFFFF, 1, 0xFF, 2, 0xFFFF}};
  return s;
}

// Comparing against the defaults guards against a round trip that passes only because both sides
// fell back to defaults.
TEST(StateFile, TextRoundTripsEveryField) {
  const RadioState state = Changed();
  const auto parsed = ParseState(SerializeState(state));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.state, state);
  EXPECT_NE(parsed.state, DefaultRadioState());
}

// One damage: the first occurrence of from in the serialized text is replaced by to, and the parse
// error must contain errorContains.
struct BrokenCase {
  const char* name;
  std::string from;   // a line of the good text ...
  std::string to;     // ... replaced by this
  const char* errorContains;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class StateFileBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(StateFileBroken, IsRefusedAsAWhole) {
  const BrokenCase& c = GetParam();
  std::string text = SerializeState(Changed());
  const auto at = text.find(c.from);
  // Stops the case if the serializer no longer writes the line to be damaged, instead of testing
  // an unchanged text.
  ASSERT_NE(at, std::string::npos) << c.from;
  text.replace(at, c.from.size(), c.to);
  const auto parsed = ParseState(text);
  EXPECT_FALSE(parsed.ok);
  EXPECT_NE(parsed.error.find(c.errorContains), std::string::npos) << parsed.error;
  // A refused parse must leave parsed.state at the defaults, not a partly filled state.
  EXPECT_EQ(parsed.state, DefaultRadioState());
}

// Most replacements only prepend to the original line. "manual_power=" becomes "manual_power=XZ "
// followed by the old value. "key_times=1 " gives the line one value more than the three it needs.
// The readings cases put a sixth value, or a bad first answer, in front of the ten existing
// values. "#identity_code=" turns that line into a comment, which removes the key.
INSTANTIATE_TEST_SUITE_P(
    Damage, StateFileBroken,
    ::testing::Values(
        BrokenCase{"NotHex", "manual_power=", "manual_power=XZ ", "not a hexadecimal"},
        BrokenCase{"TooFewValues", "key_times=", "key_times=1 ", "needs 3"},
        BrokenCase{"ValueTooLarge", "manual_power=", "manual_power=100 ", "too large"},
        BrokenCase{"UnknownKey", "manual_power=", "colour=1\nmanual_power=", "unknown key"},
        BrokenCase{"Duplicate", "manual_power=", "manual_power=1\nmanual_power=", "twice"},
        BrokenCase{"NoEquals", "manual_power=", "manual_power\nmanual_power=", "key=values"},
        BrokenCase{"MissingKey", "identity_code=", "#identity_code=", "missing"},
        BrokenCase{"ReadingsNotInFives", "readings=", "readings=1 2 3 4 5 6 ", "five values per answer"},
        BrokenCase{"ReadingsDataQualityAboveAByte", "readings=", "readings=1 2 100 4 5 ", "data quality of answer 1"},
        BrokenCase{"ReadingsValueTooLarge", "readings=", "readings=10000 2 3 4 5 ", "too large"}),
    [](const auto& p) { return std::string(p.param.name); });

// Unlike identity_code in the MissingKey case, a text without the readings line is accepted, with
// readingScript left empty.
TEST(StateFile, AFileFromBeforeTheReadingScriptLoadsWithoutOne) {
  RadioState state = Changed();
  std::string text = SerializeState(state);
  const auto at = text.find("readings=");
  ASSERT_NE(at, std::string::npos);
  // Erases from the key to just past its line's newline, so the whole line goes.
  text.erase(at, text.find('\n', at) + 1 - at);
  const auto parsed = ParseState(text);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  state.production.readingScript.clear();
  EXPECT_EQ(parsed.state, state);
}

TEST(StateFile, CutShortTextIsRefused) {
  const std::string text = SerializeState(Changed());
  // Cutting the text in half drops every key after the cut, and the parse must fail rather than
  // fill those keys with defaults.
  const auto parsed = ParseState(text.substr(0, text.size() / 2));
  EXPECT_FALSE(parsed.ok);
}

TEST(StateFile, CommentsBlankLinesAndCrLfAreAccepted) {
  std::string text = "\n# kept by hand\n";
  // Every \n becomes \r\n, and a blank line and a # comment come before the data.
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
    // mkdtemp replaces the trailing XXXXXX with a unique suffix in place, which is why the pattern
    // is a writable char array.
    char pattern[] = "/tmp/trainradio-sim-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "radio.state").string();
  }
  void TearDown() override {
    std::error_code ignored;
    // Owner permissions are restored before removal so that remove_all can enter and delete
    // everything. Errors are ignored so teardown never throws.
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  // Counts entries in the test directory; tests use it to show that saves and refusals leave no
  // extra files.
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
  // The message must name both the file's path and the line of the damage.
  EXPECT_NE(loaded.message.find("line 1"), std::string::npos) << loaded.message;
  EXPECT_EQ(loaded.state, DefaultRadioState());
}

// A directory, a FIFO and a device must each be refused with the path and a reason. Nothing may be
// renamed or created: the two entries made here are all that may remain.
TEST_F(StateFileOnDisk, StartRefusesWhatIsNoFileAndTouchesNothing) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir_ / "folder").string();
  fs::create_directory(folder);
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"directory", folder, "a directory"},
      {"FIFO without writer", fifo, "not a regular file"},
      {"device", "/dev/null", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StateStart start = StartFromStateFile(c.path, 0);
    EXPECT_EQ(start.kind, StateStart::Kind::kRefused);
    EXPECT_NE(start.message.find(c.path + ": " + c.reason), std::string::npos) << start.message;
  }
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(FilesInDir(), 2u) << "nothing renamed or added";
}

TEST_F(StateFileOnDisk, DamagedFilesAreKeptSideBySideAndNamed) {
  const std::time_t now = 1781510400;  // one second for every start: names must still differ
  std::vector<std::string> kept;
  for (const std::string damage : {"manual_power=ZZ\n", "not a state\n", "second copy\n"}) {
    SCOPED_TRACE(damage);
    std::ofstream(path_) << damage;
    const StateStart start = StartFromStateFile(path_, now);
    ASSERT_EQ(start.kind, StateStart::Kind::kRecovered) << start.message;
    EXPECT_EQ(start.state, DefaultRadioState());
    EXPECT_FALSE(fs::exists(path_));
    const auto at = start.message.find("kept as ");
    ASSERT_NE(at, std::string::npos) << start.message;
    // The copy's name lies between "kept as " (8 characters) and the next comma in the message. It
    // must begin with the state path followed by ".broken-".
    const std::string aside = start.message.substr(at + 8, start.message.find(',', at) - at - 8);
    EXPECT_EQ(aside.rfind(path_ + ".broken-", 0), 0u) << aside;
    std::ifstream in(aside);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), damage);
    kept.push_back(aside);
  }
  // All three copies are distinct and the state file itself is gone, so the directory holds
  // exactly the three copies.
  EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()).size(), 3u);
  EXPECT_EQ(FilesInDir(), 3u);
}

TEST_F(StateFileOnDisk, OversizedFileCountsAsDamaged) {
  std::ofstream(path_) << SerializeState(Changed());
  // Valid content is padded with zero bytes to one byte past kMaxStateFileSize. Size alone makes
  // the file count as damaged, so the start recovers and mentions the limit.
  fs::resize_file(path_, kMaxStateFileSize + 1);
  const StateStart start = StartFromStateFile(path_, 0);
  EXPECT_EQ(start.kind, StateStart::Kind::kRecovered);
  EXPECT_NE(start.message.find("larger than"), std::string::npos) << start.message;
}

TEST_F(StateFileOnDisk, StartLoadsAGoodFileAndNotesAMissingOne) {
  // With no file the start is kFresh and names the path; after a save, the same call loads the
  // saved state.
  StateStart start = StartFromStateFile(path_, 0);
  EXPECT_EQ(start.kind, StateStart::Kind::kFresh);
  EXPECT_NE(start.message.find(path_), std::string::npos);
  ASSERT_EQ(SaveStateFile(path_, Changed()), "");
  start = StartFromStateFile(path_, 0);
  EXPECT_EQ(start.kind, StateStart::Kind::kLoaded);
  EXPECT_EQ(start.state, Changed());
}

TEST_F(StateFileOnDisk, DamagedFileThatCannotBeKeptStopsTheStart) {
  std::ofstream(path_) << "not a state\n";
  // Every copy name taken, as a folder that no rename may replace.
  std::tm local{};
  const std::time_t now = 0;
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path_ + ".broken-" + stamp;
  for (int n = 1; n <= 100; ++n) fs::create_directory(n == 1 ? base : base + "-" + std::to_string(n));
  const StateStart start = StartFromStateFile(path_, now);
  EXPECT_EQ(start.kind, StateStart::Kind::kRefused);
  EXPECT_NE(start.message.find("cannot keep"), std::string::npos) << start.message;
  EXPECT_TRUE(fs::is_regular_file(path_));
}

TEST_F(StateFileOnDisk, FailedReplaceLeavesNoTemporaryFile) {
  // The final rename fails: a folder with contents holds the name.
  fs::create_directory(path_);
  std::ofstream(fs::path(path_) / "keep") << "x";
  // The failed save must name the path, leave no temporary file beside the folder, and leave the
  // folder's contents untouched.
  const std::string error = SaveStateFile(path_, Changed());
  EXPECT_NE(error.find(path_), std::string::npos) << error;
  EXPECT_EQ(FilesInDir(), 1u);
  EXPECT_TRUE(fs::exists(fs::path(path_) / "keep"));
}

TEST_F(StateFileOnDisk, SaveIntoMissingFolderFailsWithAMessage) {
  // The parent folder does not exist, so the write itself fails and the error says it cannot
  // write.
  const std::string error = SaveStateFile((dir_ / "no" / "such.state").string(), Changed());
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace trainradio::sim
