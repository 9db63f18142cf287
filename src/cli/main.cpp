// trainradio-cli: the program's dialogs without windows, for scripts and batches.

#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return trainradio::cli::RunCli(args, std::cout, std::cerr);
}
