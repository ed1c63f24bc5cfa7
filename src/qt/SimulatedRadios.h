// --simulate's radios: one behind each of COM 1 to 4 that --port does not
// name. On a pseudo-terminal where the system has one, so the real port path
// is used; elsewhere (Windows, or no free pseudo-terminal) in process,
// behind the same port interface and paced on the program's clock.
#pragma once

#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/IClock.h"
#include "platform/ISerialPort.h"
#include "sim/InProcessPort.h"
#include "sim/Radio.h"
#ifndef Q_OS_WIN
#include "sim/PtyLink.h"
#endif

namespace pw {

class PortMap;

class SimulatedRadios {
 public:
  static constexpr int kPorts = 4;
  // How often the in-process radios hand their bytes over: a few
  // milliseconds, like a serial driver's receive notification.
  static constexpr int kPumpMs = 5;

  SimulatedRadios();

  // Starts the radios; a pseudo-terminal's device goes into portMap for its
  // COM number.
  void Start(PortMap& portMap);
  // The port the program talks through: the real one, with the in-process
  // radios in front of it where there are any. Called once.
  ISerialPort& Port(IClock& clock, ISerialPort& realPort);
  // Lends the radio behind COM portNo; false when none is there.
  bool WithRadio(int portNo, const std::function<void(sim::Radio&)>& fn);

  // The in-process radios' line, on the event loop.
  void StartPump();
  void StopPump() { pump_.stop(); }

 private:
  std::set<int> inProcessPorts_;
  std::unique_ptr<sim::InProcessPort> inProcess_;
#ifndef Q_OS_WIN
  std::vector<std::unique_ptr<sim::PtyLink>> links_;
  std::map<int, sim::PtyLink*> linkOnPort_;
#endif
  QTimer pump_;
};

}  // namespace pw
