#pragma once
// Settings directories that cannot be used, each with a [Ports] mapping that
// must not be taken half-read, for the tests of every program that reads them.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace trainradio::testing {

struct BrokenSettingsCase {
  const char* name;
  // Builds the damage under `root`; returns the settings directory to use.
  std::function<std::string(const std::string& root)> make;
  const char* reason;  // part of the message
};

inline std::string WriteSettingsFile(const std::string& root, const std::string& content) {
  std::filesystem::create_directories(root + "/cfg");
  std::ofstream(root + "/cfg/trainradio.ini", std::ios::binary) << content;
  return root + "/cfg";
}

inline std::vector<BrokenSettingsCase> BrokenSettingsCases() {
  std::vector<BrokenSettingsCase> cases = {
      {"SettingsFileIsADirectory",
       [](const std::string& root) {
         std::filesystem::create_directories(root + "/cfg/trainradio.ini");
         return root + "/cfg";
       },
       "这是一个目录"},
      {"BinaryGarbage",
       [](const std::string& root) {
         static const char bytes[] = "[Ports]\r\nCOM1=/dev/ttyS7\r\n\x89PNG\0\0\x1A\n";
         return WriteSettingsFile(root, std::string(bytes, sizeof bytes - 1));
       },
       "空字节"},
      {"TextThatIsNoIni",
       [](const std::string& root) {
         return WriteSettingsFile(root, "[Ports]\r\nCOM1=/dev/ttyS7\r\nthe quick brown fox\r\n");
       },
       "第 3 行"},
      {"HundredMegabytes",
       [](const std::string& root) {
         const std::string dir = WriteSettingsFile(root, "[Ports]\r\nCOM1=/dev/ttyS7\r\n");
         std::filesystem::resize_file(dir + "/trainradio.ini", 100u * 1024 * 1024);
         return dir;
       },
       "文件过大"},
      {"FifoInTheWay",
       [](const std::string& root) {
         std::filesystem::create_directories(root + "/cfg");
         ::mkfifo((root + "/cfg/trainradio.ini").c_str(), 0600);
         return root + "/cfg";
       },
       "不是普通文件"},
      {"DirectoryIsARegularFile",
       [](const std::string& root) {
         std::ofstream(root + "/cfg") << "[Ports]\r\nCOM1=/dev/ttyS7\r\n";
         return root + "/cfg";
       },
       "不是目录"},
  };
  // Root reads every file, so an unreadable one can only be made for others.
  if (::geteuid() != 0) {
    cases.push_back({"Unreadable",
                     [](const std::string& root) {
                       const std::string dir = WriteSettingsFile(root, "[Ports]\r\nCOM1=/dev/ttyS7\r\n");
                       ::chmod((dir + "/trainradio.ini").c_str(), 0);
                       return dir;
                     },
                     "权限不足"});
  }
  return cases;
}

}  // namespace trainradio::testing
