/*
 * Runs a port diagnosis on a worker thread and shows its report. Start puts a running notice in
 * the text, disables the again button and starts a worker that calls diagnose_ and posts the
 * result as kWmDoctorDone. That message's handler shows the report and re-enables the button.
 * Start and the destructor join any earlier worker, so at most one runs.
 */
#include "app/doctor_dialog.h"

#include <any>
#include <utility>

#include "ui/host.h"

namespace trainradio {

DoctorDialog::DoctorDialog(ui::Host& host, decltype(PortServices::diagnose) diagnose, std::uint32_t port,
                           std::string path)
    : ui::Window(host, DoctorDialogTemplate()), diagnose_(std::move(diagnose)), port_(port), path_(std::move(path)) {
  OnCommand(kIdDoctorCloseButton, [this] { EndDialog(ui::kIdOk); });
  OnCommand(kIdDoctorAgainButton, [this] { Start(); });
  OnMessage(kWmDoctorDone, [this](const ui::Message& message) -> std::int64_t {
    if (const auto* text = std::any_cast<std::string>(&message.payload)) SetText(kIdDoctorText, *text);
    Enable(kIdDoctorAgainButton, true);
    return 0;
  });
}

DoctorDialog::~DoctorDialog() {
  if (worker_.joinable()) worker_.join();
}

void DoctorDialog::OnInitDialog() {
  SetCaption(std::string(kDoctorCaption) + " - COM" + std::to_string(port_));
  Start();
}

void DoctorDialog::Start() {
  // Assigning over a joinable std::thread calls std::terminate, so the earlier worker is joined
  // first.
  if (worker_.joinable()) worker_.join();
  SetText(kIdDoctorText, std::string(kDoctorRunningText) + " COM" + std::to_string(port_) + "（" + path_ +
                             "）：检查设备、驱动、权限、占用和 ModemManager，然后以 9600 和 19200 波特询问电台……");
  Enable(kIdDoctorAgainButton, false);
  worker_ = std::thread([this, target = handle(), &host = host()] {
    std::string text = diagnose_(port_, path_);
    ui::Message done;
    done.id = kWmDoctorDone;
    done.payload = std::move(text);
    host.Post(target, std::move(done));
  });
}

}  // namespace trainradio
