// The production-test page fed clicks, typing, time, port changes and checked
// frames (see page_driver.h for what is checked). Its numbering file lives in
// a folder of its own for the run.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/page_driver.h"
#include "protest/protest_page.h"

using namespace trainradio;

namespace {

const std::string& NumberingFile() {
  static const std::string path = [] {
    std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                          "/trainradio-protest-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern + "/ProTestSerial.ini";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fuzz::PageDriver driver;
  driver.state.serialNumberFilePath = NumberingFile();
  protest::ProTestPage page(driver.state);
  page.Create(nullptr);
  page.Show(true);
  driver.Run(in, {&page}, page.handle());
  return 0;
}
