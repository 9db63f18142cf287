// Operations on radios and test plan runs in the records, on both backends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "records/record_time.h"
#include "store_fixture.h"

namespace trainradio::records::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// A fixed instant rather than the clock, so stored start times can be compared exactly with
// UtcText.
const std::chrono::system_clock::time_point kMorning{std::chrono::seconds(1'780'000'000)};  // 2026-05-28T20:26:40Z

// Builds a failed operation on a long by-path port. The after offset gives several records
// distinct, ordered start times.
OperationRecord Operation(std::optional<std::string> code, std::chrono::seconds after = 0s) {
  OperationRecord o;
  o.slot = "2";
  o.port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";
  o.machineCode = std::move(code);
  o.operation = "terminal write";
  o.result = OperationResult::kFailed;
  o.message = "操作失败！请检查设备连接是否正常？";
  o.startedAt = kMorning + after;
  o.duration = 12'345ms;
  return o;
}

// The four measurements cover both bounds, a low bound only, a high bound only and no bounds.
// Their values include a fraction and a negative number.
PlanRunRecord PlanRun(std::optional<std::string> code, std::chrono::seconds after = 0s) {
  PlanRunRecord r;
  r.machineCode = std::move(code);
  r.planName = "出厂检验";
  r.planVersion = "2.1";
  r.planSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  r.verdict = Verdict::kMarginal;
  r.slot = "1";
  r.port = "COM3";
  r.startedAt = kMorning + after;
  r.duration = 4'200ms;
  r.measurements = {
      {2, "Readings", "FieldStrengthVoltage", 1850, 1500, 2200, "", Verdict::kPass},
      {2, "Readings", "SupplyLevel", 701.5, 700, std::nullopt, "", Verdict::kMarginal},
      {4, "Readings", "StandingWave", 0.125, std::nullopt, 200, "", Verdict::kPass},
      {4, "Readings", "DataQuality", -3, std::nullopt, std::nullopt, "", Verdict::kPass},
  };
  return r;
}

using RecordStoreRunsTest = StoreTest;

TEST_P(RecordStoreRunsTest, AnOperationIsKeptWithBenchOperatorSlotPortAndTimes) {
  auto store = Store("bench-7", "wang");
  // A 12,345 ms duration must come back as the integer 12345.
  ASSERT_TRUE(store->AppendOperation(Operation("0810001")).ok());
  std::vector<OperationEntry> out;
  ASSERT_TRUE(store->Operations({}, out).ok());
  ASSERT_EQ(out.size(), 1u);
  const OperationEntry& e = out[0];
  EXPECT_GT(e.id, 0);
  // Start times are read back as UTC text, in the same form UtcText produces.
  EXPECT_EQ(e.startedAt, UtcText(kMorning));
  EXPECT_EQ(e.durationMs, 12'345);
  EXPECT_EQ(e.bench, "bench-7");
  EXPECT_EQ(e.operatorName, "wang");
  EXPECT_EQ(e.slot, "2");
  EXPECT_EQ(e.port, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
  EXPECT_EQ(e.machineCode, "0810001");
  EXPECT_EQ(e.operation, "terminal write");
  EXPECT_EQ(e.result, OperationResult::kFailed);
  EXPECT_EQ(e.message, "操作失败！请检查设备连接是否正常？");
}

TEST_P(RecordStoreRunsTest, ARadioWhoseCodeWasNotReadIsRecordedAndListedOnlyWithoutACodeFilter) {
  auto store = Store();
  // Records without a code alternate with coded ones, one second apart, so the order is known.
  ASSERT_TRUE(store->AppendOperation(Operation(std::nullopt, 0s)).ok());
  ASSERT_TRUE(store->AppendOperation(Operation("0810001", 1s)).ok());
  ASSERT_TRUE(store->AppendPlanRun(PlanRun(std::nullopt, 2s)).ok());
  ASSERT_TRUE(store->AppendPlanRun(PlanRun("0810001", 3s)).ok());

  std::vector<OperationEntry> operations;
  ASSERT_TRUE(store->Operations({}, operations).ok());
  ASSERT_EQ(operations.size(), 2u);
  // The codeless record comes first, because unfiltered listings run oldest first.
  EXPECT_EQ(operations[0].machineCode, std::nullopt);
  std::vector<PlanRunEntry> runs;
  ASSERT_TRUE(store->PlanRuns({}, runs).ok());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].machineCode, std::nullopt);

  // A prefix of "081" keeps only the coded records; a record with no code never matches a code
  // filter.
  ASSERT_TRUE(store->Operations({"081", "", 0}, operations).ok());
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0].machineCode, "0810001");
  // A full seven-digit code also works as the prefix.
  ASSERT_TRUE(store->PlanRuns({"0810001", "", 0}, runs).ok());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].machineCode, "0810001");
}

