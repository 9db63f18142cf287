#pragma once
// The administrator's settings: a file of the same form as the user's
// (<directory>/trainradio/trainradio.ini, GBK), read before it. Among the keys
// of security and numbering, those it sets are locked: the user's file
// cannot override them, and the program refuses to change them.
//
//   [Security]  ProductionTestPasswordHash   MonitorPasswordHash
//   [Files]     SerialNumberFile
//   [Records]   Database   Bench
//
// Lookup: /etc/xdg first, whatever the environment says, then every absolute
// directory of $XDG_CONFIG_DIRS in order; the first directory that holds the
// file wins. /etc/xdg comes first so that an operator cannot leave the locks
// behind by pointing $XDG_CONFIG_DIRS elsewhere.
//
// A file that is missing locks nothing. One that is there but cannot be used
// (this user may not read it, a directory or device in its place, over
// kMaxFileSize, not INI text, a key above every section, a read error) locks
// every key above to the safe side: the default paths and database, and no
// password at all, so the production test and the monitor stay closed until
// it is mended. An administrator who closes the file to a user means to
// protect it, not to give up its locks.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trainradio {

enum class SystemFileState {
  kAbsent,  // no candidate holds the file
  kUsable,  // read; the keys it sets are locked
  kBroken,  // there but not usable: every lockable key locked to the safe side
};

class SystemSettings {
 public:
  static constexpr const char* kFixedDirectory = "/etc/xdg";
  static constexpr const char* kRelativePath = "trainradio/trainradio.ini";
  // Largest system file that is read: a handful of keys, with room to spare.
  static constexpr std::size_t kMaxFileSize = 1024 * 1024;

  // No system file: nothing is locked.
  SystemSettings() = default;

  // The files looked at, in order, when $XDG_CONFIG_DIRS is `xdgConfigDirs`
  // (nullptr when unset): `fixedDirectory` first, then each absolute
  // directory of the list once; relative entries are ignored, as XDG asks.
  static std::vector<std::string> CandidateFiles(const char* xdgConfigDirs,
                                                 const std::string& fixedDirectory = kFixedDirectory);
  // Reads the first candidate that holds a file (or anything else) at its path.
  static SystemSettings Load(const std::vector<std::string>& candidates);
  // Load(CandidateFiles($XDG_CONFIG_DIRS)).
  static SystemSettings FromEnvironment();
  // Where `--system` writes: the file in use when there is one, else the
  // first absolute directory of `xdgConfigDirs` (default /etc/xdg).
  static std::string WriteTarget(const char* xdgConfigDirs, const SystemSettings& current);

  SystemFileState State() const { return state_; }
  bool Broken() const { return state_ == SystemFileState::kBroken; }
  // The file that won the lookup; "" when none did.
  const std::string& Path() const { return path_; }
  // For kBroken, a sentence naming the file, the reason and that the
  // guarded windows stay closed; else "".
  const std::string& Problem() const { return problem_; }

  // The value `section`/`key` is locked to (names match without regard to
  // ASCII case); nullopt when the key is not locked. A broken file gives ""
  // for every lockable key.
  std::optional<std::string> Locked(std::string_view section, std::string_view key) const;
  // Who manages the file: its owner's login name, else its numeric owner.
  const std::string& Manager() const { return manager_; }
  // "由系统管理员（root）在 /etc/xdg/trainradio/trainradio.ini 中设定".
  std::string LockedBy() const;

 private:
  struct Value {
    std::string section;
    std::string key;
    std::string value;
  };

  SystemFileState state_ = SystemFileState::kAbsent;
  std::string path_;
  std::string problem_;
  std::string manager_;
  std::vector<Value> locked_;
};

}  // namespace trainradio
