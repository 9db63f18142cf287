#pragma once
// Shows the doctor's findings on one port. The checks run on a worker thread
// (asking the radio takes up to seconds); the text says so until they end.

#include <cstdint>
#include <string>
#include <thread>

#include "app/doctor_dialog_template.h"
#include "app/port_services.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr std::uint32_t kWmDoctorDone = ui::kWmUser + 710;  // payload: the findings text

class DoctorDialog : public ui::Window {
 public:
  // `diagnose` must not be empty.
  DoctorDialog(ui::Host& host, decltype(PortServices::diagnose) diagnose, std::uint32_t port, std::string path);
  // Waits for the checks still running: they post to this window.
  ~DoctorDialog() override;

 protected:
  void OnInitDialog() override;

 private:
  void Start();

  decltype(PortServices::diagnose) diagnose_;
  std::uint32_t port_;
  std::string path_;
  std::thread worker_;
};

}  // namespace trainradio
