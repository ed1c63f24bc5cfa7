// The one-button alignment: the plan that runs the four procedures and the
// three transmitter adjustments as a technician would, with the bench's
// instruments doing the setting and the reading. It turns values only
// through the console (as the arrow keys do) and presses Enter only through
// the console (as the Enter key does), so the radio and the image see the
// same sends, waits and procedure steps a technician would cause.
//
// Task() does one bounded step per heartbeat; nothing here waits. A step
// whose instrument is missing becomes guided: it shows what to do and waits
// for Enter(). Whatever ends the plan (its end, Stop, a lost link, an
// instrument failure) leaves the bench safe: PTT released, generator off.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "align/AlignChannel.h"
#include "align/AlignReport.h"
#include "align/AlignStep.h"
#include "align/AlignTargets.h"
#include "align/ValueTuner.h"
#include "instruments/BenchInstruments.h"
#include "model/IServiceLog.h"
#include "serial/clsCmcTick.h"

namespace pw {

class clsConsole;
class clsCmcNbx3Sequence;
class clsIndOp_RigR4T;

class AlignPlan : public IServiceLog {
 public:
  struct Links {
    clsConsole& console;
    clsCmcNbx3Sequence& seq;
    BenchInstruments& bench;
    IClock& clock;
  };

  // The reasons the plan says; tests and the panel compare against them.
  static constexpr const char* kNotConnected = "The radio is not connected: press Connect first.";
  static constexpr const char* kAlreadyRunning = "An alignment is already running.";
  static constexpr const char* kStopped = "stopped";
  static constexpr const char* kLinkLost = "the link to the radio was lost";
  static constexpr const char* kPathNotConfirmed = "the transmit path was not confirmed";

  explicit AlignPlan(const Links& links);

  // The model is made at start-up, after the plan.
  void AttachModel(clsIndOp_RigR4T& model) { model_ = &model; }
  // Told once, with the whole report, whenever a plan ends.
  void SetEndedHandler(std::function<void(const AlignReport&)> handler) { onEnded_ = std::move(handler); }

  // Starts the steps given, in the plan's order (none: the whole plan).
  // False with the reason when it cannot start: no radio connected, a plan
  // running, a [TARGETS] value that is not a number.
  bool Start(const std::vector<AlignStep>& steps, std::string& why);
  // Aborts at once: the bench is made safe, the running step's items are
  // put back, the report says why.
  void Stop(const std::string& why = kStopped);
  // The link to the radio failed: the plan ends, nothing is put back (the
  // radio no longer listens).
  void LinkLost();
  void Task();

  bool Running() const { return phase_ != Phase::Idle; }
  // The report of the plan running or of the last one; empty before any.
  const AlignReport& report() const { return report_; }
  // 0 to 100 over the lines of the plan.
  int Progress() const;

  // A guided step waits for the technician: what to do, and Enter to go on.
  bool WaitsForEnter() const { return phase_ == Phase::Guided; }
  const std::string& Guidance() const { return guidance_; }
  void Enter();

  // Keying waits for the technician to confirm that the transmitter's
  // output goes into a load or the power meter (once a plan).
  bool NeedsPathConfirmation() const;
  void ConfirmTransmitPath(bool confirmed);

  // The console line the plan turns now: the arrow keys on it are refused
  // while the plan runs, except on a guided step's own line.
  bool TurnsLine(int16_t line) const;

  // The live reading beside the target, "156049812Hz", or empty.
  const std::string& LiveReading() const { return live_; }
  // The line running now, or -1.
  int CurrentLine() const { return current_; }

  // IServiceLog: the plan follows the procedures it starts.
  void RadioRead() override {}
  void ProcedureStarted(ServiceProcedure procedure) override;
  void ProcedureWrote(int32_t /*eeAdr*/, uint8_t /*value*/) override {}
  void ProcedureEnded(ProcedureEnd how) override;
  void SweepStarted(int /*filter*/, int16_t /*min*/, int16_t /*max*/) override {}
  void SweepRead(int filter, int16_t value, int16_t level) override;
  void SweepChosen(int /*filter*/, int16_t /*low*/, int16_t /*high*/, int16_t /*chosen*/) override {}

 private:
  enum class Phase { Idle, Checking, Step, Guided };

  void Finish(AlignReport::Outcome outcome, const std::string& why);

  clsConsole& console_;
  clsCmcNbx3Sequence& seq_;
  BenchInstruments& bench_;
  IClock& clock_;
  clsIndOp_RigR4T* model_ = nullptr;
  std::function<void(const AlignReport&)> onEnded_;

  Phase phase_ = Phase::Idle;
  AlignReport report_;
  std::string guidance_;
  std::string live_;
  int current_ = -1;
};

}  // namespace pw
