#pragma once
// Issuing machine codes for "初始化机型": the checks of the machine-type group,
// the claim in the records journal (which chooses the next sequence under its
// lock, and refuses a typed code issued before, on this bench or any other),
// and the serial-number file written as older tools expect it (it no longer
// decides the number). A page calls Claim before it sends 0x9F and sends only on
// success; it calls Conclude when 0x90 arrives, when the answer times out, or
// when it decides not to send after all.

#include <cstdint>
#include <optional>
#include <string>

#include "records/record_store.h"

namespace trainradio::protest {

struct NumberingRequest {
  int typeIndex = -1;       // selected entry of the machine-type list
  std::string year;         // the texts of the group's edits
  std::string batch;
  // A sequence the technician typed, used as typed; nullopt for the journal's
  // next one in the range.
  std::optional<std::string> sequence;
  std::string rangeStart;
  std::string rangeEnd;
  std::string port;         // what the radio was reached by ("COM1", or a device path)
};

enum class NumberingError {
  kNone,
  kNoType,      // "请选择机器类型!"
  kYear,        // "生产年份输入不正确,请输入2位年份!"
  kBatch,       // "生产批次输入不正确,请输入1位数字!"
  kOutOfRange,  // "产品序号不在设置范围内!" (a typed sequence)
  kRangeFull,   // the journal holds the range's last sequence: names the range
  kTaken,       // the journal holds the typed code: names it and the next free sequence
  kStore,       // the journal cannot be reached, is busy, damaged or not set up for this login
  kFile,        // the serial-number file cannot be written
};

// What the page needs to send 0x9F and to show afterwards.
struct NumberingTicket {
  std::int64_t journalId = 0;
  std::string machineCode;       // 7 digits, for the machine-code edit
  std::uint32_t codeValue = 0;   // bytes 7-9 of 0x9F
  std::uint8_t typeCode = 0;     // byte 6 of 0x9F
  std::string sequence;          // "%04d" of the number used
  std::string nextSequence;      // "%04d" of the number after it, for the sequence edit
};

struct NumberingResult {
  NumberingError error = NumberingError::kNone;
  std::string message;           // the text for the message box; empty on success
  NumberingTicket ticket;        // on success
  std::string nextFree;          // kTaken: "%04d" of the suggested sequence, "" when the range is full
  bool ok() const { return error == NumberingError::kNone; }
};

class MachineNumbering {
 public:
  MachineNumbering(records::RecordStore& store, std::string serialNumberFilePath);

  // Checks the request in the order the page does, claims the code in the
  // journal and writes "Type", "SeroalPre" and "SeroalPreBatch". A typed
  // sequence is used as typed; without one the journal's next in the range
  // is used. Nothing may be sent unless this succeeds; a claim whose file
  // write fails is concluded as refused.
  NumberingResult Claim(const NumberingRequest& request);

  // Records what became of a ticket's code: kConfirmed on 0x90, kNoAnswer on
  // the response time-out, kRefused when the page did not send it.
  records::StoreStatus Conclude(const NumberingTicket& ticket, records::Outcome outcome);

 private:
  records::RecordStore& store_;
  std::string serialNumberFilePath_;
};

}  // namespace trainradio::protest
