#pragma once
// Command line of trainradio-cli.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trainradio::cli {

struct CliOptions {
  std::vector<std::string> command;  // e.g. {"terminal", "read"}
  std::string port = "1";            // COM number or device path (the first --port)
  bool portGiven = false;            // --port was on the command line
  std::vector<std::string> ports;    // every --port, in the order given
  std::string stationFile;           // --station: the slots' ports from its [Station] section
  bool json = false;                 // one JSON object per line (ports, doctor, radio commands)
  std::uint32_t baud = 9600;
  int timeoutMs = 2000;
  bool quiet = false;
  bool verbose = false;
  bool yes = false;
  std::string outFile;
  std::string inFile;
  std::string passwordFile;
  std::string code;                  // records: machine-code prefix
  std::string since;                 // records: local date "2025-06-01" [time]
  std::string until;                 // records report: last local date (or time, excluded)
  std::string plan;                  // protest run: the plan file; records report: the plan's name
  std::optional<std::string> bench;  // records report: only this bench
  std::optional<std::string> slot;   // records report: only this slot
  std::string csvFile;               // records export
  std::string radio;                 // records report: the radio's machine code
  std::string htmlFile;              // records report
  std::string logFile;               // monitor: also append every frame to this file
  bool tests = false;                // records: test results instead of the code journal
  bool noVerify = false;             // terminal/protest writes: no read-back afterwards
  std::optional<std::string> sequence;  // protest init: the sequence to use, as typed
  std::vector<std::string> rest;     // further words (the hex text of send, init values)
  bool help = false;
  bool version = false;
};

struct ParseResult {
  std::optional<CliOptions> options;
  std::string error;  // one line, when options is empty
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace trainradio::cli
