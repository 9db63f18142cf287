// A parameter file to the radio without the page: backup, the page's full
// write, read-back; three chains one after the other.

#include <memory>
#include <utility>

#include "backup/backup_file.h"
#include "core/frequency.h"
#include "protest/protest_backup.h"
#include "protest/protest_image.h"
#include "protest/protest_operations.h"
#include "protest/protest_parameter_file.h"
#include "session/write_guards.h"

namespace trainradio::protest {

namespace {

// State shared by the three chains through one shared_ptr. Each chain's end handler holds a copy,
// so the job lives until `done` is called; `c` is a reference, so the context must outlive the
// whole operation.
struct WriteJob {
  OperationContext& c;
  BandCodes band;
  ParameterSets sets;
  Done<OpResult> done;
  std::optional<std::string> backupPath;
};
using Job = std::shared_ptr<WriteJob>;

// Starts `chain`; a port gone between two chains ends the job as closed.
void Next(const Job& job, Chain chain) {
  // When Start refuses the chain, the job ends here as kPortClosed, still carrying the backup path
  // if one was saved.
  if (Start(job->c, std::move(chain))) return;
  job->done(OpResult{OpKind::kPortClosed, kPortClosedDuringText, kOperationFailedStatus, {}, job->backupPath, {}});
}

// Ends the job with a chain's end that was not done.
void Failed(const Job& job, const ChainEnd& end) {
  // The backup path is copied in, so the caller learns where the backup went even when the write
  // or the read-back fails.
  OpResult result = ResultOf(end);
  result.backupPath = job->backupPath;
  job->done(std::move(result));
}

backup::Saved SaveBackup(const OperationContext& c, const ProtestImage& image) {
  backup::Backup saved = backup::Of(kProtestBackupKind, c.deviceName, "", image);
  BandTexts band;
  // An image without band codes is saved with zero codes, each turned into text by FrequencyText.
  const BandCodes codes = image.Band().value_or(BandCodes{});
  for (std::size_t i = 0; i < band.size(); ++i) band[i] = FrequencyText(codes[i]);
  const ParameterSets sets = image.Sets();
  // The section uses the parameter file's section name and the keys built by ParameterFileValues.
  return backup::SaveNew(c.backups, std::move(saved), image.MachineCode(),
                         [&] { return backup::FileSection{{}, kParameterSection, ParameterFileValues(band, sets)}; });
}

// The band, then each set of the low power and of the high power at the
// low, mid and high point: the order of the page's "全部改写".
std::deque<ChainStep> WriteSteps(const BandCodes& band, const ParameterSets& sets) {
  // Seven steps: one band write, then six basic writes, one per power and point.
  std::deque<ChainStep> steps;
  steps.push_back({.request = code::kWriteBand,
                   .payload = [p = WriteBandPayload(band)] { return p; },
                   .response = code::kBandWritten,
                   .successText = "更改频段成功!"});
  for (const std::uint8_t power : {kPowerLow, kPowerHigh}) {
    for (const BandPoint point : {BandPoint::kLow, BandPoint::kMid, BandPoint::kHigh}) {
      // SetIndex picks which of the six sets feeds this power and point.
      const ParameterSet& set = sets[static_cast<std::size_t>(SetIndex(point, power))];
      // The payload is encoded once here, and the lambda returns that copy each time it is called.
      steps.push_back({.request = code::kWriteBasic,
                       .payload = [p = WriteBasicPayload(BlockOf(set, power, point))] { return p; },
                       .response = code::kBasicWritten,
                       .successText = "基本参数设置成功!"});
    }
  }
  return steps;
}

void Verify(const Job& job) {
  auto readBack = std::make_shared<ProtestImage>();
  Chain chain;
  chain.steps = ProtestReadSteps(readBack, true, AllSets());
  chain.onEnd = [job, readBack](const ChainEnd& end) {
    if (end.kind != ChainEndKind::kDone) return Failed(job, end);
    OpResult result = ResultOf(end);
    result.backupPath = job->backupPath;
    result.machineCode = readBack->MachineCode() ? std::optional(MachineCodeText(*readBack->MachineCode()))
                                                 : std::nullopt;
    // The expected image is rebuilt from what was asked to be written, so each difference shows a
    // value the radio did not take.
    result.differences = CompareImages(ProtestImage::FromValues(job->band, job->sets), *readBack);
    if (!result.differences.empty()) {
      result.kind = OpKind::kDifferent;
      result.status = kVerifyDifferentStatus;
      result.text = "写入后读回的数据与写入的不一致";
    }
    job->done(std::move(result));
  };
  Next(job, std::move(chain));
}

void Write(const Job& job) {
  Chain chain;
  chain.steps = WriteSteps(job->band, job->sets);
  chain.onEnd = [job](const ChainEnd& end) {
    if (end.kind != ChainEndKind::kDone) return Failed(job, end);
    Verify(job);
  };
  Next(job, std::move(chain));
}

}  // namespace

bool WriteParameters(OperationContext& c, const BandCodes& band, const ParameterSets& sets, Done<OpResult> done) {
  auto job = std::make_shared<WriteJob>(WriteJob{c, band, sets, std::move(done), std::nullopt});
  auto before = std::make_shared<ProtestImage>();
  Chain chain;
  chain.steps = ProtestReadSteps(before, true, AllSets());
  // The backup of the radio's current values is saved before any write, and a failed backup ends
  // the job without writing.
  chain.onEnd = [job, before](const ChainEnd& end) {
    if (end.kind != ChainEndKind::kDone) return Failed(job, end);
    const backup::Saved saved = SaveBackup(job->c, *before);
    if (!saved.result.ok()) {
      job->done(OpResult{OpKind::kBackupFailed, std::string(kBackupFailedText) + saved.result.message,
                         kOperationFailedStatus, {}, {}, {}});
      return;
    }
    job->backupPath = saved.path;
    job->c.session.Note("\r\n备份: " + saved.path, NoteForm::kAsIs);
    Write(job);
  };
  // The return value is Start's for the first read chain; later chains report a refused start
  // through Next instead.
  return Start(c, std::move(chain));
}

}  // namespace trainradio::protest
