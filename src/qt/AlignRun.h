// pwr4tadj --align: the one-button alignment for a production line. No
// window, no box and no display: it runs on QCoreApplication with a window
// that shows nothing and writes every message to standard error. It presses
// Connect, waits on the heartbeat for the first cycle, runs the plan's
// steps, prints one line per line of the report on standard output, saves
// the service record when asked and ends with an exit code a script tests
// (shell/AlignSummary.h).
//
// Nobody is at the bench: a keyed step runs only where the bench file says
// the transmit path is safe, and a guided step ends the plan.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "align/AlignStep.h"

namespace pw {

class CommandLine;
class PwApp;

class AlignRun : public QObject {
  Q_OBJECT

 public:
  // Why the plan stops at a guided step.
  static constexpr const char* kNobodyToGuide = "a guided step needs a technician at the bench";

  // The whole program for --align, in place of the window's; the exit code.
  static int Main(int argc, char** argv, const CommandLine& options);

  // finish gets the exit code once the bench is safe, the lines are printed
  // and the record is saved.
  AlignRun(PwApp& app, std::vector<AlignStep> steps, QString recordDir, std::function<void(int)> finish,
           QObject* parent = nullptr);
  void Start();
  // A signal: the plan stops and the run ends as the window's would.
  void Interrupt(int sig);

 private:
  enum class Phase { Connecting, Aligning, Done };

  void Poll();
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
  std::function<void(int)> finish_;
  QTimer heartbeat_;
  Phase phase_ = Phase::Connecting;
  bool planStarted_ = false;
};

}  // namespace pw
