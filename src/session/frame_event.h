#pragma once
// What a radio session tells its observers: every frame sent and received,
// each step's success, the marks of frames nobody asked for, and notes. The
// monitor's log, its recording, the command line's trace and the automatic
// reply are observers.

#include <cstdint>
#include <string>

#include "core/frame.h"
#include "core/local_time.h"

namespace trainradio {

// Who handed a frame to the line.
enum class SendOrigin {
  kRequest,     // a step of a chain
  kUnanswered,  // a request no answer is awaited for (a transmitter switched off)
  kHand,        // typed by the technician (the monitor, `send`)
  kReply,       // the automatic reply and the reply list
};

// How a note is shown: in the monitor's form (upper-cased) or as it is (a path).
enum class NoteForm { kMonitorForm, kAsIs };

struct FrameEvent {
  enum class Kind {
    kSent,      // a frame handed to the line (see RadioSession::SendRaw for when)
    kReceived,  // a frame the link delivered, also one whose check failed
    kStepDone,  // a step's answer was taken: "\r\n" + its success text
    kIgnored,   // a received frame no runner took: kLateMark or kUnexpectedMark
    kNote,      // a line of the program's own (Note)
  };
  Kind kind = Kind::kNote;
  // What the entry travels with in the log: byte 3 of the frame for kSent of
  // a request and for kReceived, the answer's code for kStepDone, 0 for
  // frames sent by hand or as replies, marks and notes.
  std::uint8_t protocol = 0;
  // The log entry: the frame's text (FrameLogFormatter, with "\r\n" +
  // kBadCheckText behind a frame whose check failed), the success line, the
  // mark or the note.
  std::string text;
  Bytes frame;                               // kSent, kReceived: the whole frame
  bool checkOk = true;                       // kReceived
  // kReceived: the kIgnored mark that will follow it ("" when a runner or a
  // hand-sent request takes it), so that a log can show it with the frame,
  // ahead of anything an observer sends in answer.
  std::string mark;
  SendOrigin origin = SendOrigin::kRequest;  // kSent
  bool late = false;                         // kIgnored: late after a time-out
  NoteForm form = NoteForm::kMonitorForm;    // kNote
  LocalTime at;                              // the loop's local time of the entry
  std::uint32_t dwPort = 0;                  // the port the session had open
};

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // Loop thread, in the order the session made the events, never re-entered:
  // an event raised while observers are being called (a reply sent from
  // inside OnFrameEvent) reaches every observer after the current one.
  virtual void OnFrameEvent(const FrameEvent& event) = 0;
};

}  // namespace trainradio