TEST_P(RecordStoreRunsTest, APlanRunKeepsItsPlanVerdictAndEveryMeasurementInOrder) {
  auto store = Store("bench-3", "li");
  PlanRunRecord failed = PlanRun("0810002", 5s);
  failed.verdict = Verdict::kFail;
  failed.error = "步骤 3 (Transmitter)：操作失败！请检查设备连接是否正常？";
  failed.measurements = {{1, "Readings", "SqThreshold", 480, 400, 500, "", Verdict::kPass}};
  // The default run goes in before the failed one, so runs[0] is the default and runs[1] the
  // failed one.
  ASSERT_TRUE(store->AppendPlanRun(PlanRun("0810001")).ok());
  ASSERT_TRUE(store->AppendPlanRun(failed).ok());

  std::vector<PlanRunEntry> runs;
  ASSERT_TRUE(store->PlanRuns({}, runs).ok());
  ASSERT_EQ(runs.size(), 2u);
  const PlanRunEntry& first = runs[0];
  EXPECT_EQ(first.startedAt, UtcText(kMorning));
  EXPECT_EQ(first.durationMs, 4'200);
  EXPECT_EQ(first.bench, "bench-3");
  EXPECT_EQ(first.operatorName, "li");
  EXPECT_EQ(first.slot, "1");
  EXPECT_EQ(first.port, "COM3");
  EXPECT_EQ(first.planName, "出厂检验");
  EXPECT_EQ(first.planVersion, "2.1");
  // PlanRun("") only rebuilds the expected hash and measurements; its code is never stored.
  EXPECT_EQ(first.planSha256, PlanRun("").planSha256);
  EXPECT_EQ(first.verdict, Verdict::kMarginal);
  EXPECT_EQ(first.error, "");
  // Measurements come back in their appended order, with nullopt bounds, 701.5 and -3 intact.
  EXPECT_EQ(first.measurements, PlanRun("").measurements);
  EXPECT_EQ(runs[1].verdict, Verdict::kFail);
  EXPECT_EQ(runs[1].error, failed.error);
  EXPECT_EQ(runs[1].measurements, failed.measurements);
  // The verdicts alone: the same runs, no values.
  std::vector<PlanRunEntry> heads;
  // The third argument false asks for run headers only, so measurement lists stay empty.
  ASSERT_TRUE(store->PlanRuns({}, heads, false).ok());
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[1].verdict, Verdict::kFail);
  EXPECT_EQ(heads[1].machineCode, "0810002");
  EXPECT_TRUE(heads[0].measurements.empty());
  EXPECT_TRUE(heads[1].measurements.empty());
}

TEST_P(RecordStoreRunsTest, TheNewestRunsComeFirstWithALimitAndTheirOwnMeasurements) {
  auto store = Store();
  for (int i = 0; i < 5; ++i) {
    PlanRunRecord run = PlanRun("081000" + std::to_string(i), std::chrono::seconds(i));
    // Run i carries the value 700 + i, so a measurement attached to the wrong run would show; run
    // 3 holds 703.
    run.measurements = {{1, "Readings", "SupplyLevel", 700.0 + i, 700, std::nullopt, "", Verdict::kPass}};
    ASSERT_TRUE(store->AppendPlanRun(run).ok());
  }
  std::vector<PlanRunEntry> runs;
  // A limit of 2 returns the newest two runs, newest first: 0810004, then 0810003.
  ASSERT_TRUE(store->PlanRuns({"", "", 2}, runs).ok());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].machineCode, "0810004");
  EXPECT_EQ(runs[1].machineCode, "0810003");
  ASSERT_EQ(runs[1].measurements.size(), 1u);
  EXPECT_EQ(runs[1].measurements[0].value, 703.0);

  // Since start + 3 s keeps runs 3 and 4. With no limit the order is oldest first, so 0810003
  // leads.
  ASSERT_TRUE(store->PlanRuns({"", UtcText(kMorning + 3s), 0}, runs).ok());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].machineCode, "0810003");
}

