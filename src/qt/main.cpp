// pwr4tadj: start-up of the desktop program. Wires the window, the serial
// port and the clock to the program's object graph and runs the heartbeat.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "qt/AlignPanel.h"
#include "qt/AlignRun.h"
#include "qt/AssignDevicesDialog.h"
#include "qt/BenchDialog.h"
#include "qt/CommandLine.h"
#include "qt/ConstIniPlaces.h"
#include "qt/ExitSignals.h"
#include "qt/Guard.h"
#include "qt/InstanceLock.h"
#include "qt/MainWindow.h"
#include "qt/PortDiagnosis.h"
#include "qt/PortMap.h"
#include "qt/QtClock.h"
#include "qt/QtInstrumentLinks.h"
#include "qt/QtSerialPort.h"
#include "qt/RecordDialogs.h"
#include "qt/RecordPrintMenu.h"
#include "qt/SerialDevices.h"
#include "qt/SettingsLocation.h"
#include "qt/SimulatedBench.h"
#include "qt/SimulatedRadios.h"
#include "qt/StartupBox.h"
#include "qt/SweepCurvesOption.h"
#include "qt/Tour.h"
#include "shell/ConstIniSearch.h"
#include "instruments/BenchFile.h"
#include "shell/start.h"

int main(int argc, char** argv) {
  // Options first: --help, --version and mistakes need no display.
  pw::CommandLine options;
  switch (options.Parse(pw::CommandLine::Arguments(argc, argv))) {
    case pw::CommandLine::Outcome::Help:
    case pw::CommandLine::Outcome::Version:
      std::fputs(options.text().toLocal8Bit().constData(), stdout);
      return 0;
    case pw::CommandLine::Outcome::UsageError:
      std::fputs(options.text().toLocal8Bit().constData(), stderr);
      return 2;
    case pw::CommandLine::Outcome::Run:
      break;
  }
  // The production line's alignment needs no display and shows no window.
  if (options.align) return pw::AlignRun::Main(argc, argv, options);

  QApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("pwr4tadj"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PW_VERSION));
  // Ties the window to its desktop entry (icon and name on Wayland).
  QGuiApplication::setDesktopFileName(QStringLiteral("pwr4tadj"));
  // The program decides when it ends: always through its shutdown path.
  qapp.setQuitOnLastWindowClosed(false);

  // An unattended tour must never wait for a technician's OK.
  const bool autoClose = pw::AutoCloseStartupBoxes() || !options.tourDir.isEmpty();

  pw::PortMap portMap;
  for (const pw::CommandLine::PortOverride& p : options.ports) portMap.Set(p.portNum, p.device);

  // A second copy would fight the first over the port and the settings file:
  // it only says so and ends, touching neither.
  pw::InstanceLock instanceLock;
  if (!instanceLock.Take()) {
    pw::ShowStartupRefusal(pw::PwApp::kAlreadyRunning, autoClose);
    return 1;
  }

  const bool simulate = options.simulate;

  // Paths travel as UTF-8: the core turns them into wide paths on Windows.
  const pw::SettingsLocation settings = pw::SettingsLocation::ForThisRun(options.settingsDir);
  const std::string settingsFolder = QDir::toNativeSeparators(settings.folder).toStdString();
  const std::string settingsSeed = QDir::toNativeSeparators(settings.seedFile).toStdString();
  portMap.SetSettingsFolder(settingsFolder, settingsSeed);

  const pw::ConstIniSearch constIni = pw::ConstIniSearchForThisRun(simulate);

  pw::QtSerialPort realPort(portMap);
  pw::QtClock clock;
  pw::SimulatedRadios simulatedRadios;
  if (simulate) simulatedRadios.Start(portMap);
  pw::ISerialPort& port = simulatedRadios.Port(clock, realPort);
  pw::MainWindow window;
  pw::QtInstrumentLinks instrumentLinks;
  pw::PwApp app(port, clock, window, instrumentLinks, settingsFolder, constIni.Chosen());
  app.gCom.profMain.SeedFile = settingsSeed;
  pw::RecordDialogs recordDialogs(&window);
  app.records.SetDialogs(&recordDialogs);
  app.records.SetProgramVersion(PW_VERSION);
  // The box of a kept write failing on the way out closes with the program.
  app.records.SetExitNotice([](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });

  // When the system refuses a port, the status bar says why; the program's
  // own message about it stays as it is.
  bool reasonShown = false;
  QObject::connect(&realPort, &pw::QtSerialPort::openFailed, &window,
                   [&](const QString& device, QSerialPort::SerialPortError error) {
                     window.ShowReason(pw::PortDiagnosis::Describe(pw::PortDiagnosis::Gather(device, error)));
                     reasonShown = true;
                   });
  window.SetPortDevices([&](int portNo) {
    const QString device = portMap.DeviceFor(portNo);
    return pw::MainWindow::PortDevice{device, pw::SerialDevicePresent(device)};
  });
  QObject::connect(&window, &pw::MainWindow::assignDevicesRequested, &window, [&] {
    auto* dialog = new pw::AssignDevicesDialog(portMap, pw::SystemSerialDevices, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();  // not exec(): no second event loop around the heartbeat
  });

  // --simulate's radio test set, coupled to the simulated radio on the port
  // the program uses, with a bench file of its own unless --bench names one.
  std::unique_ptr<pw::SimulatedBench> testSet;
  if (simulate) {
    testSet = pw::SimulatedBench::Serve([&](const std::function<void(sim::Radio&)>& fn) {
      return simulatedRadios.WithRadio(app.main.ComPortNo(), fn);
    });
    if (testSet && options.benchFile.isEmpty()) app.benchFile = testSet->benchFile();
  }
  if (!options.benchFile.isEmpty()) app.benchFile = QDir::toNativeSeparators(options.benchFile).toStdString();
  QObject::connect(&window, &pw::MainWindow::benchInstrumentsRequested, &window, [&] {
    const std::string file = app.benchFile.empty() ? pw::DefaultBenchFilePath(settingsFolder) : app.benchFile;
    auto* dialog = new pw::BenchDialog(app.bench, file, &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();  // not exec(): the heartbeat runs on while it is open
  });

  window.SetStartupPhase(true);
  bool started = false;
  pw::Guarded("start-up", [&] { started = app.Main(); });
  window.SetStartupPhase(false);
  if (!started) {
    for (const std::string& message : window.TakeStartupMessages()) {
      const bool constIniRefused = message == pw::PwApp::kConstIniMissing;
      pw::ShowStartupRefusal(message, autoClose, constIniRefused ? pw::ConstIniRefusalDetails(constIni) : "");
    }
    return 1;
  }

  pw::SweepCurvesOption sweepCurves(app, window);
  pw::RecordPrintMenu printMenu(app, window);
  pw::AlignPanel alignPanel(app, window);

  int exitCode = 0;
  QTimer heartbeat;
  heartbeat.setInterval(pw::frmCom::kTimerIntervalMs);
  QObject::connect(&heartbeat, &QTimer::timeout, &window, [&] {
    pw::Guarded("heartbeat", [&] {
      app.Tick();
      sweepCurves.Follow();
      alignPanel.Follow();
    });
    // A reason for a failed open is old news once a port is open.
    if (reasonShown && port.IsOpen()) {
      window.ShowReason({});
      reasonShown = false;
    }
  });
  window.SetCloseHandler([&] {
    heartbeat.stop();
    simulatedRadios.StopPump();
    pw::Guarded("shutdown", [&] { app.ReleaseComForm(); });
    window.Attach(nullptr);
    QCoreApplication::exit(exitCode);
  });
  window.Attach(&app.main);
  // Logout, shutdown and Ctrl+C leave by File > Exit too; the exit status
  // says which signal it was, as a shell would.
  pw::ExitSignals exitSignals;
  exitSignals.Install([&](int sig) {
    exitCode = 128 + sig;
    window.exitAction()->trigger();
  });
  simulatedRadios.StartPump();
  heartbeat.start();
  if (simulate) {
    QString sample;
    if (constIni.SampleChosen()) {
      sample = QDir::toNativeSeparators(QString::fromStdString(constIni.Chosen()));
      std::fprintf(stderr, "pwr4tadj: no Const.ini found; the simulated radio runs on the sample constants in %s\n",
                   sample.toLocal8Bit().constData());
    }
    window.ShowSimulatedNotice(sample);
  }
  window.show();
  window.activateWindow();

  std::unique_ptr<pw::Tour> tour;
  if (!options.tourDir.isEmpty()) {
    tour = std::make_unique<pw::Tour>(app, window, options.tourDir, [&](int code) {
      exitCode = code;
      window.exitAction()->trigger();  // File > Exit, the technician's way out
    });
    tour->Start();
  }

  qapp.exec();
  return exitCode;
}
