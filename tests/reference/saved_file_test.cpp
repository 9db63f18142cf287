// Saved files: the bytes of the pages' parameter files (saved with the pages'
// own file buttons, after reads, edits and with odd texts) and of backups for
// a table of radio images, compared with the references under
// tests/data/saved_files (see tests/data/README.md to re-record).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "protest/protest_backup.h"
#include "reference/page_holders.h"
#include "reference/reference_radios.h"
#include "support/reference_file.h"
#include "terminal/basic_info_codec.h"
#include "terminal/terminal_backup.h"

namespace trainradio::testing {
namespace {

namespace bi = basic_info;
namespace pt = protest;

// --- page saves ------------------------------------------------------------------

struct PageSave {
  const char* name;  // the reference tests/data/saved_files/<name>.ini
  // A short line of what the reference holds still; PrintTo shows it beside the name when a case
  // fails.
  const char* pins;
  // Fills a page on `rig` and saves it to `path` with the page's file button.
  void (*save)(TimelineRig& rig, const std::string& path);
};

// GoogleTest finds this overload by argument-dependent lookup to print the parameter in failure
// messages.
void PrintTo(const PageSave& c, std::ostream* os) { *os << c.name << " (" << c.pins << ")"; }

// A temporary holder is built and saved in one expression. Nothing is read, so the file holds the
// pages as they start.
void TerminalAtStart(TimelineRig& rig, const std::string& path) { TerminalPages(rig).Save(path); }

void TerminalAfterReads(TimelineRig& rig, const std::string& path) {
  TerminalPages pages(rig);
  pages.ReadEverything();
  pages.Save(path);
}

void TerminalEdited(TimelineRig& rig, const std::string& path) {
  TerminalPages pages(rig);
  pages.ReadEverything();
  BasicInfoPage& basic = pages.basic();
  // After the reads, edits the third channel row's send text, turns voice off, selects parity item
  // 2, types GBK owner texts and a dispatch number, and picks the locomotive radio choice before
  // saving.
  EXPECT_TRUE(basic.Type(kChannelRowIds[2].send, "4575000"));
  EXPECT_TRUE(basic.Click(kIdVoiceOff));
  EXPECT_TRUE(basic.SelectItem(kIdParity, 2));
  UserInfoPage& user = pages.user();
  EXPECT_TRUE(user.Type(kIdOwnerNameEdit, "张三"));
  EXPECT_TRUE(user.Type(kIdOwnerInfoEdit, "司机 李四，Ａ班"));
  EXPECT_TRUE(user.Type(kIdDispatchNumberEdit, "7"));
  EXPECT_TRUE(user.Click(kIdLocomotiveRadio));
  pages.Save(path);
}

// Texts a technician may leave in the edits, and lists and choices with
// nothing selected.
void TerminalOddTexts(TimelineRig& rig, const std::string& path) {
  TerminalPages pages(rig);
  BasicInfoPage& basic = pages.basic();
  // Row 0 gets an empty send and a zero receive; row 1 gets a six-digit send where other flows
  // type seven digits, and an empty receive.
  EXPECT_TRUE(basic.Type(kChannelRowIds[0].send, ""));
  EXPECT_TRUE(basic.Type(kChannelRowIds[0].receive, "0"));
  EXPECT_TRUE(basic.Type(kChannelRowIds[1].send, "450525"));
  EXPECT_TRUE(basic.Type(kChannelRowIds[1].receive, ""));
  // A selection of −1 leaves each code-table list with nothing chosen. Unchecking all five voice
  // and power buttons leaves neither group with a choice.
  for (const auto& table : bi::kCodeTables) basic.SetCurSel(table.controlId, -1);
  for (const int id : {kIdVoiceOn, kIdVoiceOff, kIdPowerLow, kIdPowerHigh, kIdPowerManual}) basic.SetCheck(id, false);
  UserInfoPage& user = pages.user();
  EXPECT_TRUE(user.Type(kIdStaffNumberEdit, "0"));
  EXPECT_TRUE(user.Type(kIdOwnerNameEdit, ""));
  EXPECT_TRUE(user.Type(kIdDispatchNumberEdit, ""));
  pages.Save(path);
}

void ProtestAtStart(TimelineRig& rig, const std::string& path) { ProtestPageHolder(rig).Save(path); }

void ProtestAfterReadAll(TimelineRig& rig, const std::string& path) {
  ProtestPageHolder p(rig);
  p.Press(pt::kIdReadAllButton);
  p.Save(path);
}

void ProtestOddTexts(TimelineRig& rig, const std::string& path) {
  ProtestPageHolder p(rig);
  const char* const texts[] = {"", "0", "450525", "4505250", "0000000", "9999999", "1", ""};
  // Texts are paired with kBandEditIds by index, and the loop runs to kBandEditIds.size(), so
  // `texts` needs at least that many entries.
  for (std::size_t i = 0; i < pt::kBandEditIds.size(); ++i) EXPECT_TRUE(p.page().Type(pt::kBandEditIds[i], texts[i]));
  p.Save(path);
}

const PageSave kPageSaves[] = {
    {"TerminalAtStart", "both pages' keys as the pages start", TerminalAtStart},
    {"TerminalAfterReads", "every part read from the radio", TerminalAfterReads},
    {"TerminalEdited", "reads, then edits with GBK texts and another radio type", TerminalEdited},
    {"TerminalOddTexts", "empty, zero and off-raster texts; nothing selected", TerminalOddTexts},
    {"ProtestAtStart", "empty band, zero sets", ProtestAtStart},
    {"ProtestAfterReadAll", "band and six sets read", ProtestAfterReadAll},
    {"ProtestOddTexts", "band edits empty, zero, short, long", ProtestOddTexts},
};

class PageSaveReference : public ::testing::TestWithParam<PageSave> {};

// Each case saves into the rig's folder and reads the bytes back. ASSERT stops the case when no
// file appeared, before it is compared with saved_files/<name>.ini.
TEST_P(PageSaveReference, MatchesTheRecording) {
  TimelineRig rig;
  const std::string path = rig.folder() + "/saved.ini";
  GetParam().save(rig, path);
  const std::optional<std::string> bytes = ReadReference(path);
  ASSERT_TRUE(bytes) << "the page saved no file";
  ExpectMatchesReference(std::string("saved_files/") + GetParam().name + ".ini", *bytes);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageSaveReference, ::testing::ValuesIn(kPageSaves), CaseName<PageSave>);

// --- backups of images -------------------------------------------------------------

struct BackupCase {
  const char* name;  // the reference tests/data/saved_files/<name>.ini
  const char* pins;
  // A std::function rather than a plain pointer, because the makers below capture the radio and
  // the request list.
  std::function<backup::Saved(ProgramState&)> save;
};

void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name << " (" << c.pins << ")"; }

BackupCase TerminalBackup(const char* name, const char* pins, sim::RadioModel (*radio)(),
                          std::vector<ReadRequest> requests) {
  // Captures the radio maker and a copy of the requests. The model is built anew on each call, so
  // every run starts from the same radio, and read expectations fail inside the running test.
  return {name, pins, [radio, requests](ProgramState& state) {
            sim::RadioModel model = radio();
            return SaveTerminalBackup(state, TerminalImageOf(model, requests));
          }};
}

BackupCase ProtestBackup(const char* name, const char* pins, sim::RadioModel (*radio)(),
                         std::vector<ReadRequest> requests) {
  return {name, pins, [radio, requests](ProgramState& state) {
            sim::RadioModel model = radio();
            return pt::SaveProtestBackup(state, ProtestImageOf(model, requests));
          }};
}

sim::RadioModel DefaultRadio() { return sim::RadioModel{}; }

// Built at run time because the request lists come from function calls. Group 8 and channel 128 go
// with the odd radio, and an empty list gives an image with no answers.
std::vector<BackupCase> BackupCases() {
  return {
      TerminalBackup("TerminalBackupWhole", "every part of group 1 and channel 1", DefaultRadio,
                     AllTerminalParts(1, 1)),
      TerminalBackup("TerminalBackupBasicParts", "what a basic write backs up", DefaultRadio, BasicParts(1)),
      TerminalBackup("TerminalBackupIdentityParts", "what an identity write backs up", DefaultRadio,
                     IdentityParts()),
      TerminalBackup("TerminalBackupOddRadio", "group 8, channel 128, edge values", OddTerminalRadio,
                     AllTerminalParts(8, 128)),
      TerminalBackup("TerminalBackupNoParts", "an image without answers", DefaultRadio, {}),
      ProtestBackup("ProtestBackupWhole", "machine, band, six sets", DefaultRadio, ProtestParts(true)),
      ProtestBackup("ProtestBackupBandOnly", "machine and band, no sets", DefaultRadio, ProtestParts(false)),
      ProtestBackup("ProtestBackupOddRadio", "edge band codes and tuning bytes", OddProtestRadio, ProtestParts(true)),
      ProtestBackup("ProtestBackupNoParts", "an image without answers", DefaultRadio, {}),
  };
}

class BackupFileReference : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupFileReference, MatchesTheRecording) {
  TimelineRig rig;
  // The backup goes to the rig's backupDirectory. A failed save or a missing file stops the case
  // before comparison.
  const backup::Saved saved = GetParam().save(rig.state);
  ASSERT_TRUE(saved.result.ok()) << saved.result.message;
  const std::optional<std::string> bytes = ReadReference(saved.path);
  ASSERT_TRUE(bytes) << "no backup at " << saved.path;
  // The one value that is not the image's: when it was taken.
  static const std::regex kTakenAt("Time=[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  ExpectMatchesReference(std::string("saved_files/") + GetParam().name + ".ini",
                         std::regex_replace(*bytes, kTakenAt, "Time=<time>"));
}

INSTANTIATE_TEST_SUITE_P(Images, BackupFileReference, ::testing::ValuesIn(BackupCases()),
                         CaseName<BackupCase>);

}  // namespace
}  // namespace trainradio::testing
