#pragma once
// What an operation on a radio (a read, a write, a backup) needs from the
// one who runs it, and what it gives back: the same for a page, the command
// line and a station. An operation is a chain (or several in a row) run on
// the caller's runner; its end is a typed result.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_file.h"
#include "backup/radio_image.h"
#include "session/chain.h"
#include "session/chain_runner.h"
#include "session/radio_session.h"

namespace trainradio {

// A question an operation asks itself (a restore's "确认写录数据?").
struct Question {
  std::string caption;
  std::string text;
  bool cancelIsDefault = false;  // Enter answers no
};

struct OperationContext {
  RadioSession& session;
  ChainRunner& runner;  // the caller's own
  // Status texts as the window shows them and the command line prints them:
  // part 1 the radio's version, part 2 the state of the last operation ("" when
  // a request goes out, then the chain's end).
  std::function<void(int part, const std::string& text)> status = [](int, const std::string&) {};
  // True when the question was answered OK.
  std::function<bool(const Question& question)> confirm = [](const Question&) { return false; };
  backup::Place backups;   // where backups go, how many stay
  std::string deviceName;  // the port as a backup's header and the records name it
};

enum class OpKind { kDone, kTimedOut, kPortClosed, kRefused, kWriteFailed, kDifferent, kBackupFailed };

struct OpResult {
  OpKind kind = OpKind::kDone;
  std::string text;    // the notice ("" when done)
  std::string status;  // status part 2 at the end
  std::vector<ValueDifference> differences;  // a verify or diff: label, expected, actual
  std::optional<std::string> backupPath;
  std::optional<std::string> machineCode;    // when the operation read or issued it
};

// Loop thread, exactly once.
template <class R>
using Done = std::function<void(R result)>;

// The kind of result a chain's end gives.
inline OpKind KindOf(ChainEndKind kind) {
  switch (kind) {
    case ChainEndKind::kDone: return OpKind::kDone;
    case ChainEndKind::kTimedOut: return OpKind::kTimedOut;
    case ChainEndKind::kPortClosed: return OpKind::kPortClosed;
    case ChainEndKind::kWriteFailed: return OpKind::kWriteFailed;
    case ChainEndKind::kRefused: return OpKind::kRefused;
  }
  return OpKind::kRefused;
}

// A chain's end as a result: its kind, notice and status.
inline OpResult ResultOf(const ChainEnd& end) { return OpResult{KindOf(end.kind), end.text, end.status, {}, {}, {}}; }

// Runs `chain` on the context's runner with status part 2 cleared at each
// request and set at the end. False, with nothing sent and onEnd not called,
// when the port is closed or the runner busy (the caller has said why).
inline bool Start(OperationContext& c, Chain chain) {
  chain.onRequest = [&c, onRequest = std::move(chain.onRequest)](std::uint8_t request) {
    c.status(2, "");
    if (onRequest) onRequest(request);
  };
  chain.onEnd = [&c, onEnd = std::move(chain.onEnd)](const ChainEnd& end) {
    c.status(2, end.status);
    if (onEnd) onEnd(end);
  };
  return c.runner.Run(std::move(chain)) == ChainRunner::Start::kStarted;
}

}  // namespace trainradio
