/*
 * Checks a numbering request, claims a machine code through the record store, and then records the
 * sequence used in the serial-number file. Each failure becomes a NumberingResult carrying its
 * error and message. The checks run in a fixed order: type index, then year, then batch, then the
 * typed sequence against the range. The store is touched only after all of them pass. The file is
 * written only after a successful claim, and if that write fails the claim is concluded as
 * refused, so the journal never holds a code left open. Conclude hands a ticket's journal id back
 * to the store.
 */
#include "protest/machine_numbering.h"

#include <utility>

#include "core/frequency.h"
#include "core/gbk.h"
#include "protest/machine_types.h"
#include "protest/serial_number_file.h"
#include "records/machine_code.h"

namespace trainradio::protest {

namespace {

constexpr std::size_t kYearDigits = 2;
constexpr std::size_t kBatchDigits = 1;

NumberingResult Refused(NumberingError error, std::string message) {
  NumberingResult r;
  r.error = error;
  r.message = std::move(message);
  return r;
}

// Only tabs and spaces are stripped, which are the padding some list texts carry.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == '\t' || text.back() == ' ')) text.pop_back();
  return text;
}

// The range bounds are clamped to kMaxSequence before they are narrowed to int, so a bound typed
// as 99999999999 becomes kMaxSequence instead of overflowing the cast.
records::CodeClaim ClaimOf(const NumberingRequest& request, const MachineType& type, std::optional<int> typed,
                           std::uint64_t start, std::uint64_t end) {
  records::CodeClaim claim;
  claim.year = request.year;
  claim.batch = request.batch;
  claim.sequence = typed;
  claim.typeIndex = request.typeIndex;
  claim.typeCode = type.code;
  claim.typeText = TrimRight(type.text);
  claim.port = request.port;
  claim.rangeStart = static_cast<int>(std::min<std::uint64_t>(start, records::kMaxSequence));
  claim.rangeEnd = static_cast<int>(std::min<std::uint64_t>(end, records::kMaxSequence));
  return claim;
}

// What the page says when the journal issued nothing.
NumberingResult RefusedBy(const records::ClaimResult& claimed) {
  if (claimed.status.error == records::StoreError::kTaken) {
    NumberingResult r = Refused(NumberingError::kTaken, claimed.status.message);
    if (claimed.nextFree) r.nextFree = records::SequenceText(*claimed.nextFree);
    return r;
  }
  if (claimed.status.error == records::StoreError::kRangeFull) {
    return Refused(NumberingError::kRangeFull, claimed.status.message);
  }
  return Refused(NumberingError::kStore, claimed.status.message + "\n未向电台发送任何数据。");
}

}  // namespace

MachineNumbering::MachineNumbering(records::RecordStore& store, std::string serialNumberFilePath)
    : store_(store), serialNumberFilePath_(std::move(serialNumberFilePath)) {}

NumberingResult MachineNumbering::Claim(const NumberingRequest& request) {
  // This check must come before the index is used to pick from MachineTypes below.
  if (request.typeIndex < 0 || request.typeIndex >= static_cast<int>(kMachineTypeCount)) {
    return Refused(NumberingError::kNoType, "请选择机器类型!");
  }
  // The year must pass both the length check and the all-digits check.
  if (GbkLength(request.year) != kYearDigits || !records::AllDigits(request.year)) {
    return Refused(NumberingError::kYear, "生产年份输入不正确,请输入2位年份!");
  }
  if (GbkLength(request.batch) != kBatchDigits || !records::AllDigits(request.batch)) {
    return Refused(NumberingError::kBatch, "生产批次输入不正确,请输入1位数字!");
  }
  // Without a typed sequence, these bounds are not checked here; they go to the store, which picks
  // a sequence within them.
  const std::uint64_t start = LeadingNumber(request.rangeStart);
  const std::uint64_t end = LeadingNumber(request.rangeEnd);
  std::optional<int> typed;
  if (request.sequence) {
    const std::uint64_t sequence = LeadingNumber(*request.sequence);
    // This also guards the int cast below. For example, a typed value of 600 against a range of 1
    // to 500 is refused here.
    if (sequence < start || sequence > end || sequence > static_cast<std::uint64_t>(records::kMaxSequence)) {
      return Refused(NumberingError::kOutOfRange, "产品序号不在设置范围内!");
    }
    typed = static_cast<int>(sequence);
  }

  const MachineType& type = MachineTypes()[static_cast<std::size_t>(request.typeIndex)];
  const records::ClaimResult claimed = store_.Claim(ClaimOf(request, type, typed, start, end));
  if (!claimed.status.ok()) return RefusedBy(claimed);

  NumberingTicket ticket;
  ticket.journalId = claimed.id;
  ticket.machineCode = claimed.machineCode;
  // This relies on a successful claim returning a code that MachineCodeValue accepts.
  ticket.codeValue = *records::MachineCodeValue(claimed.machineCode);
  ticket.typeCode = type.code;
  ticket.sequence = records::SequenceText(claimed.sequence);
  // A claimed sequence of 42 gives "0042" for the sequence and "0043" for the sequence edit.
  ticket.nextSequence = records::SequenceText(claimed.sequence + 1);

  // The file gets the sequence text of the claimed number, not the text the technician typed.
  const ProfileResult written =
      SerialNumberFile(serialNumberFilePath_).RecordUse(request.typeIndex, ticket.sequence, request.batch);
  if (!written.ok()) {
    // The code stays in the journal, marked as never sent.
    store_.Conclude(ticket.journalId, records::Outcome::kRefused);
    return Refused(NumberingError::kFile, written.message + "\n未向电台发送任何数据。");
  }
  NumberingResult r;
  r.ticket = std::move(ticket);
  return r;
}

// Passes the ticket's journal id on to the store and returns the store's status unchanged.
records::StoreStatus MachineNumbering::Conclude(const NumberingTicket& ticket, records::Outcome outcome) {
  return store_.Conclude(ticket.journalId, outcome);
}

}  // namespace trainradio::protest
