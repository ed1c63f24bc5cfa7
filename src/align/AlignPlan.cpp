/*
 * Runs the one-button alignment as a phase machine that Task() polls on each heartbeat. Start
 * checks the radio's state and the [TARGETS] values, builds one work item and one report line per
 * line of the plan, and asks each needed instrument to identify itself; CheckTask then records
 * which answered and begins the first line. A line either fails before it turns anything or runs
 * its script of stages, a bounded number per heartbeat. A passing line moves on to the next, while
 * a failing line enters Restoring, which puts the snapshotted console items back in steps and then
 * continues or ends the plan. Finish marks unreached lines skipped, sets the outcome and tells the
 * ended handler; elapsed and keyed time accrue only while the outcome is still Running.
 */
#include "align/AlignPlan.h"

#include <algorithm>
#include <map>

#include "clone/clsCmcNbx3Sequence.h"
#include "console/clsConsole.h"
#include "model/clsIndOp_RigR4T.h"
#include "platform/IWindow.h"

namespace pw {

namespace {

// Stages that finish at once run on in the same heartbeat, as the model's
// task steps through states that finish at once; a bound keeps one
// heartbeat short whatever a script holds.
constexpr int kStagesPerTick = 16;
// Putting a line's items back waits for the radio at most this long.
constexpr int32_t kRestoreLimitMs = 8000;

struct LineName {
  const char* name;
  const char* title;
};

// The level is clamped to 0..2, so an out-of-range Power level takes the nearest level's name
// rather than reading past the table.
LineName NameOf(AlignStep step, int level) {
  switch (step) {
    case AlignStep::Txf:
      return {"txf", "TXF"};
    case AlignStep::Bpf:
      return {"bpf", "BPF ALL"};
    case AlignStep::Sql:
      return {"sql", "SQL"};
    case AlignStep::Power: {
      static constexpr LineName kLevels[] = {{"power-hi", "Power(Hi)"}, {"power-lo", "Power(LO)"}, {"power-el", "Power(EL)"}};
      return kLevels[std::clamp(level, 0, 2)];
    }
    case AlignStep::Mod:
      return {"mod", "MOD"};
    case AlignStep::Atis:
      return {"atis", "ATIS"};
  }
  // Reached only for a step value outside the listed cases; the report line then gets empty names.
  return {"", ""};
}

}  // namespace

// stageLimit_, settle_ and restoreLimit_ are countdowns on the same clock that Now() reads.
AlignPlan::AlignPlan(const Links& links)
    : console_(links.console),
      seq_(links.seq),
      bench_(links.bench),
      clock_(links.clock),
      stageLimit_(links.clock),
      settle_(links.clock),
      restoreLimit_(links.clock) {}

// Truncated to 32 bits; the elapsed figures are differences taken in unsigned arithmetic, so they
// stay right across a wrap of the counter.
uint32_t AlignPlan::Now() const { return static_cast<uint32_t>(clock_.GetTickCount()); }

// ---------------------------------------------------------------- start and end

std::vector<AlignPlan::Work> AlignPlan::Plan(const std::vector<AlignStep>& steps) const {
  // Walks kAlignPlan, so lines come in the plan's order whatever order the caller gives; an empty
  // list takes every step. Power expands to three works with levels 0, 1 and 2, and every other
  // step to one with level -1: {Mod} gives one work and {Power} gives three.
  std::vector<Work> work;
  for (AlignStep step : kAlignPlan) {
    if (!steps.empty() && std::find(steps.begin(), steps.end(), step) == steps.end()) continue;
    if (step == AlignStep::Power) {
      for (int level = 0; level < 3; ++level) work.push_back({step, level});
    } else {
      work.push_back({step, -1});
    }
  }
  return work;
}

bool AlignPlan::Start(const std::vector<AlignStep>& steps, std::string& why) {
  if (Running()) {
    why = kAlreadyRunning;
    return false;
  }
  // With no model attached, this check is passed over and the next one refuses with kNotConnected.
  if (model_ && model_->RigR4TProp_DispPara()) {
    why = kDispParaShown;
    return false;
  }
  if (!model_ || !model_->RigR4TProp_EditEnabled() || model_->flgCommError() || model_->flgAtisWait()) {
    why = kNotConnected;
    return false;
  }
  // Copying into a map means a duplicated key keeps its first value, because emplace does not
  // overwrite.
  std::map<std::string, std::string> section;
  for (const auto& [key, value] : bench_.Config().Targets) section.emplace(key, value);
  AlignTargetsReading reading = ReadAlignTargets(section);
  if (!reading.badKey.empty()) {
    why = "The bench file's [TARGETS] value of " + reading.badKey + " is not a number it may hold.";
    return false;
  }
  targets_ = reading.targets;
  // Read once per plan; every refusal during the plan uses this value.
  japan_ = model_->eep().RigR4TEep_GetIfJpn();
  work_ = Plan(steps);
  report_ = AlignReport{};
  // Report lines are pushed in work order, so index_ addresses work_ and report_.lines alike.
  for (const Work& w : work_) {
    AlignLine line;
    line.name = NameOf(w.step, w.level).name;
    line.title = NameOf(w.step, w.level).title;
    report_.lines.push_back(line);
  }
  index_ = 0;
  // Both marks start at the same instant, so the first heartbeat adds only the time since Start to
  // the totals.
  startedAt_ = lastTickAt_ = Now();
  pathRefused_ = false;
  pathAnswered_ = false;
  live_.clear();
  guidance_.clear();
  guidedWaiting_ = false;
  bench_.BeginPlan();
  BeginChecks();
  return true;
}

// Every instrument the chosen lines need is asked who it is; one that does
// not answer makes its lines guided.
void AlignPlan::BeginChecks() {
  available_.fill(false);
  checking_.fill(false);
  for (const Work& w : work_) {
    // A role is checked only if some chosen line needs it and the bench has it configured.
    for (Role role : RolesOf(w.step)) checking_[static_cast<int>(role)] = bench_.HasRole(role);
  }
  // Each role is identified once, however many lines need it.
  for (Role role : kRoles) {
    if (checking_[static_cast<int>(role)]) bench_.StartIdentify(role);
  }
  phase_ = Phase::Checking;
}

void AlignPlan::CheckTask() {
  for (Role role : kRoles) {
    // Waits until every role being checked has finished identifying.
    if (checking_[static_cast<int>(role)] && !bench_.IdentifyDone(role)) return;
  }
  for (Role role : kRoles) {
    const int i = static_cast<int>(role);
    // A role counts as available only if it was checked and its identify ended Done; a role no
    // line needs stays unavailable.
    available_[i] = checking_[i] && bench_.State(role) == BenchInstruments::OpState::Done;
    if (!bench_.HasRole(role)) continue;
    // Every configured role is listed in the report, including roles no chosen line used.
    report_.instruments.push_back({RoleName(role), bench_.Config()[role].Address, bench_.IdentityOf(role)});
  }
  BeginLine();
}

void AlignPlan::Stop(const std::string& why) {
  if (!Running()) return;
  bench_.MakeSafe();
  // Already ended, and only putting back what its last line turned.
  if (report_.outcome != AlignReport::Outcome::Running) return;
  // Aborting the running line through FailLine starts its restore; Finish then leaves the phase at
  // Restoring.
  if (phase_ == Phase::Line) FailLine(why, AlignLineState::Aborted);
  // A line that failed is still putting its items back: the plan ends there.
  endAfterRestore_ = true;
  Finish(AlignReport::Outcome::Aborted, why);
}

void AlignPlan::LinkLost() {
  if (!Running()) return;
  bench_.MakeSafe();
  const bool ended = report_.outcome != AlignReport::Outcome::Running;
  if (phase_ == Phase::Line) {
    // The line is marked directly rather than through FailLine, which would begin a restore.
    Current().state = AlignLineState::Aborted;
    Current().reason = kLinkLost;
  }
  // The radio no longer listens: nothing is put back.
  phase_ = Phase::Idle;
  if (!ended) Finish(AlignReport::Outcome::LinkLost, kLinkLost);
}

// The report is complete: the lines not reached are skipped, the record is
// told. Putting back what the last line turned may still go on.
void AlignPlan::Finish(AlignReport::Outcome outcome, const std::string& why) {
  bench_.MakeSafe();
  for (AlignLine& line : report_.lines) {
    // These three states are the unfinished ones; lines already Passed, Failed or Aborted keep
    // their state.
    if (line.state == AlignLineState::Waiting || line.state == AlignLineState::Running ||
        line.state == AlignLineState::Guided) {
      line.state = AlignLineState::Skipped;
      line.reason = kNotRun;
    }
  }
  report_.outcome = outcome;
  report_.reason = why;
  guidedWaiting_ = false;
  guidance_.clear();
  EndedNow();
  // A Restoring phase survives, so the last line's items go on being put back after the report is
  // complete.
  if (phase_ != Phase::Restoring) phase_ = Phase::Idle;
  if (onEnded_) onEnded_(report_);
}

void AlignPlan::EndedNow() {
  const uint32_t now = Now();
  report_.totalMs = static_cast<int32_t>(now - startedAt_);
  // Adds the keyed stretch since the last heartbeat, which Task would otherwise never count once
  // the outcome changes.
  if (bench_.Keyed()) report_.keyedMs += static_cast<int32_t>(now - lastTickAt_);
  lastTickAt_ = now;
}

// ---------------------------------------------------------------- the heartbeat

void AlignPlan::Task() {
  if (phase_ == Phase::Idle) return;
  // After the plan ends, restoring heartbeats add nothing to totalMs or keyedMs.
  if (report_.outcome == AlignReport::Outcome::Running) {
    const uint32_t now = Now();
    if (bench_.Keyed()) report_.keyedMs += static_cast<int32_t>(now - lastTickAt_);
    lastTickAt_ = now;
    report_.totalMs = static_cast<int32_t>(now - startedAt_);
  }
  switch (phase_) {
    case Phase::Checking:
      CheckTask();
      break;
    case Phase::Line:
      LineTask();
      break;
    case Phase::Restoring:
      RestoreTask();
      break;
    case Phase::Idle:
      break;
  }
}

// A line in any final state counts as done; integer division rounds down, so 2 of 7 lines gives
// 200/7 = 28.
int AlignPlan::Progress() const {
  if (report_.lines.empty()) return 0;
  std::size_t done = 0;
  for (const AlignLine& line : report_.lines) {
    if (line.state != AlignLineState::Waiting && line.state != AlignLineState::Running &&
        line.state != AlignLineState::Guided) {
      ++done;
    }
  }
  return static_cast<int>(done * 100 / report_.lines.size());
}

// ---------------------------------------------------------------- lines

std::vector<Role> AlignPlan::RolesOf(AlignStep step) const {
  switch (step) {
    case AlignStep::Txf:
      return {Role::Counter, Role::Ptt};
    case AlignStep::Bpf:
    case AlignStep::Sql:
      return {Role::Generator};
    case AlignStep::Power:
      return {Role::PowerMeter, Role::Ptt};
    case AlignStep::Mod:
      return {Role::ModulationMeter, Role::Generator, Role::Ptt};
    case AlignStep::Atis:
      // ATIS keys through the PTT only when the bench configuration says its ATIS needs PTT.
      if (!bench_.Config()[Role::Ptt].AtisNeedsPtt) return {Role::ModulationMeter};
      return {Role::ModulationMeter, Role::Ptt};
  }
  return {};
}

std::string AlignPlan::MissingInstruments(const Work& work) const {
  std::string names;
  for (Role role : RolesOf(work.step)) {
    // The first missing role gets "the " and each later one gets " and the ", so two missing roles
    // read "the X and the Y".
    if (!MeterAvailable(role)) names += (names.empty() ? "the " : " and the ") + std::string(RoleName(role));
  }
  return names;
}

// A line is guided when any one of its roles is unavailable.
bool AlignPlan::Guided(const Work& work) const {
  for (Role role : RolesOf(work.step)) {
    if (!MeterAvailable(role)) return true;
  }
  return false;
}

std::optional<std::string> AlignPlan::Refusal(const Work& work) const {
  const AlignTargets::Refusal refusal = targets_.RefusalOf(work.step, japan_);
  if (refusal.why == AlignTargets::Refusal::Why::None) return std::nullopt;
  std::string keys;
  // Several missing keys are joined with ", " into one reason.
  for (const std::string& key : refusal.keys) keys += (keys.empty() ? "" : ", ") + key;
  if (refusal.why == AlignTargets::Refusal::Why::AboveMarineLimit) {
    return "refused: " + keys + " is above what marine VHF allows";
  }
  return "refused: [TARGETS] needs " + keys;
}

void AlignPlan::BeginLine() {
  // Past the last work the plan ends; it passes only if every line passed.
  if (index_ >= work_.size()) {
    bool passed = true;
    for (const AlignLine& line : report_.lines) passed = passed && line.state == AlignLineState::Passed;
    Finish(passed ? AlignReport::Outcome::Passed : AlignReport::Outcome::Failed, "");
    return;
  }
  phase_ = Phase::Line;
  const Work& work = CurrentWork();
  AlignLine& line = Current();
  // Nothing of an earlier line is put back if this one fails before it turns anything.
  snapshot_.clear();
  procedure_.reset();
  procedureEnd_.reset();
  befores_.clear();
  afters_.clear();
  atisLevel_.reset();
  tuneStartTxf_ = -1;
  liveStarted_ = false;
  live_.clear();
  // A refusal, an unusable channel or an unattended guided line fails before SnapshotItems runs,
  // so the restore that follows has an empty snapshot to put back.
  if (const std::optional<std::string> refused = Refusal(work)) {
    FailLine(*refused);
    return;
  }
  // BPF and SQL do not key the transmitter, so their channel is chosen unkeyed.
  const bool keyed = work.step != AlignStep::Bpf && work.step != AlignStep::Sql;
  channel_ = AlignChannel(model_->eep()).ForStep(targets_.channel, *model_, keyed);
  if (!channel_) {
    FailLine(targets_.channel.empty() ? "no channel of the console's group may be used"
                                      : "the channel " + targets_.channel + " cannot be used");
    return;
  }
  // The report records the channel of the first line that found one.
  if (report_.channel.empty()) report_.channel = channel_->name;
  line.guided = Guided(work);
  if (line.guided && unattended_) {
    FailLine("needs " + MissingInstruments(work) + ": nobody is at the bench to follow a guided step");
    return;
  }
  line.state = line.guided ? AlignLineState::Guided : AlignLineState::Running;
  SnapshotItems();
  script_ = ScriptOf(work);
  stage_ = 0;
  stageEntered_ = false;
}

void AlignPlan::LineTask() {
  // The line's procedure ended otherwise than finished (the radio did not
  // confirm an ATIS mode): the line cannot pass.
  if (procedureEnd_ && *procedureEnd_ != ProcedureEnd::Finished) {
    Failed(ProcedureEndText(*procedureEnd_));
    return;
  }
  // Runs up to kStagesPerTick stages this heartbeat; the phase test stops the loop once a stage
  // has failed the line or otherwise left the Line phase.
  for (int i = 0; i < kStagesPerTick && phase_ == Phase::Line; ++i) {
    if (stage_ >= script_.size()) {
      PassLine();
      return;
    }
    Stage& stage = script_[stage_];
    if (!stageEntered_) {
      stageEntered_ = true;
      // The limit is set only on entering a stage, so it counts down across heartbeats while the
      // stage keeps answering Wait.
      stageLimit_.set_counter(stage.limitMs);
    }
    switch (stage.run()) {
      case Result::Wait:
        // Time is judged only when a stage waits; a stage that finishes on the heartbeat its limit
        // reaches zero still counts as done.
        if (phase_ == Phase::Line && stageEntered_ && stageLimit_.counter() == 0) {
          FailLine(std::string("no end to: ") + stage.what);
        }
        return;
      case Result::Next:
        ++stage_;
        stageEntered_ = false;
        break;
      case Result::Fail:
        return;  // the stage said why
    }
  }
}

void AlignPlan::PassLine() {
  AlignLine& line = Current();
  line.state = AlignLineState::Passed;
  guidedWaiting_ = false;
  guidance_.clear();
  NextLine();
}

// Every line failure goes through BeginRestore, so the phase always becomes Restoring and the
// bench is made safe.
void AlignPlan::FailLine(const std::string& why, AlignLineState state) {
  AlignLine& line = Current();
  line.state = state;
  line.reason = why;
  guidedWaiting_ = false;
  guidance_.clear();
  BeginRestore();
}

AlignPlan::Result AlignPlan::Failed(const std::string& why) {
  FailLine(why);
  return Result::Fail;
}

AlignPlan::Result AlignPlan::InstrumentFailed(Role role) {
  std::string why = bench_.Failure(role);
  // The bench may have no message for the failure; the role's name then serves as the reason.
  if (why.empty()) why = std::string(RoleName(role)) + " failed";
  // Set before FailLine so that the restore ends the plan instead of going on to the next line;
  // Finish runs at once, with the phase still Restoring.
  endAfterRestore_ = true;
  FailLine(why);
  Finish(AlignReport::Outcome::Failed, why);
  return Result::Fail;
}

void AlignPlan::NextLine() {
  ++index_;
  BeginLine();
}

// ---------------------------------------------------------------- guided lines and the path

void AlignPlan::Enter() {
  // A press while no guided step waits is dropped, so it cannot carry over into a later guided
  // step.
  if (guidedWaiting_) enterPressed_ = true;
}

bool AlignPlan::NeedsPathConfirmation() const {
  // A plan that has ended asks nothing, even while it puts items back.
  return Running() && report_.outcome == AlignReport::Outcome::Running && !pathAnswered_ &&
         bench_.NeedsPathConfirmation();
}

void AlignPlan::ConfirmTransmitPath(bool confirmed) {
  // Answered once per plan (Start clears it); a refusal is kept for the keying stages to act on.
  pathAnswered_ = true;
  pathRefused_ = !confirmed;
  if (confirmed) bench_.ConfirmTransmitPath();
}

bool AlignPlan::TurnsLine(int16_t line) const {
  if (!Running()) return false;
  // The one exception is the line a waiting guided step asks the technician to turn; a negative
  // line is never turned.
  if (guidedWaiting_ && line == guidedLine_) return false;
  return line >= 0;
}

// ---------------------------------------------------------------- the procedures

void AlignPlan::ProcedureStarted(ServiceProcedure procedure) {
  if (phase_ != Phase::Line) return;
  // A new procedure clears the end of any earlier one; procedures started outside a line are
  // ignored.
  procedure_ = procedure;
  procedureEnd_.reset();
}

void AlignPlan::ProcedureEnded(ProcedureEnd how) {
  // An end is kept only for a procedure this line started.
  if (phase_ == Phase::Line && procedure_) procedureEnd_ = how;
}

void AlignPlan::SweepRead(int /*filter*/, int16_t value, int16_t level) {
  if (phase_ == Phase::Line) live_ = "SD " + std::to_string(level) + " at " + std::to_string(value);
}

bool AlignPlan::AllSent() const {
  // All sent means no console change pending, no sequence operation running and no ATIS wait.
  return !console_.AnyChanged() && !seq_.OpRunning() && !model_->flgAtisWait();
}

std::string AlignPlan::ItemValues(int16_t first, int count) const {
  std::vector<std::string> values;
  for (int16_t i = first; i < first + count; ++i) values.push_back(std::to_string(console_.Value(i)));
  return CommaJoined(values);
}

std::string AlignPlan::ImageValues(int32_t adr, int count) const {
  const clsCmcEeprom* image = console_.myEeprom;
  std::vector<std::string> values;
  // Without an image every address reads as 0.
  for (int32_t a = adr; a < adr + count; ++a) values.push_back(std::to_string(image ? image->ReadByte(a) : 0));
  return CommaJoined(values);
}

bool AlignPlan::ProcedureRuns() const { return model_->procStep() != proc::None; }

std::string AlignPlan::ProcedureEndText(ProcedureEnd how) const {
  switch (how) {
    case ProcedureEnd::Finished:
      return "finished";
    case ProcedureEnd::NotConfirmed:
      return "the radio did not confirm the mode";
    case ProcedureEnd::LinkError:
      return kLinkLost;
    default:
      return "the procedure was interrupted";
  }
}

// ---------------------------------------------------------------- putting items back

// The items a line may turn, as they are when it begins. The procedure
// lines have no value of their own, except TXF's base and ATIS's level of
// the mode that runs, which are kept as their procedures reach them.
void AlignPlan::SnapshotItems() {
  snapshot_.clear();
  // These four procedure lines are skipped because their procedures own them; TXF's base and the
  // ATIS level are kept separately as they are reached.
  const int16_t procedureLines[] = {model_->idxTxf(), model_->idxSweepItem(), model_->idxSql(), model_->idxAtis()};
  for (int16_t i = 0; i < console_.ListCount(); ++i) {
    if (std::find(std::begin(procedureLines), std::end(procedureLines), i) != std::end(procedureLines)) continue;
    snapshot_.emplace_back(i, console_.Value(i));
  }
}

void AlignPlan::BeginRestore() {
  phase_ = Phase::Restoring;
  restoreStep_ = 0;
  // The restore as a whole gets 8000 ms; after that each of its waits is passed over so that it
  // cannot hang.
  restoreLimit_.set_counter(kRestoreLimitMs);
  // A line that fails keyed releases at once; one that fails with the
  // generator on turns it off.
  bench_.MakeSafe();
}

void AlignPlan::RestoreTask() {
  const bool late = restoreLimit_.counter() == 0;
  const int16_t txf = model_->idxTxf();
  switch (restoreStep_) {
    case 0:  // TXF's base and the ATIS mode's level go back while their procedures run
      if (proc::InTxf(model_->procStep()) && tuneStartTxf_ >= 0 && console_.Value(txf) != tuneStartTxf_) {
        console_.set_Value(txf, tuneStartTxf_);
      }
      if (atisLevel_ && proc::InAtis(model_->procStep()) && console_.Value(atisLevel_->first) != atisLevel_->second) {
        console_.set_Value(atisLevel_->first, atisLevel_->second);
      }
      // While TXF's procedure runs, the restore waits until the radio has written TXF before going
      // on.
      if (proc::InTxf(model_->procStep()) && !model_->RigR4TProp_TxfWritten() && !late) return;
      if (!AllSent() && !late) return;
      restoreStep_ = 1;
      [[fallthrough]];
    case 1:  // what still runs ends as the technician would end it
      // Reload is pressed only if a procedure still runs, ending it as a technician would.
      if (ProcedureRuns()) model_->RigOpFunc_ClickCmd00(frm::kButtonReload);
      restoreStep_ = 2;
      [[fallthrough]];
    case 2:  // the channel group first: choosing it puts the channel to its first
      // Only the dial-mode line is set here; the returns in steps 2 and 3 let it be sent before
      // the other lines are compared, so the channel the group change sets is then put back too.
      for (const auto& [line, value] : snapshot_) {
        if (line == model_->idxDialMode() && console_.Value(line) != value) console_.set_Value(line, value);
      }
      restoreStep_ = 3;
      return;
    case 3:
      if (!AllSent() && !late) return;
      for (const auto& [line, value] : snapshot_) {
        if (console_.Value(line) != value) console_.set_Value(line, value);
      }
      restoreStep_ = 4;
      return;
    case 4:
      if (!AllSent() && !late) return;
      break;
  }
  // A stopped, ended or instrument-failed plan goes idle here; otherwise a failed line does not
  // end the plan, and the plan goes on to its next line.
  if (endAfterRestore_ || report_.outcome != AlignReport::Outcome::Running) {
    endAfterRestore_ = false;
    phase_ = Phase::Idle;
    return;
  }
  NextLine();
}

}  // namespace pw
