#include "qt/AlignRun.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <memory>
#include <string>

#include "qt/CommandLine.h"
#include "qt/ConstIniPlaces.h"
#include "qt/ExitSignals.h"
#include "qt/Guard.h"
#include "qt/InstanceLock.h"
#include "qt/PortMap.h"
#include "qt/QtClock.h"
#include "qt/QtInstrumentLinks.h"
#include "qt/QtSerialPort.h"
#include "qt/SettingsLocation.h"
#include "qt/SimulatedBench.h"
#include "qt/SimulatedRadios.h"
#include "shell/AlignSummary.h"
#include "shell/HeadlessWindow.h"
#include "shell/MsgBoxApp.h"
#include "shell/start.h"

namespace pw {

namespace {

// Standard error is the production line's log: each message as its lines.
void PrintMessage(const std::string& text) {
  std::fprintf(stderr, "%s\n", QString::fromStdString(text).toLocal8Bit().constData());
  std::fflush(stderr);
}

// The report's lines are C-locale text already: printed byte for byte.
void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int AlignRun::Main(int argc, char** argv, const CommandLine& options) {
  QCoreApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("pwr4tadj"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PW_VERSION));

  HeadlessWindow window(PrintMessage);
  InstanceLock instanceLock;
  if (!instanceLock.Take()) {
    MsgBoxApp(window, PwApp::kAlreadyRunning);
    return kAlignCannotStart;
  }

  PortMap portMap;
  for (const CommandLine::PortOverride& p : options.ports) portMap.Set(p.portNum, p.device);
  const SettingsLocation settings = SettingsLocation::ForThisRun(options.settingsDir);
  const std::string settingsFolder = QDir::toNativeSeparators(settings.folder).toStdString();
  const std::string settingsSeed = QDir::toNativeSeparators(settings.seedFile).toStdString();
  portMap.SetSettingsFolder(settingsFolder, settingsSeed);
  const ConstIniSearch constIni = ConstIniSearchForThisRun(options.simulate);

  QtSerialPort realPort(portMap);
  QtClock clock;
  SimulatedRadios simulatedRadios;
  if (options.simulate) simulatedRadios.Start(portMap);
  QtInstrumentLinks instrumentLinks;
  PwApp app(simulatedRadios.Port(clock, realPort), clock, window, instrumentLinks, settingsFolder, constIni.Chosen());
  app.gCom.profMain.SeedFile = settingsSeed;
  app.records.SetProgramVersion(PW_VERSION);

  std::unique_ptr<SimulatedBench> testSet;
  if (options.simulate) {
    testSet = SimulatedBench::Serve([&](const std::function<void(sim::Radio&)>& fn) {
      return simulatedRadios.WithRadio(app.main.ComPortNo(), fn);
    });
    if (testSet) app.benchFile = testSet->benchFile();
  }
  if (!options.benchFile.isEmpty()) app.benchFile = QDir::toNativeSeparators(options.benchFile).toStdString();

  bool started = false;
  Guarded("start-up", [&] { started = app.Main(); });
  if (!started) {
    PrintMessage(ConstIniRefusalDetails(constIni));
    return kAlignCannotStart;
  }
  // The port the production line named; without one, the settings' choice.
  if (!options.ports.empty()) app.main.set_ComPortNo(static_cast<int16_t>(options.ports.front().portNum));

  AlignRun run(app, options.alignSteps, options.recordDir,
               {PrintLine, PrintMessage, [](int code) { QCoreApplication::exit(code); }});
  ExitSignals exitSignals;
  exitSignals.Install([&](int sig) { run.Interrupt(sig); });
  simulatedRadios.StartPump();
  run.Start();
  const int code = qapp.exec();
  simulatedRadios.StopPump();
  return code;
}

AlignRun::AlignRun(PwApp& app, std::vector<AlignStep> steps, QString recordDir, Output output, QObject* parent)
    : QObject(parent),
      app_(app),
      steps_(std::move(steps)),
      recordDir_(std::move(recordDir)),
      output_(std::move(output)) {
  heartbeat_.setInterval(frmCom::kTimerIntervalMs);
  connect(&heartbeat_, &QTimer::timeout, this, [this] {
    Guarded("heartbeat", [this] {
      app_.Tick();
      Poll();
    });
  });
}

void AlignRun::Start() {
  app_.main.cmd00_Click(frm::kButtonConnect);
  heartbeat_.start();
}

void AlignRun::Interrupt(int sig) { Finish(128 + sig); }

void AlignRun::Poll() {
  switch (phase_) {
    case Phase::Connecting:
      if (LinkDown()) {
        Finish(kAlignNoRadio);
      } else if (Settled()) {
        StartPlan();
      }
      break;
    case Phase::Aligning:
      FollowPlan();
      break;
    case Phase::Done:
      break;
  }
}

// A link failure resets the model to where it was before Connect; its
// message is already out.
bool AlignRun::LinkDown() const { return app_.gIndOp->opState() == op::Idle; }

// The first cycle is done and the model cycles: the console is live, ATIS is
// confirmed off and every item has been sent.
bool AlignRun::Settled() const {
  const clsIndOp_RigR4T& model = *app_.gIndOp;
  const op::State state = model.opState();
  if (state != op::CycleEnd && state != op::Procedure) return false;
  return !model.flgAtisWait() && !app_.myObjNbx3Seq.OpRunning() && !app_.gConsole.AnyChanged();
}

void AlignRun::StartPlan() {
  std::string why;
  // Nobody follows a guided step here: it fails, naming the instrument it needs.
  app_.align.SetUnattended(true);
  if (!app_.align.Start(steps_, why)) {
    output_.message(why);
    Finish(kAlignFailed);
    return;
  }
  planStarted_ = true;
  phase_ = Phase::Aligning;
  FollowPlan();
}

void AlignRun::FollowPlan() {
  AlignPlan& plan = app_.align;
  // Nobody can confirm where the transmitter's output goes: keyed steps run
  // only where the bench file declares the path safe.
  if (plan.NeedsPathConfirmation()) plan.ConfirmTransmitPath(false);
  if (!plan.Running()) Finish(AlignExitCode(plan.report()));
}

void AlignRun::Finish(int code) {
  if (phase_ == Phase::Done) return;
  phase_ = Phase::Done;
  heartbeat_.stop();
  // The plan stops (a signal may come while it runs), the transmitter is
  // released and the generator off before anything is printed.
  Guarded("shutdown", [this] { app_.ReleaseComForm(); });
  if (planStarted_) PrintReport();
  if (!recordDir_.isEmpty() && !SaveRecord() && code == kAlignPassed) code = kAlignFailed;
  output_.finish(code);
}

void AlignRun::PrintReport() const {
  for (const AlignLine& line : app_.align.report().lines) output_.line(AlignSummaryLine(line));
}

bool AlignRun::SaveRecord() const {
  if (!app_.records.record()) return true;  // no radio was read: there is nothing to keep
  QDir().mkpath(recordDir_);
  const std::string path = app_.records.SaveInFolder(QDir::toNativeSeparators(recordDir_).toStdString());
  if (path.empty()) return false;
  output_.message("service record: " + path);
  return true;
}

}  // namespace pw