TEST_P(RecordStoreRunsTest, WhatTheRecordsCannotHoldIsRefusedAndNothingKept) {
  struct Case {
    const char* name;
    std::function<void(PlanRunRecord&)> spoil;
    const char* says;
  };
  // Each case spoils one field of a valid run. The says text must appear in the refusal, naming
  // the field or the measurement by its name.
  const std::vector<Case> cases = {
      {"short code", [](PlanRunRecord& r) { r.machineCode = "081000"; }, "7 位数字"},
      {"letters in code", [](PlanRunRecord& r) { r.machineCode = "08a0001"; }, "7 位数字"},
      {"no plan name", [](PlanRunRecord& r) { r.planName.clear(); }, "计划名称"},
      {"short hash", [](PlanRunRecord& r) { r.planSha256.pop_back(); }, "SHA-256"},
      {"upper-case hash", [](PlanRunRecord& r) { r.planSha256[0] = 'F'; }, "SHA-256"},
      {"negative duration", [](PlanRunRecord& r) { r.duration = -1ms; }, "用时"},
      {"infinite value", [](PlanRunRecord& r) { r.measurements[1].value = std::numeric_limits<double>::infinity(); }, "SupplyLevel"},
      {"not a number", [](PlanRunRecord& r) { r.measurements[0].high = std::numeric_limits<double>::quiet_NaN(); }, "FieldStrengthVoltage"},
      {"low above high", [](PlanRunRecord& r) { r.measurements[0].low = 2300; }, "下限高于上限"},
      {"unnamed measurement", [](PlanRunRecord& r) { r.measurements[2].name.clear(); }, "名称"},
  };
  auto store = Store();
  // Every case starts from a fresh valid run, so only one field is bad at a time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanRunRecord run = PlanRun("0810001");
    c.spoil(run);
    const StoreStatus status = store->AppendPlanRun(run);
    EXPECT_EQ(status.error, StoreError::kBadInput);
    EXPECT_THAT(status.message, HasSubstr(c.says));
  }
  // Operations are refused too for an eight-digit code, an empty operation name or a negative
  // duration.
  for (auto spoil : std::vector<std::function<void(OperationRecord&)>>{
           [](OperationRecord& o) { o.machineCode = "12345678"; }, [](OperationRecord& o) { o.operation.clear(); },
           [](OperationRecord& o) { o.duration = -5ms; }}) {
    OperationRecord operation = Operation("0810001");
    spoil(operation);
    EXPECT_EQ(store->AppendOperation(operation).error, StoreError::kBadInput);
  }
  std::vector<PlanRunEntry> runs;
  std::vector<OperationEntry> operations;
  ASSERT_TRUE(store->PlanRuns({}, runs).ok());
  ASSERT_TRUE(store->Operations({}, operations).ok());
  // No refused append may leave a row behind.
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(operations.empty());
}

TEST_P(RecordStoreRunsTest, ARunWhoseMeasurementsCannotBeStoredLeavesNoHalfRun) {
  auto store = Store();
  ASSERT_TRUE(store->AppendPlanRun(PlanRun("0810001")).ok());
  // The next run's measurements fail in the database itself.
  ASSERT_TRUE(Admin("CREATE UNIQUE INDEX one_standing_wave ON plan_measurements (name)"));
  const StoreStatus status = store->AppendPlanRun(PlanRun("0810002"));
  EXPECT_FALSE(status.ok());
  std::vector<PlanRunEntry> runs;
  ASSERT_TRUE(store->PlanRuns({}, runs).ok());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].machineCode, "0810001");
  // Still 4 measurements: the failed run's header and any measurements written before the
  // collision were rolled back together.
  EXPECT_THAT(Rows("SELECT count(*) FROM plan_measurements"), ElementsAre("4"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordStoreRunsTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         BackendName);

}  // namespace
}  // namespace trainradio::records::testing
