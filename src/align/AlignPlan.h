// The one-button alignment: the plan that runs the four procedures and the
// three transmitter adjustments as a technician would, with the bench's
// instruments doing the setting and the reading. It turns values only
// through the console (as the arrow keys do) and presses Enter only through
// the console (as the Enter key does), so the radio and the image see the
// same sends, waits and procedure steps a technician would cause.
//
// Each line of the plan runs a script: a table of stages, each a polled
// step that answers wait, next or fail, with a time limit of its own so that
// nothing the radio or an instrument fails to do can hold the plan. Task()
// runs the stages on the heartbeat; nothing here waits. A line whose
// instrument is missing becomes guided: it shows what to do and waits for
// Enter(). A line that fails or is stopped puts the console's items back as
// they were when it began (a lost link puts nothing back: the radio no
// longer listens). Whatever ends the plan leaves the bench safe: PTT
// released, generator off.
#pragma once

#include <array>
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
  static constexpr const char* kDispParaShown = "The parameter display is shown: press Disp para to return first.";
  static constexpr const char* kAlreadyRunning = "An alignment is already running.";
  static constexpr const char* kStopped = "stopped";
  static constexpr const char* kLinkLost = "the link to the radio was lost";
  static constexpr const char* kPathNotConfirmed = "the transmit path was not confirmed";
  static constexpr const char* kNotRun = "not run: the plan ended before it";

  explicit AlignPlan(const Links& links);

  // The model is made at start-up, after the plan.
  void AttachModel(clsIndOp_RigR4T& model) { model_ = &model; }
  // Nobody at the bench (a production line): a line whose instrument is
  // missing fails, naming it, instead of waiting for a technician.
  void SetUnattended(bool unattended) { unattended_ = unattended; }
  // Told once, with the whole report, whenever a plan ends.
  void SetEndedHandler(std::function<void(const AlignReport&)> handler) { onEnded_ = std::move(handler); }

  // Starts the steps given, in the plan's order (none: the whole plan).
  // False with the reason when it cannot start: no radio connected, a plan
  // running, a [TARGETS] value that is not a number.
  bool Start(const std::vector<AlignStep>& steps, std::string& why);
  // Aborts at once: the bench is made safe, the report says why; the
  // running line's items are put back over the next few heartbeats.
  void Stop(const std::string& why = kStopped);
  // The link to the radio failed: the plan ends, nothing is put back.
  void LinkLost();
  void Task();

  bool Running() const { return phase_ != Phase::Idle; }
  // The report of the plan running or of the last one; empty before any.
  const AlignReport& report() const { return report_; }
  // 0 to 100 over the lines of the plan.
  int Progress() const;

  // A guided line waits for the technician: what to do, and Enter to go on.
  bool WaitsForEnter() const { return guidedWaiting_; }
  const std::string& Guidance() const { return guidance_; }
  void Enter();

  // Keying waits for the technician to confirm that the transmitter's
  // output goes into a load or the power meter (once a plan).
  bool NeedsPathConfirmation() const;
  void ConfirmTransmitPath(bool confirmed);

  // The console line the plan turns: the arrow keys on it are refused while
  // the plan runs, except on the line a guided step asks the technician to
  // turn.
  bool TurnsLine(int16_t line) const;

  // The live reading beside the target, "156049812Hz", or empty.
  const std::string& LiveReading() const { return live_; }
  // The report line running now, or -1.
  int CurrentLine() const { return Running() ? static_cast<int>(index_) : -1; }

  // IServiceLog: the plan follows the procedures it starts.
  void RadioRead() override {}
  void ProcedureStarted(ServiceProcedure procedure) override;
  void ProcedureWrote(int32_t /*eeAdr*/, uint8_t /*value*/) override {}
  void ProcedureEnded(ProcedureEnd how) override;
  void SweepStarted(int /*filter*/, int16_t /*min*/, int16_t /*max*/) override {}
  void SweepRead(int filter, int16_t value, int16_t level) override;
  void SweepChosen(int /*filter*/, int16_t /*low*/, int16_t /*high*/, int16_t /*chosen*/) override {}

 private:
  enum class Phase { Idle, Checking, Line, Restoring };
  enum class Result { Wait, Next, Fail };
  struct Stage {
    const char* what;  // for the reason of a stage that ran out of time
    std::function<Result()> run;
    int32_t limitMs = 10000;
  };
  using Script = std::vector<Stage>;
  // How long a stage may take where a person or a long measurement is
  // waited for.
  static constexpr int32_t kTuneMs = 180000;

  // One line of the plan: a step, and for Power the level it sets.
  struct Work {
    AlignStep step = AlignStep::Txf;
    int level = -1;  // 0 High, 1 Low, 2 E-Low
  };

  // What a tuning stage turns, against which meter and target.
  struct Tune {
    int16_t line = -1;
    Role meter = Role::Counter;
    double target = 0;
    double tolerance = 0;
    bool txf = false;          // keyed for each reading only; tolerance at least half a count's step
    bool keyedAlready = false;  // the script keyed before and releases after
    std::optional<double> limit;
    int decimals = 0;  // of the readings as the report shows them
    const char* unit = "Hz";
  };

  // Start and the plan's end.
  std::vector<Work> Plan(const std::vector<AlignStep>& steps) const;
  void BeginChecks();
  void CheckTask();
  void Finish(AlignReport::Outcome outcome, const std::string& why);
  void EndedNow();

  // Lines.
  void BeginLine();
  void LineTask();
  void PassLine();
  void FailLine(const std::string& why, AlignLineState state = AlignLineState::Failed);
  void NextLine();
  // An instrument failed: the bench has been made safe and has its message;
  // the line fails and the plan ends after it.
  Result InstrumentFailed(Role role);
  // A bench operation's state as a stage's answer.
  Result OpResult(Role role);
  // The line fails for this reason; what it turned is put back.
  Result Failed(const std::string& why);
  void PollLive(Role meter);
  AlignLine& Current() { return report_.lines[index_]; }
  const Work& CurrentWork() const { return work_[index_]; }
  std::optional<std::string> Refusal(const Work& work) const;
  bool Guided(const Work& work) const;
  // "the Frequency counter and the PTT": what a guided line lacks.
  std::string MissingInstruments(const Work& work) const;
  std::vector<Role> RolesOf(AlignStep step) const;

  // The scripts (AlignScripts.cpp).
  Script ScriptOf(const Work& work);
  Script TxfScript(bool guided);
  Script BpfScript(bool guided);
  Script SqlScript(bool guided);
  Script PowerScript(int level, bool guided);
  Script ModScript(bool guided);
  Script AtisScript(bool guided);
  void AtisModes(Script& script, bool guided);

  // Stages.
  Stage NoProcedure();
  Stage SelectChannel();
  // The generator on the frequency at the level, output on (guided: asked for).
  void AddSignal(Script& s, int32_t hz, double dbm, bool guided);
  Stage GeneratorOff(bool guided);
  Stage SetItem(const char* what, std::function<int16_t()> line, int16_t value);
  Stage PressEnter(const char* what, std::function<int16_t()> line);
  Stage WaitFor(const char* what, std::function<bool()> condition, int32_t limitMs = 10000);
  Stage WaitProcedureEnd(int32_t limitMs);
  Stage Bench(const char* what, Role role, std::function<bool()> start);
  Stage Key(bool atis);
  // Starts keying: none once started, otherwise wait (the technician is
  // asked about the transmit path) or the line's failure.
  std::optional<Result> StartKeying(bool atis);
  Stage Release();
  Stage Settle(Role role);
  Stage Guide(std::function<std::string()> text, int16_t line, Role liveMeter);
  Stage TuneStage(std::function<Tune()> tune);
  Stage Note(std::function<void()> action);

  // Tuning (AlignTune.cpp).
  Result TuneTask();
  Result TuneMeasured(double reading);
  int MaxReadings(const Tune& tune) const;

  // Restoring what a failed or stopped line turned.
  void SnapshotItems();
  void BeginRestore();
  void RestoreTask();

  // Small reads of the radio's state.
  bool AllSent() const;
  bool ProcedureRuns() const;
  std::string ProcedureEndText(ProcedureEnd how) const;
  std::string ItemValues(int16_t first, int count) const;
  std::string ImageValues(int32_t adr, int count) const;
  std::string Figure(double value, const Tune& tune) const;
  bool MeterAvailable(Role role) const { return available_[static_cast<int>(role)]; }
  uint32_t Now() const;

  clsConsole& console_;
  clsCmcNbx3Sequence& seq_;
  BenchInstruments& bench_;
  IClock& clock_;
  clsIndOp_RigR4T* model_ = nullptr;
  std::function<void(const AlignReport&)> onEnded_;

  Phase phase_ = Phase::Idle;
  AlignReport report_;
  AlignTargets targets_;
  bool japan_ = false;
  std::vector<Work> work_;
  std::size_t index_ = 0;
  std::array<bool, kRoleCount> available_{};
  std::array<bool, kRoleCount> checking_{};

  Script script_;
  std::size_t stage_ = 0;
  bool stageEntered_ = false;
  clsCmcTick stageLimit_;
  clsCmcTick settle_;

  std::optional<AlignChannel::Channel> channel_;
  std::optional<ServiceProcedure> procedure_;  // the procedure the line started
  std::optional<ProcedureEnd> procedureEnd_;

  // The tuning stage that runs.
  enum class TunePhase { Apply, Applied, Key, Keyed, Measure, Measured };
  Tune tune_;
  ValueTuner tuner_;
  ValueTuner::Answer answer_;
  TunePhase tunePhase_ = TunePhase::Apply;
  int16_t tuneBand_ = -1;
  std::vector<std::string> befores_, afters_;  // per tuned item of the line (ATIS has one per mode)

  bool guidedWaiting_ = false;
  bool enterPressed_ = false;
  std::string guidance_;
  int16_t guidedLine_ = -1;
  std::string live_;
  bool liveStarted_ = false;
  Tune liveTune_;

  bool unattended_ = false;
  bool pathRefused_ = false;
  bool pathAnswered_ = false;

  // Restoring.
  std::vector<std::pair<int16_t, int16_t>> snapshot_;  // line, value
  std::optional<std::pair<int16_t, int16_t>> atisLevel_;
  int16_t tuneStartTxf_ = -1;  // TXF's base when its tuning began  // the ATIS mode's level line and its value at its start
  int restoreStep_ = 0;
  clsCmcTick restoreLimit_;
  bool endAfterRestore_ = false;

  uint32_t startedAt_ = 0;
  uint32_t lastTickAt_ = 0;
};

}  // namespace pw
