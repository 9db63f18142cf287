#pragma once
// Whether a backup's frames can be trusted before anything of them is used:
// what a backup of each kind holds, the check value over its frames and the
// list of its parts.
//
// A backup records the parts it holds ("Parts=", the names joined by "、")
// and a check value over its frames ("Check=", the SHA-256 of the values of
// Frame001 to FrameNNN in order, each followed by a line feed, in lowercase
// hexadecimal). A backup written before these keys existed has neither; its
// frames are used only when they are consistent with its kind.

#include <string>
#include <vector>

#include "backup/radio_image.h"
#include "core/frame.h"
#include "core/ini_key_lines.h"

namespace trainradio::backup {

// One frame of a backup with the part it carries; `number` counts from 1, as
// the key FrameNNN does.
struct FramePart {
  std::size_t number = 0;
  ImagePart part;
};

// What a backup of one kind holds.
struct BackupKind {
  const char* name;   // as Kind= holds it: "terminal", "protest"
  const char* label;  // as messages name the kind: "终端参数", "生产测试"
  const ImageCodec* codec;
  // Why the parts of a backup's frames (in frame order; every one a part of
  // the codec, none twice) are not those a backup of this kind holds: an
  // index the part cannot have, a part it must hold and does not. One
  // sentence each, naming the frame or the part; empty when they are.
  std::vector<std::string> (*partProblems)(const std::vector<FramePart>& parts);
};

// The check value of frame texts as Check= holds it.
std::string CheckValue(const std::vector<std::string>& frameTexts);

// Part names as Parts= holds them.
std::string PartList(const std::vector<std::string>& names);

// "Frame001" for frame number 1.
std::string FrameKey(std::size_t number);

// Why the key lines of a backup's own section cannot be trusted: a key
// written more than once (only its first line is read), a frame key other
// than Frame001 to Frame`count`. Empty when they can.
std::vector<std::string> KeyLineProblems(const IniSectionLines& lines, std::size_t count);

// Why `frames` are not a backup of `kind`: a frame that carries no part of
// it (also a write request), two frames of one part, then the kind's own
// problems. `names` gets the part name of every frame, in order ("?" for a
// frame of no part).
std::vector<std::string> FrameProblems(const BackupKind& kind, const std::vector<Bytes>& frames,
                                       std::vector<std::string>& names);

}  // namespace trainradio::backup
