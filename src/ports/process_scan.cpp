/*
 * Walks /proc to find the processes that have given devices open and the processes with a given
 * name. ProcessesHolding resolves each requested name to its real file, then reads every process's
 * fd links in ascending PID order. Each process is filed under holders, or under peers when it
 * also holds the master of that pseudo-terminal. Processes whose descriptors cannot be read are
 * counted.
 */
#include "ports/process_scan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace trainradio::ports {
namespace {

namespace fs = std::filesystem;

bool IsPid(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string CommOf(const fs::path& process) {
  std::ifstream in(process / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Each numbered folder of `procRoot`, in PID order.
std::vector<std::pair<int, fs::path>> Processes(const std::string& procRoot) {
  std::vector<std::pair<int, fs::path>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(procRoot, ec)) {
    const std::string name = entry.path().filename().string();
    // Accepting fewer than ten digits keeps stoi within int range.
    if (IsPid(name) && name.size() < 10) found.emplace_back(std::stoi(name), entry.path());
  }
  // Ascending PIDs let AddOnce drop repeats by looking only at the last entry.
  std::sort(found.begin(), found.end());
  return found;
}

// The pseudo-terminal index behind a master descriptor, from its fdinfo.
std::string PtyIndexOf(const fs::path& fdinfo) {
  std::ifstream in(fdinfo);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("tty-index:", 0) == 0) {
      const auto digits = line.find_first_of("0123456789");
      // A master's fd link names only ptmx, so the slave's number comes from this fdinfo line,
      // taken from its first digit onward: "tty-index:\t3" gives "3".
      return digits == std::string::npos ? std::string() : line.substr(digits);
    }
  }
  return {};
}

bool IsPtyMaster(const std::string& target) { return target == "/dev/ptmx" || target == "/dev/pts/ptmx"; }

void AddOnce(std::vector<ProcessRef>& list, int pid, const fs::path& process) {
  if (list.empty() || list.back().pid != pid) list.push_back({pid, CommOf(process)});
}

}  // namespace

HolderScan ProcessesHolding(const std::vector<std::string>& devices, const std::string& procRoot) {
  HolderScan scan;
  std::map<std::string, std::vector<std::string>> byFile;  // opened file -> devices asked
  for (const std::string& device : devices) {
    std::error_code ec;
    const fs::path file = fs::canonical(device, ec);
    // Names that do not resolve are dropped; several names of one file, such as a by-id link and
    // its node, share one key so that each name is reported.
    if (!ec) byFile[file.string()].push_back(device);
  }
  if (byFile.empty()) return scan;
  for (const auto& [pid, process] : Processes(procRoot)) {
    std::error_code ec;
    fs::directory_iterator fds(process / "fd", ec);
    if (ec) {
      // Gone since the listing, or another user's process.
      if (ec != std::errc::no_such_file_or_directory) ++scan.unreadable;
      continue;
    }
    std::map<std::string, bool> peerOf;  // devices this process is the other end of
    std::vector<std::string> held;
    for (const auto& fd : fds) {
      std::error_code ec2;
      const std::string target = fs::read_symlink(fd.path(), ec2).string();
      if (ec2) continue;
      if (IsPtyMaster(target)) {
        const std::string index = PtyIndexOf(process / "fdinfo" / fd.path().filename());
        // The index is joined to /dev/pts/ and matched against the resolved device paths.
        const auto it = byFile.find("/dev/pts/" + index);
        if (!index.empty() && it != byFile.end()) {
          for (const std::string& device : it->second) peerOf[device] = true;
        }
        continue;
      }
      if (const auto it = byFile.find(target); it != byFile.end()) {
        held.insert(held.end(), it->second.begin(), it->second.end());
      }
    }
    for (const std::string& device : held) {
      // A process holding both ends of a pseudo-terminal is counted as its peer, not as a holder
      // that is in the way.
      AddOnce(peerOf.count(device) ? scan.peers[device] : scan.holders[device], pid, process);
    }
    for (const auto& [device, yes] : peerOf) {
      // A process that has only the master open is recorded as a peer as well.
      if (std::find(held.begin(), held.end(), device) == held.end()) AddOnce(scan.peers[device], pid, process);
    }
  }
  return scan;
}

std::vector<ProcessRef> ProcessesNamed(const std::string& name, const std::string& procRoot) {
  std::vector<ProcessRef> found;
  for (const auto& [pid, process] : Processes(procRoot)) {
    if (CommOf(process) == name) found.push_back({pid, name});
  }
  return found;
}

}  // namespace trainradio::ports
