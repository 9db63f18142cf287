#include <unistd.h>

#include <array>
#include <charconv>

#include "cli/backup_steps.h"
#include "cli/commands.h"
#include "cli/image_steps.h"
#include "cli/verbs.h"
#include "core/bounded_file.h"
#include "core/frequency.h"
#include "protest/protest_backup.h"
#include "protest/protest_image.h"
#include "protest/protest_page.h"
#include "protest/protest_parameter_file.h"

namespace trainradio::cli {

namespace {

using protest::ProTestPage;

int ExitFor(CliSession::Outcome outcome) {
  return outcome == CliSession::Outcome::kDone ? kExitOk : kExitRadio;
}

bool ParseInt(const std::string& text, int& value) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

int ReadAll(CliSession& session, ProTestPage& page) {
  if (!session.CheckOutFile("protest read-all")) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  page.Click(protest::kIdReadAllButton);
  const int status = ExitFor(session.WaitForSuccess("全部数据读取成功!"));
  if (status != kExitOk) return status;
  const std::size_t boxes = session.host().messageBoxes().size();
  session.host().SetFile(session.options().outFile);
  page.Click(protest::kIdSaveFileButton);
  session.host().Pump();
  // A save reports only its failure.
  return session.host().messageBoxes().size() > boxes ? kExitUsage : kExitOk;
}

// The whole file is checked before anything is sent: a missing key would go
// out as zero, and a radio's calibration is not something to guess.
bool CheckParameterFile(CliSession& session, const std::string& path) {
  protest::ParameterFileContent content;
  const protest::ParameterFileResult read = protest::ReadParameterFile(path, content);
  if (!read.ok()) {
    session.err() << read.message << '\n';
    return false;
  }
  if (content.complete()) return true;
  session.err() << "参数文件 " << path << " 不完整，未向电台发送任何数据：\n";
  for (const auto& key : content.missingKeys) session.err() << key << "：缺少此键\n";
  for (const auto& problem : content.badValues) session.err() << protest::ProblemLine(problem) << '\n';
  return false;
}

// Reads the band and every set and keeps them as a backup.
int TakeBackup(CliSession& session, ProTestPage& page, protest::ProtestImageExchange& images) {
  const int status = RunImageChain(session, page, images, [&] { return images.StartRead(); }, kBackupReadFailedText);
  if (status != kExitOk) return status;
  return ReportBackup(session, protest::SaveProtestBackup(session.state(), images.image()));
}

int Verify(CliSession& session, ProTestPage& page, protest::ProtestImageExchange& images,
           const protest::ProtestImage& expected) {
  return VerifyWrite(session, page, images, [&] { return images.StartRead(); }, expected);
}

// What a full write of the file sends.
std::optional<protest::ProtestImage> FileImage(CliSession& session, const std::string& path) {
  if (!CheckParameterFile(session, path)) return std::nullopt;
  protest::ParameterFileContent content;
  protest::ReadParameterFile(path, content);
  protest::BandCodes band{};
  for (std::size_t i = 0; i < band.size(); ++i) band[i] = FrequencyCode(content.band[i]);
  return protest::ProtestImage::FromValues(band, content.sets);
}

int Diff(CliSession& session, ProTestPage& page) {
  const std::string* path = session.InFile("protest diff");
  if (path == nullptr) return kExitUsage;
  const std::optional<protest::ProtestImage> expected = FileImage(session, *path);
  if (!expected) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  protest::ProtestImageExchange images(session.state());
  images.Create(nullptr);
  if (RunImageChain(session, page, images, [&] { return images.StartRead(); }) != kExitOk) return kExitRadio;
  return ReportDifferences(session, CompareImages(*expected, images.image()), "文件", "电台", "电台与文件一致");
}

int Restore(CliSession& session, ProTestPage& page) {
  const auto image = BackupImage<protest::ProtestImage>(session, "protest restore", protest::ProtestBackupKind());
  if (!image) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  if (!ConfirmWrite(page)) return kExitRadio;
  protest::ProtestImageExchange images(session.state());
  images.Create(nullptr);
  int status = TakeBackup(session, page, images);
  if (status != kExitOk) return status;
  status = RunImageChain(session, page, images, [&] { return images.StartWrite(*image); });
  if (status != kExitOk) return status;
  ReportRestored(session, *image);
  return Verify(session, page, images, *image);
}

int WriteAll(CliSession& session, ProTestPage& page) {
  const std::string* path = session.InFile("protest write-all");
  if (path == nullptr || !CheckParameterFile(session, *path)) return kExitUsage;
  const std::size_t boxes = session.host().messageBoxes().size();
  session.host().SetFile(*path);
  page.Click(protest::kIdOpenFileButton);
  session.host().Pump();
  if (session.host().messageBoxes().size() > boxes) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  protest::ProtestImageExchange images(session.state());
  images.Create(nullptr);
  int status = TakeBackup(session, page, images);
  if (status != kExitOk) return status;
  protest::ProtestImage written;
  session.TapSent([&written](ByteView frame) { written.Take(frame); });
  page.Click(protest::kIdWriteAllButton);
  status = ExitFor(session.WaitForSuccess("全部数据改写成功!"));
  session.TapSent({});
  if (status != kExitOk) return status;
  return Verify(session, page, images, written);
}

int Init(CliSession& session, ProTestPage& page) {
  const auto& rest = session.options().rest;
  int type = -1;
  if (rest.size() != 3 || !ParseInt(rest[2], type) || type < 0 || type >= page.ItemCount(protest::kIdMachineTypeList)) {
    session.err() << "protest init needs YEAR BATCH TYPE (type: 0.." << page.ItemCount(protest::kIdMachineTypeList) - 1
                  << ")\n";
    return kExitUsage;
  }
  if (!session.OpenPort()) return kExitUsage;
  page.Type(protest::kIdYearEdit, rest[0]);
  page.Type(protest::kIdBatchEdit, rest[1]);
  page.SelectItem(protest::kIdMachineTypeList, type);
  const std::size_t boxes = session.host().messageBoxes().size();
  page.Click(protest::kIdInitMachineButton);
  // Refused before anything went out (a bad year or batch, a code the
  // records already hold, a busy records database): said, nothing to wait for.
  if (!page.busy() && session.host().messageBoxes().size() > boxes) return kExitUsage;
  const int status = ExitFor(session.WaitForSuccess("初始化机型成功!"));
  if (status == kExitOk && !session.options().quiet) {
    session.out() << "机器编码: " << page.GetText(protest::kIdMachineCodeEdit) << '\n';
  }
  return status;
}

}  // namespace

int RunProtest(CliSession& session) {
  static constexpr std::array<Verb<ProTestPage>, 5> kVerbs{
      {{"read-all", ReadAll}, {"write-all", WriteAll}, {"diff", Diff}, {"restore", Restore, 1}, {"init", Init, 3}}};
  const auto* verb = FindVerb(session, kVerbs, "protest needs read-all, write-all, diff, restore or init (try --help)");
  if (verb == nullptr || !session.CheckPassword(PasswordKind::kProductionTest)) return kExitUsage;
  return RunOnPage(session, *verb);
}

}  // namespace trainradio::cli
