// pwr4tadj --align: the one-button alignment for a production line. No
// window, no box and no display: it runs on QCoreApplication with a window
// that shows nothing and writes every message to standard error. It presses
// Connect, waits on the heartbeat for the first cycle, runs the plan's
// steps, prints one line per line of the report on standard output, saves
// the service record when asked and ends with an exit code a script tests
// (shell/AlignSummary.h).
//
// Nobody is at the bench: a keyed step runs only where the bench file says
// the transmit path is safe, and a step whose instrument is missing fails.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "align/AlignStep.h"

namespace pw {

class CommandLine;
class PwApp;

class AlignRun : public QObject {
  Q_OBJECT

 public:

  // The whole program for --align, in place of the window's; the exit code.
  static int Main(int argc, char** argv, const CommandLine& options);

  // Where the run's words go: standard output and standard error for the
  // program, recorders for the tests.
  struct Output {
    std::function<void(const std::string&)> line;     // a line of the report
    std::function<void(const std::string&)> message;  // what a box would have said
    std::function<void(int)> finish;                  // the exit code, once the bench is safe and all is said
  };

  AlignRun(PwApp& app, std::vector<AlignStep> steps, QString recordDir, Output output, QObject* parent = nullptr);
  // Presses Connect and starts the heartbeat.
  void Start();
  // What follows each heartbeat of the program, once the program's own
  // tick has run.
  void Poll();
  // A signal: the plan stops and the run ends as the window's would.
  void Interrupt(int sig);

 private:
  enum class Phase { Connecting, Aligning, Done };

  bool LinkDown() const;
  bool Settled() const;
  void StartPlan();
  void FollowPlan();
  void Finish(int code);
  void PrintReport() const;
  bool SaveRecord() const;

  PwApp& app_;
  std::vector<AlignStep> steps_;
  QString recordDir_;
  Output output_;
  QTimer heartbeat_;
  Phase phase_ = Phase::Connecting;
  bool planStarted_ = false;
};

}  // namespace pw
