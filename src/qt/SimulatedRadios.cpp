/*
 * For each of COM 1 to 4 without a --port override, sets up a simulated radio. Where a
 * pseudo-terminal opens, its slave path goes into the PortMap; on Windows, or when it fails, the
 * port number is set aside for the in-process radio. Port must follow Start, because it builds the
 * in-process port from that set. The pump timer delivers that port's bytes.
 */
#include "qt/SimulatedRadios.h"

#include <cstdio>
#include <string>

#include "qt/Guard.h"
#include "qt/PortMap.h"

namespace pw {

SimulatedRadios::SimulatedRadios() {
  pump_.setInterval(kPumpMs);
  QObject::connect(&pump_, &QTimer::timeout, [this] {
    Guarded("simulated radio", [this] {
      if (inProcess_) inProcess_->Pump();
    });
  });
}

void SimulatedRadios::Start(PortMap& portMap) {
  for (int n = 1; n <= kPorts; ++n) {
    // A port named by an override keeps its real device and gets no simulated radio.
    if (!portMap.OverrideFor(n).isEmpty()) continue;
#ifdef Q_OS_WIN
    inProcessPorts_.insert(n);
#else
    auto link = std::make_unique<sim::PtyLink>();
    std::string error;
    if (!link->start({}, &error)) {
      std::fprintf(stderr, "pwr4tadj: no pseudo-terminal for the simulated radio (%s); serving it in process\n",
                   error.c_str());
      inProcessPorts_.insert(n);
      continue;
    }
    portMap.Set(n, QString::fromLocal8Bit(link->slavePath().c_str()), QStringLiteral("--simulate"));
    linkOnPort_[n] = link.get();
    links_.push_back(std::move(link));
#endif
  }
}

ISerialPort& SimulatedRadios::Port(IClock& clock, ISerialPort& realPort) {
  // With no in-process ports the real port is returned unchanged; inProcess_ stays null, so
  // StartPump starts no timer.
  if (inProcessPorts_.empty()) return realPort;
  inProcess_ = std::make_unique<sim::InProcessPort>(clock, realPort, inProcessPorts_);
  return *inProcess_;
}

bool SimulatedRadios::WithRadio(int portNo, const std::function<void(sim::Radio&)>& fn) {
#ifndef Q_OS_WIN
  // A pseudo-terminal link on the port is tried first, then the in-process radio; false when
  // neither holds one.
  if (const auto it = linkOnPort_.find(portNo); it != linkOnPort_.end()) {
    it->second->withRadio(fn);
    return true;
  }
#endif
  sim::Radio* radio = inProcess_ ? inProcess_->radio(portNo) : nullptr;
  if (radio) fn(*radio);
  return radio != nullptr;
}

void SimulatedRadios::StartPump() {
  if (inProcess_) pump_.start();
}

}  // namespace pw
