// The plan's lines as scripts: each a table of stages in the order a
// technician would work, built when the line begins (its channel and
// targets are known by then).
#include <cmath>
#include <span>

#include "align/AlignPlan.h"
#include "align/GuidedText.h"
#include "clone/clsCmcNbx3Sequence.h"
#include "console/clsConsole.h"
#include "model/RigR4T_Events.h"
#include "model/clsIndOp_RigR4T.h"
#include "platform/IWindow.h"

namespace pw {

namespace {

// TXF writes this value to the RF Power line. It is the same value PowerScript writes for level 1,
// whose target is powerLoW.
constexpr int16_t kRfPowerLow = 1;
// Image address passed to ImageValues, together with kSqlThresholds, for SQL's before and after
// figures.
constexpr int32_t kSqlThresholdAdr = 0xFB6;
constexpr int kSqlThresholds = 6;
// Count of console lines, starting at idxBpfT1, whose values form BPF's before and after figures.
constexpr int kBpfStages = 4;
// Procedures that end by themselves get this long; the band-pass sweep of
// four filters takes about twelve seconds on the cable.
constexpr int32_t kProcedureEndMs = 15000;
// Limit for the BPF ALL sweep's procedure end. It gives the sweep far more than the twelve seconds
// noted above.
constexpr int32_t kSweepEndMs = 90000;

// The ATIS modes in the order the procedure requests them, and the level
// each one sets (none for the modes that have no level on this radio).
struct AtisMode {
  proc::Step waiting;  // the step that waits for Enter in this mode
  // Member pointer to the mode's deviation target. It is null for modes that are only passed with
  // Enter; those get no tuning and add nothing to the target text.
  std::optional<double> AlignTargets::*target;
};

// Where a console line's value stands for `wanted` in the model's table of
// what its values mean (dial positions, channel list), -1 when it is not
// among the values the line can take (0..last).
template <std::size_t N>
int16_t PositionOf(const std::array<int16_t, N>& table, int16_t last, int16_t wanted) {
  // The loop stops at the line's last value or at the table's end, whichever comes first, so a
  // short table is never read past N. Example: table {10,20,30} with last 5 and wanted 30 gives 2;
  // wanted 40 gives -1.
  for (int16_t p = 0; p <= last && static_cast<std::size_t>(p) < N; ++p) {
    if (table[static_cast<std::size_t>(p)] == wanted) return p;
  }
  return -1;
}

}  // namespace

// Picks the script for the work's step. The current line's guided flag decides, in every script,
// whether stages tell the technician what to do or drive the bench themselves.
AlignPlan::Script AlignPlan::ScriptOf(const Work& work) {
  const bool guided = Current().guided;
  switch (work.step) {
    case AlignStep::Txf:
      return TxfScript(guided);
    case AlignStep::Bpf:
      return BpfScript(guided);
    case AlignStep::Sql:
      return SqlScript(guided);
    case AlignStep::Power:
      return PowerScript(work.level, guided);
    case AlignStep::Mod:
      return ModScript(guided);
    case AlignStep::Atis:
      return AtisScript(guided);
  }
  // Reached only for a step outside the enumerators, which gets an empty script.
  return {};
}

// ---------------------------------------------------------------- TXF

AlignPlan::Script AlignPlan::TxfScript(bool guided) {
  // The target and tolerance texts go into the current line while the script is built, so the
  // report shows them before any stage runs.
  const int32_t txHz = channel_->txHz;
  auto txf = [this] { return model_->idxTxf(); };
  Current().target = AlignFixed(txHz, 0) + "Hz";
  Current().tolerance = AlignFixed(targets_.txfToleranceHz, 0) + "Hz";
  // Order: end any running procedure, select the channel and low power, then press Enter to start
  // TXF. The script then waits until the radio has written its reference table and every change is
  // sent, and only then tunes.
  Script s = {
      NoProcedure(),
      SelectChannel(),
      SetItem("RF Power Low", [this] { return model_->idxRfPower(); }, kRfPowerLow),
      PressEnter("Enter on TXF", txf),
      WaitFor("the reference table written", [this] { return model_->RigR4TProp_TxfWritten() && AllSent(); }),
  };
  // A guided line shows the counter instruction and waits for the technician's Enter. Nothing is
  // keyed from the bench, so there is no release to wait for.
  if (guided) {
    s.push_back(Guide([txHz] { return GuidedText::StepUntil("counter", "TXF", GuidedText::MegahertzToHertz(txHz)); },
                      model_->idxTxf(), Role::Counter));
  } else {
    // With txf set, the tuning stage keys only while each reading is taken and releases once the
    // counter has read. It also passes no jump limit to the tuner and keeps the tolerance at least
    // half a step.
    s.push_back(TuneStage([this, txHz] {
      Tune t;
      t.line = model_->idxTxf();
      t.meter = Role::Counter;
      t.target = txHz;
      t.tolerance = targets_.txfToleranceHz;
      t.txf = true;
      return t;
    }));
    // After its last reading the tuning stage starts a release without waiting for it. This stage
    // holds until the key is actually off.
    s.push_back(WaitFor("the transmitter released", [this] {
      return !bench_.Keyed() && bench_.State(Role::Ptt) != BenchInstruments::OpState::Running;
    }));
  }
  // Both branches wait again for the written table and every sent change before the closing Enter.
  s.push_back(WaitFor("the reference table written", [this] { return model_->RigR4TProp_TxfWritten() && AllSent(); }));
  s.push_back(PressEnter("Enter on TXF", txf));
  // Ends only when procedureEnd_ reports Finished, or when the 15 s limit runs out.
  s.push_back(WaitProcedureEnd(kProcedureEndMs));
  return s;
}

// ---------------------------------------------------------------- BPF ALL

AlignPlan::Script AlignPlan::BpfScript(bool guided) {
  const int32_t rxHz = channel_->rxHz;
  // Dereferenced without a check, so the plan must carry a BPF level before this script is built.
  const double level = *targets_.bpfLevelDbm;
  // BPF ALL has no model index, so the line is found by its Enter event. The search yields -1 when
  // no line carries that event, and PressEnter then fails the line.
  auto bpfAll = [this] {
    for (int16_t i = 0; i < console_.ListCount(); ++i) {
      if (console_.Event_Enter(i) == ev::kEnterBpfAll) return i;
    }
    return int16_t{-1};
  };
  Current().target = AlignFixed(level, 1) + "dBm";
  // The before note runs only after the channel stage, so it reads the selected channel's filter
  // values.
  Script s = {NoProcedure(), SelectChannel(),
              Note([this] { Current().before = ItemValues(model_->idxBpfT1(), kBpfStages); })};
  // The generator is set and switched on (or the technician is told to do it) and then settles.
  // Only after that does Enter start the sweep.
  AddSignal(s, rxHz, level, guided);
  s.push_back(Settle(Role::Generator));
  s.push_back(WaitFor("every change sent", [this] { return AllSent(); }));
  s.push_back(PressEnter("Enter on BPF ALL", bpfAll));
  s.push_back(WaitProcedureEnd(kSweepEndMs));
  // The after values are noted only once the sweep's procedure has finished.
  s.push_back(Note([this] { Current().after = ItemValues(model_->idxBpfT1(), kBpfStages); }));
  // In both modes the line closes with the generator output off.
  s.push_back(GeneratorOff(guided));
  return s;
}

// ---------------------------------------------------------------- SQL

AlignPlan::Script AlignPlan::SqlScript(bool guided) {
  const int32_t rxHz = channel_->rxHz;
  const double first = *targets_.sqlFirstDbm;
  const double second = *targets_.sqlSecondDbm;
  auto sql = [this] { return model_->idxSql(); };
  // Example: -120 and -110 give the target "-120.0dBm,-110.0dBm". SQL writes no tolerance.
  Current().target = AlignFixed(first, 1) + "dBm," + AlignFixed(second, 1) + "dBm";
  Script s = {
      NoProcedure(),
      SelectChannel(),
      Note([this] { Current().before = ImageValues(kSqlThresholdAdr, kSqlThresholds); }),
      PressEnter("Enter on SQL", sql),
      WaitFor("SQL waiting for the first signal", [this] { return model_->procStep() == proc::SqlNoise1; }),
  };
  // Each signal settles before the Enter that takes its reading.
  const auto reading = [&](double dbm, const char* enter) {
    // Appends to s by reference, and is called twice in order while the script is being built.
    AddSignal(s, rxHz, dbm, guided);
    s.push_back(Settle(Role::Generator));
    s.push_back(WaitFor("every change sent", [this] { return AllSent(); }));
    s.push_back(PressEnter(enter, sql));
  };
  reading(first, "Enter with the first signal");
  // The second signal waits until the procedure is at its second noise step and flgSqlEnter is
  // false again.
  s.push_back(WaitFor("SQL waiting for the second signal",
                      [this] { return model_->procStep() == proc::SqlNoise2 && !model_->flgSqlEnter(); }));
  reading(second, "Enter with the second signal");
  s.push_back(WaitProcedureEnd(kProcedureEndMs));
  s.push_back(Note([this] { Current().after = ImageValues(kSqlThresholdAdr, kSqlThresholds); }));
  s.push_back(GeneratorOff(guided));
  return s;
}

// ---------------------------------------------------------------- Power

AlignPlan::Script AlignPlan::PowerScript(int level, bool guided) {
  // Indexed by level: 0 is powerHiW, 1 powerLoW, 2 powerElW. Level must be 0, 1 or 2.
  static constexpr std::optional<double> AlignTargets::*kTargets[] = {&AlignTargets::powerHiW, &AlignTargets::powerLoW,
                                                                      &AlignTargets::powerElW};
  const double target = *(targets_.*kTargets[level]);
  const double pct = *targets_.powerTolerancePct;
  Current().target = AlignFixed(target, 2) + "W";
  // Example: 5.0 W at 10 percent shows "5.00W" and "10.0%", and the tuning stage gets a tolerance
  // of 5.0*10/100 = 0.5 W.
  Current().tolerance = AlignFixed(pct, 1) + "%";
  const int16_t item = model_->idxPowerLevel(level);
  // No NoProcedure stage here. The level is chosen by writing `level` itself as the RF Power
  // line's value.
  Script s = {SelectChannel(), SetItem("RF Power", [this] { return model_->idxRfPower(); }, static_cast<int16_t>(level))};
  if (guided) {
    // The console title, with its leading spaces removed, names the item in the guided text.
    std::string title = console_.Title(item);
    title.erase(0, title.find_first_not_of(' '));
    s.push_back(Guide([title, target] { return GuidedText::StepUntil("power meter", title, GuidedText::Watts(target)); },
                      item, Role::PowerMeter));
    // Guided power ends with the technician's Enter, with no keying or release stages.
    return s;
  }
  // Keyed once for the whole tuning. keyedAlready stops the tuning stage from keying per reading,
  // and MaxReadings bounds the readings so the span fits the PTT's keyed limit.
  s.push_back(Key(false));
  s.push_back(TuneStage([this, item, target, pct] {
    Tune t;
    t.line = item;
    t.meter = Role::PowerMeter;
    t.target = target;
    t.tolerance = target * pct / 100.0;
    t.keyedAlready = true;
    t.limit = targets_.PowerLimit();
    t.decimals = 2;
    t.unit = "W";
    return t;
  }));
  s.push_back(Release());
  return s;
}

// ---------------------------------------------------------------- MOD

AlignPlan::Script AlignPlan::ModScript(bool guided) {
  const double target = *targets_.modDeviationHz;
  const double tolerance = *targets_.modToleranceHz;
  // The tone is rounded to whole hertz for the bench. The level goes from millivolts to volts; 150
  // mV becomes 0.15 V.
  const int32_t toneHz = static_cast<int32_t>(std::lround(targets_.audioHz));
  const double volts = *targets_.audioLevelMv / 1000.0;
  Current().target = AlignFixed(target, 0) + "Hz";
  Current().tolerance = AlignFixed(tolerance, 0) + "Hz";
  const int16_t item = model_->idxMod();
  Script s = {SelectChannel()};
  if (guided) {
    const std::string tone = "Feed " + AlignFixed(targets_.audioHz, 0) + " Hz at " +
                             AlignFixed(*targets_.audioLevelMv, 1) + " mV into the microphone input. ";
    s.push_back(Guide(
        [tone, target] { return tone + GuidedText::StepUntil("modulation meter", "MOD", GuidedText::Kilohertz(target)); },
        item, Role::ModulationMeter));
    return s;
  }
  // The tone starts before keying and stops only after the release, so the transmitter is never
  // keyed from here without it.
  s.push_back(Bench("the audio tone on", Role::Generator,
                    [this, toneHz, volts] { return bench_.StartTone(true, toneHz, volts); }));
  s.push_back(Key(false));
  s.push_back(TuneStage([item, target, tolerance] {
    Tune t;
    t.line = item;
    t.meter = Role::ModulationMeter;
    t.target = target;
    t.tolerance = tolerance;
    t.keyedAlready = true;
    return t;
  }));
  s.push_back(Release());
  s.push_back(Bench("the audio tone off", Role::Generator, [this] { return bench_.StartTone(false); }));
  return s;
}

// ---------------------------------------------------------------- ATIS

AlignPlan::Script AlignPlan::AtisScript(bool guided) {
  // One tolerance serves every ATIS mode. AtisModes fills in the target text.
  Current().tolerance = AlignFixed(*targets_.atisToleranceHz, 0) + "Hz";
  Script s = {NoProcedure(), SelectChannel()};
  // The modes follow one another on Enter and the radio sends from the
  // first request to the confirmed off: the whole procedure is one keyed span.
  if (!guided) s.push_back(Key(true));
  // This first Enter requests the first mode. AtisModes then presses Enter once per mode.
  s.push_back(PressEnter("Enter on ATIS", [this] { return model_->idxAtis(); }));
  AtisModes(s, guided);
  s.push_back(WaitProcedureEnd(kProcedureEndMs));
  if (!guided) s.push_back(Release());
  return s;
}

// For each mode in order, appends three things: a wait until the radio confirms that mode's step,
// the tuning of its deviation where it has a target, and the Enter that moves on.
void AlignPlan::AtisModes(Script& s, bool guided) {
  static const AtisMode kOthers[] = {{proc::Atis1300Set, &AlignTargets::atis1300DeviationHz},
                                     {proc::Atis2100Set, &AlignTargets::atis2100DeviationHz},
                                     {proc::AtisAlternatingSet, nullptr},
                                     {proc::AtisCodeSet, nullptr}};
  static const AtisMode kJapan[] = {{proc::AtisAlternatingSet, &AlignTargets::atisJapanDeviationHz}};
  // Japan runs only the alternating mode, with its own target. Other radios run four modes, of
  // which the first two are tuned.
  const std::span<const AtisMode> modes = japan_ ? std::span<const AtisMode>(kJapan) : std::span<const AtisMode>(kOthers);
  std::string targets;
  auto atis = [this] { return model_->idxAtis(); };
  for (const AtisMode& mode : modes) {
    s.push_back(WaitFor("the radio's confirmation of the ATIS mode",
                        [this, mode] { return model_->procStep() == mode.waiting && !model_->flgAtisEnter(); }));
    if (mode.target) {
      const double target = *(targets_.*mode.target);
      // Targets become one comma-joined text. For example, 3000 and 3200 give "3000Hz,3200Hz".
      targets += (targets.empty() ? "" : ",") + AlignFixed(target, 0) + "Hz";
      // atisLevel_ holds the ATIS line and its value only around this mode's tuning, and is reset
      // right after it.
      s.push_back(Note([this] { atisLevel_ = {{model_->idxAtis(), console_.Value(model_->idxAtis())}}; }));
      if (guided) {
        s.push_back(Guide(
            [target] { return GuidedText::StepUntil("modulation meter", "ATIS", GuidedText::Kilohertz(target)); },
            model_->idxAtis(), Role::ModulationMeter));
      } else {
        s.push_back(TuneStage([this, target] {
          Tune t;
          t.line = model_->idxAtis();
          t.meter = Role::ModulationMeter;
          t.target = target;
          t.tolerance = *targets_.atisToleranceHz;
          t.keyedAlready = true;
          return t;
        }));
      }
      s.push_back(Note([this] { atisLevel_.reset(); }));
    }
    // Every change, whether tuned or not, is sent before the Enter that confirms this mode.
    s.push_back(WaitFor("every change sent", [this] { return AllSent(); }));
    s.push_back(PressEnter("Enter on ATIS", atis));
  }
  Current().target = targets;
}

// ---------------------------------------------------------------- stages

AlignPlan::Stage AlignPlan::NoProcedure() {
  // With no procedure running, the stage goes on once everything is sent. Otherwise it clicks
  // Reload once and waits for the procedure to end. `pressed` lives in the closure, so many polls
  // still make only one click.
  return {"the end of the procedure that ran", [this, pressed = false]() mutable {
            if (!ProcedureRuns()) return AllSent() ? Result::Next : Result::Wait;
            if (!pressed) model_->RigOpFunc_ClickCmd00(frm::kButtonReload);
            pressed = true;
            return Result::Wait;
          }};
}

// Works in two passes: dial group first, then channel number. Each write returns Wait, so the next
// poll sees the radio follow before moving on. Example: the group is at dial position 2 while
// curDialIndex is 0; the stage writes 2 and waits until curDialIndex reads 2.
AlignPlan::Stage AlignPlan::SelectChannel() {
  return {"the channel", [this] {
            if (!AllSent()) return Result::Wait;
            const int16_t dialLine = model_->idxDialMode();
            const int16_t dial = PositionOf(model_->dialTable(), console_.Max(dialLine), channel_->group);
            if (dial < 0) return Failed("the console offers no group for " + channel_->name);
            if (model_->curDialIndex() != dial) {
              console_.set_Value(dialLine, dial);
              return Result::Wait;
            }
            const int16_t chLine = model_->idxChNo();
            const int16_t pos = PositionOf(model_->chList(), console_.Max(chLine), channel_->chNo);
            if (pos < 0) return Failed("the console cannot select " + channel_->name);
            // Either the radio's channel or the console value being off causes pos to be written
            // again.
            if (model_->curChNo() != channel_->chNo || console_.Value(chLine) != pos) {
              console_.set_Value(chLine, pos);
              return Result::Wait;
            }
            return Result::Next;
          }};
}

// The line is resolved on every poll. The value is written only when it differs, and the stage
// goes on only once everything is sent and the value reads back.
AlignPlan::Stage AlignPlan::SetItem(const char* what, std::function<int16_t()> line, int16_t value) {
  return {what, [this, line, value] {
            const int16_t i = line();
            if (console_.Value(i) != value) console_.set_Value(i, value);
            return AllSent() && console_.Value(i) == value ? Result::Next : Result::Wait;
          }};
}

// Only marks this line's Enter as pushed; the console clears every other line's flag. The stage
// goes on at once, and the stages after it wait for the radio's response.
AlignPlan::Stage AlignPlan::PressEnter(const char* what, std::function<int16_t()> line) {
  return {what, [this, line] {
            const int16_t i = line();
            if (i < 0) return Failed(std::string("no line for ") + "Enter");
            console_.EnterPushed(i);
            return Result::Next;
          }};
}

AlignPlan::Stage AlignPlan::WaitFor(const char* what, std::function<bool()> condition, int32_t limitMs) {
  return {what, [condition] { return condition() ? Result::Next : Result::Wait; }, limitMs};
}

AlignPlan::Stage AlignPlan::WaitProcedureEnd(int32_t limitMs) {
  // procedureEnd_ is set outside these stages. Only Finished lets the script go on.
  return {"the end of the procedure",
          [this] { return procedureEnd_ == ProcedureEnd::Finished ? Result::Next : Result::Wait; }, limitMs};
}

AlignPlan::Stage AlignPlan::Note(std::function<void()> action) {
  // Runs its action once and goes on in the same poll.
  return {"a note", [action] {
            action();
            return Result::Next;
          }};
}

// The first poll starts the operation and fails at once if it cannot start. Later polls follow the
// role's state through OpResult.
AlignPlan::Stage AlignPlan::Bench(const char* what, Role role, std::function<bool()> start) {
  return {what, [this, role, start, started = false]() mutable {
            if (!started) {
              if (!start()) return Failed(bench_.Failure(role));
              started = true;
              return Result::Wait;
            }
            return OpResult(role);
          }};
}

// Running, or any other unlisted state, keeps the stage waiting.
AlignPlan::Result AlignPlan::OpResult(Role role) {
  switch (bench_.State(role)) {
    case BenchInstruments::OpState::Done:
      return Result::Next;
    case BenchInstruments::OpState::Failed:
      return InstrumentFailed(role);
    default:
      return Result::Wait;
  }
}

void AlignPlan::AddSignal(Script& s, int32_t hz, double dbm, bool guided) {
  if (guided) {
    // The line is -1 (no console line) and the live meter is the generator, which PollLive
    // ignores.
    s.push_back(Guide([hz, dbm] { return GuidedText::SetGenerator(hz, dbm); }, -1, Role::Generator));
    return;
  }
  // Frequency and level come first, then the output, each as a separate bench operation that must
  // finish before the next.
  s.push_back(Bench("the generator's frequency and level", Role::Generator,
                    [this, hz, dbm] { return bench_.StartSetGenerator(hz, dbm); }));
  s.push_back(Bench("the generator's output on", Role::Generator, [this] { return bench_.StartGeneratorOutput(true); }));
}

AlignPlan::Stage AlignPlan::GeneratorOff(bool guided) {
  if (guided) {
    return Guide([] { return std::string("Switch the generator's output off, then press Enter"); }, -1, Role::Generator);
  }
  return Bench("the generator output off", Role::Generator, [this] { return bench_.StartGeneratorOutput(false); });
}

// On the first poll keying starts through StartKeying; nullopt means it started. After that the
// PTT's state decides.
AlignPlan::Stage AlignPlan::Key(bool atis) {
  return {"the transmitter keyed", [this, atis, started = false]() mutable {
            if (!started) {
              if (const std::optional<Result> notYet = StartKeying(atis)) return *notYet;
              started = true;
              return Result::Wait;
            }
            return OpResult(Role::Ptt);
          }};
}

std::optional<AlignPlan::Result> AlignPlan::StartKeying(bool atis) {
  // Once the path is refused, every later keying fails at once with the same text.
  if (pathRefused_) return Failed(kPathNotConfirmed);
  if (bench_.StartKey(atis)) return std::nullopt;
  // A start that fails without needing path confirmation is an instrument failure. Otherwise the
  // stage returns Wait with `started` still false, so StartKey is tried again on the next poll.
  if (!bench_.NeedsPathConfirmation()) return Failed(bench_.Failure(Role::Ptt));
  // The technician is asked; a person gets no time limit.
  stageLimit_.set_counter(kTuneMs);
  return Result::Wait;
}

AlignPlan::Stage AlignPlan::Release() {
  return Bench("the transmitter released", Role::Ptt, [this] { return bench_.StartRelease(); });
}

// Starts settle_ once with the role's configured settling time, then waits until it counts down to
// zero. settle_ is a single member, so there is one settling count at a time.
AlignPlan::Stage AlignPlan::Settle(Role role) {
  return {"the settling time", [this, role, started = false]() mutable {
            if (!started) {
              settle_.set_counter(bench_.Config()[role].SettleMs);
              started = true;
            }
            return settle_.counter() == 0 ? Result::Next : Result::Wait;
          }};
}

// The first poll stores the text and the line. Every poll renews the stage limit and the live
// reading. The technician's Enter ends the stage and clears the guidance.
AlignPlan::Stage AlignPlan::Guide(std::function<std::string()> text, int16_t line, Role liveMeter) {
  return {"the technician", [this, text, line, liveMeter] {
            if (!guidedWaiting_) {
              guidance_ = text();
              guidedLine_ = line;
              guidedWaiting_ = true;
              // Cleared at the start, so an Enter from before this stage cannot end it.
              enterPressed_ = false;
            }
            stageLimit_.set_counter(kTuneMs);  // a person gets no time limit
            PollLive(liveMeter);
            if (!enterPressed_) return Result::Wait;
            guidedWaiting_ = false;
            enterPressed_ = false;
            guidance_.clear();
            guidedLine_ = -1;
            return Result::Next;
          }};
}

// The instruments that are there show their readings beside a guided
// line's target while the technician works.
void AlignPlan::PollLive(Role meter) {
  // Nothing is measured for the generator or the PTT, or for a meter the bench does not have.
  if (meter == Role::Generator || meter == Role::Ptt || !MeterAvailable(meter)) return;
  switch (bench_.State(meter)) {
    case BenchInstruments::OpState::Running:
      return;
    case BenchInstruments::OpState::Done:
      // A finished reading is shown only if a measurement started here. The next one is started
      // below.
      if (liveStarted_) live_ = Figure(bench_.Reading(meter), liveTune_);
      break;
    case BenchInstruments::OpState::Failed:
      // A meter that failed has said so once; asking again would say it again.
      if (liveStarted_) return;
      break;
    default:
      break;
  }
  liveTune_.unit = meter == Role::PowerMeter ? "W" : "Hz";
  liveTune_.decimals = meter == Role::PowerMeter ? 2 : 0;
  // liveStarted_ records whether a measurement began, so Done and Failed are acted on only after
  // one did.
  liveStarted_ = bench_.StartMeasure(meter);
}

}  // namespace pw
