/*
 * Implements the `protest` verbs by driving a ProTestPage as a person would: clicking its buttons,
 * handing it file names through the host and waiting for its success message. Where the page has
 * no button for the job, ProtestImageExchange reads or writes the radio's band and sets directly.
 * Writes keep one order: check the input, open the port, read a backup from the radio, write, then
 * read back and compare. Results go to the record store, when one is configured, under the machine
 * code the radio reported. Usage problems exit kExitUsage and failed radio exchanges exit
 * kExitRadio.
 */
#include <unistd.h>

#include <array>
#include <charconv>

#include "cli/backup_steps.h"
#include "cli/commands.h"
#include "cli/image_steps.h"
#include "cli/plan_command.h"
#include "cli/verbs.h"
#include "core/bounded_file.h"
#include "core/frequency.h"
#include "protest/protest_backup.h"
#include "protest/protest_image.h"
#include "protest/protest_page.h"
#include "protest/protest_parameter_file.h"
#include "protest/test_recorder.h"
#include "records/machine_code.h"

namespace trainradio::cli {

namespace {

using protest::ProTestPage;

// Every outcome other than kDone counts as a radio failure, whatever the reason.
int ExitFor(CliContext::Outcome outcome) {
  return outcome == CliContext::Outcome::kDone ? kExitOk : kExitRadio;
}

bool ParseInt(const std::string& text, int& value) {
  // Both checks are needed: ec alone would accept "12a" by stopping at the letter; the pointer
  // test requires the whole text to be consumed.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// The page records its results under the code the radio gave.
void Identify(ProTestPage& page, const protest::ProtestImage& read) {
  // When the radio gave no code, the page is left unidentified and records nothing under a code.
  if (const std::optional<std::uint32_t> code = read.MachineCode()) page.RadioIdentified(*code);
}

// Records the band and sets of `values` under the code `read` got from the
// radio, as the page records its own reads and writes; says what cannot be.
void RecordImage(CliContext& session, records::TestAction action, const protest::ProtestImage& read,
                 const protest::ProtestImage& values) {
  records::RecordStore* store = session.state().recordStore;
  if (store == nullptr) return;
  // The code comes from `read` but the content from `values`; Restore passes the image read before
  // the write together with the backup that was written.
  const std::optional<std::uint32_t> code = read.MachineCode();
  if (!code) {
    session.err() << "测试结果未记入生产记录：不知道电台的机器码\n";
    return;
  }
  protest::BandTexts band;
  // A missing band is recorded as the texts of default-constructed codes, so the row is still
  // written.
  const protest::BandCodes codes = values.Band().value_or(protest::BandCodes{});
  for (std::size_t i = 0; i < band.size(); ++i) band[i] = FrequencyText(codes[i]);
  const records::StoreStatus status =
      protest::TestRecorder(*store).BandAndSets(action, protest::MachineCodeText(*code), band, values.Sets());
  if (!status.ok()) session.err() << "测试结果未记入生产记录：" << status.message << '\n';
}

int ReadAll(CliContext& session, ProTestPage& page) {
  // The --out check comes before the port is opened, so a missing file name fails without any
  // traffic to the radio.
  if (!session.CheckOutFile("protest read-all")) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  // Which radio this is, so that what it holds is recorded under its code.
  protest::ProtestImageExchange images(session.state());
  images.Create(nullptr);
  if (const int status = RunImageChain(session, page, images, [&] { return images.StartReadMachine(); });
      status != kExitOk) {
    return status;
  }
  Identify(page, images.image());
  page.Click(protest::kIdReadAllButton);
  const int status = ExitFor(session.WaitForSuccess("全部数据读取成功!"));
  if (status != kExitOk) return status;
  const std::string out = session.OutPath();
  if (out.empty()) return kExitUsage;
  // The page reports a failed save only by a message box, so the count before the click is
  // compared with the count after Pump has run the click.
  const std::size_t boxes = session.host().messageBoxes().size();
  session.host().SetFile(out);
  page.Click(protest::kIdSaveFileButton);
  session.host().Pump();
  // A save reports only its failure.
  return session.host().messageBoxes().size() > boxes ? kExitUsage : kExitOk;
}

// The whole file is checked before anything is sent: a missing key would go
// out as zero, and a radio's calibration is not something to guess.
bool CheckParameterFile(CliContext& session, const std::string& path) {
  protest::ParameterFileContent content;
  const protest::ParameterFileResult read = protest::ReadParameterFile(path, content);
  if (!read.ok()) {
    session.err() << read.message << '\n';
    return false;
  }
  // Only a complete file passes; otherwise every missing key and bad value is listed, not just the
  // first.
  if (content.complete()) return true;
  session.err() << "参数文件 " << path << " 不完整，未向电台发送任何数据：\n";
  for (const auto& key : content.missingKeys) session.err() << key << "：缺少此键\n";
  for (const auto& problem : content.badValues) session.err() << protest::ProblemLine(problem) << '\n';
  return false;
}

// Reads the band and every set and keeps them as a backup.
int TakeBackup(CliContext& session, ProTestPage& page, protest::ProtestImageExchange& images) {
  // On failure the chain reports kBackupReadFailedText, and the function returns before any backup
  // is saved.
  const int status = RunImageChain(session, page, images, [&] { return images.StartRead(); }, kBackupReadFailedText);
  if (status != kExitOk) return status;
  return ReportBackup(session, protest::SaveProtestBackup(session.state(), images.image()));
}

int Verify(CliContext& session, ProTestPage& page, protest::ProtestImageExchange& images,
           const protest::ProtestImage& expected) {
  return VerifyWrite(session, page, images, [&] { return images.StartRead(); }, expected);
}

// What a full write of the file sends.
std::optional<protest::ProtestImage> FileImage(CliContext& session, const std::string& path) {
  // The check has already read and reported the file; this second read only fills `content` so the
  // image can be built.
  if (!CheckParameterFile(session, path)) return std::nullopt;
  protest::ParameterFileContent content;
  protest::ReadParameterFile(path, content);
  protest::BandCodes band{};
  // The file holds band frequencies as text, and the image needs the codes the radio uses.
  for (std::size_t i = 0; i < band.size(); ++i) band[i] = FrequencyCode(content.band[i]);
  return protest::ProtestImage::FromValues(band, content.sets);
}

int Diff(CliContext& session, ProTestPage& page) {
  const std::string* path = session.InFile("protest diff");
  if (path == nullptr) return kExitUsage;
  const std::optional<protest::ProtestImage> expected = FileImage(session, *path);
  if (!expected) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  protest::ProtestImageExchange images(session.state());
  images.Create(nullptr);
  // Any failure of the read is reported as kExitRadio, whatever status the chain itself returned.
  if (RunImageChain(session, page, images, [&] { return images.StartRead(); }) != kExitOk) return kExitRadio;
  // The same image is given as both code source and content, because a diff records what it read.
  RecordImage(session, records::TestAction::kReadAll, images.image(), images.image());
  // The file is the expected side and the radio the actual side of each difference.
  return ReportDifferences(session, CompareImages(*expected, images.image()), "文件", "电台", "电台与文件一致");
}

int Restore(CliContext& session, ProTestPage& page) {
  // The backup is loaded and checked before the port is opened or anything is confirmed.
  const auto image = BackupImage<protest::ProtestImage>(session, "protest restore", protest::ProtestBackupKind());
  if (!image) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  // A declined confirmation counts as a radio exit, not a usage error.
  if (!ConfirmWrite(page)) return kExitRadio;
  protest::ProtestImageExchange images(session.state());
  images.Create(nullptr);
  // The radio's present contents are saved before they are overwritten; if the backup fails,
  // nothing is written.
  int status = TakeBackup(session, page, images);
  if (status != kExitOk) return status;
  // The radio's own answer names it, not the backup's.
  const protest::ProtestImage before = images.image();
  // `before` was copied before this chain runs, so RecordImage takes the code from the radio's own
  // read.
  status = RunImageChain(session, page, images, [&] { return images.StartWrite(*image); });
  if (status != kExitOk) return status;
  RecordImage(session, records::TestAction::kWriteAll, before, *image);
  ReportRestored(session, *image);
  // Reads the radio back and compares it with what was written.
  return Verify(session, page, images, *image);
}

int WriteAll(CliContext& session, ProTestPage& page) {
  const std::string* path = session.InFile("protest write-all");
  if (path == nullptr || !CheckParameterFile(session, *path)) return kExitUsage;
  const std::size_t boxes = session.host().messageBoxes().size();
  // The page loads the parameter file through its own Open button; a new message box means it
  // refused the file, and in that case the port is never opened.
  session.host().SetFile(*path);
  page.Click(protest::kIdOpenFileButton);
  session.host().Pump();
  if (session.host().messageBoxes().size() > boxes) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  protest::ProtestImageExchange images(session.state());
  images.Create(nullptr);
  int status = TakeBackup(session, page, images);
  if (status != kExitOk) return status;
  Identify(page, images.image());
  protest::ProtestImage written;
  // Every frame the page sends during write-all is collected into `written`. Verification then
  // compares the radio with what actually went out, not with the file. The tap is removed at once
  // after the wait, before either return.
  session.TapSent([&written](ByteView frame) { written.Take(frame); });
  page.Click(protest::kIdWriteAllButton);
  status = ExitFor(session.WaitForSuccess("全部数据改写成功!"));
  session.TapSent({});
  if (status != kExitOk) return status;
  return Verify(session, page, images, written);
}

constexpr const char* kInitUsage =
    "usage: trainradio-cli protest init YEAR BATCH TYPE [--sequence N]\n"
    "  YEAR: 2 digits, BATCH: 1 digit, TYPE: machine-type index 0..22, N: 1 to 4 digits\n";

// Why the words of `protest init` cannot be used as they stand; "" when they can.
std::string InitProblem(const std::vector<std::string>& rest, const std::optional<std::string>& sequence,
                        int typeCount, int& type) {
  // Checks run in word order and return only the first problem found. For example, "5" as YEAR is
  // refused for its length before BATCH is looked at.
  if (rest.size() != 3) return "protest init needs YEAR BATCH TYPE";
  const auto quoted = [](const std::string& word) { return " \"" + word + "\""; };
  if (rest[0].size() != 2 || !records::AllDigits(rest[0])) return "protest init: YEAR must be 2 digits:" + quoted(rest[0]);
  if (rest[1].size() != 1 || !records::AllDigits(rest[1])) return "protest init: BATCH must be 1 digit:" + quoted(rest[1]);
  // The size limit keeps ParseInt to at most two digits. With 23 entries in the list, "22" passes
  // and "23" fails type >= typeCount.
  if (rest[2].size() > 2 || !records::AllDigits(rest[2]) || !ParseInt(rest[2], type) || type >= typeCount) {
    return "protest init: TYPE must be a machine-type index from 0 to " + std::to_string(typeCount - 1) + ":" +
           quoted(rest[2]);
  }
  // The sequence is optional; it is checked only when --sequence was given.
  if (sequence && (sequence->size() > 4 || !records::AllDigits(*sequence))) {
    return "protest init: --sequence must be 1 to 4 digits:" + quoted(*sequence);
  }
  return {};
}

int Init(CliContext& session, ProTestPage& page) {
  const CliOptions& options = session.options();
  // `type` keeps -1 unless InitProblem parses TYPE; it is used only when no problem was found.
  int type = -1;
  const std::string problem =
      InitProblem(options.rest, options.sequence, page.ItemCount(protest::kIdMachineTypeList), type);
  if (!problem.empty()) {
    session.err() << problem << '\n' << kInitUsage;
    return kExitUsage;
  }
  if (!session.OpenPort()) return kExitUsage;
  const std::size_t boxes = session.host().messageBoxes().size();
  page.InitialiseMachine({type, options.rest[0], options.rest[1], options.sequence});
  // Refused before anything went out (a code the records already hold, a
  // range used up, a busy records database): said, nothing to wait for.
  if (!page.busy() && session.host().messageBoxes().size() > boxes) return kExitUsage;
  const int status = ExitFor(session.WaitForSuccess("初始化机型成功!"));
  if (status == kExitOk) {
    // The new code is taken from the page's code field only after success; it is kept in the
    // report for the station's new_code field.
    session.report().newCode = page.GetText(protest::kIdMachineCodeEdit);
    if (!options.quiet) session.out() << "机器编码: " << *session.report().newCode << '\n';
  }
  return status;
}

}  // namespace

int RunProtest(CliContext& session) {
  // FindVerb picks the entry by the word given and prints the message below for an unknown one.
  static constexpr std::array<Verb<ProTestPage>, 6> kVerbs{{{"read-all", ReadAll},
                                                            {"write-all", WriteAll},
                                                            {"diff", Diff},
                                                            {"restore", Restore, 1},
                                                            {"init", Init, 3},
                                                            {"run", RunPlan, 3}}};
  const auto* verb =
      FindVerb(session, kVerbs, "protest needs read-all, write-all, diff, restore, init or run (try --help)");
  // The password is asked only once a verb has been found; a bad verb and a refused password both
  // exit kExitUsage.
  if (verb == nullptr || !session.CheckPassword(PasswordKind::kProductionTest)) return kExitUsage;
  return RunOnPage(session, *verb);
}

}  // namespace trainradio::cli
