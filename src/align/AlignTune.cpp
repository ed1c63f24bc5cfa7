// The tuning stage: a console value turned until the meter reads the target.
// The tuner decides the values; this side sets each one through the console,
// waits until the radio has it, keys where the line keys for each reading
// (TXF: the carrier only while it is counted), reads the meter (its settling
// time comes first) and feeds the reading back.
#include <algorithm>
#include <cmath>

#include "align/AlignPlan.h"
#include "clone/clsCmcNbx3Sequence.h"
#include "console/clsConsole.h"
#include "model/clsIndOp_RigR4T.h"

namespace pw {

namespace {

// What one reading costs besides the meter's settling time: the change on
// the cable, the query and its answer.
constexpr int kReadingOverheadMs = 150;
// Readings are bounded so that a keyed span stays well inside MaxKeyedS.
constexpr double kKeyedShare = 0.6;
constexpr int kMinReadings = 6;
constexpr int kMaxReadings = 24;

}  // namespace

AlignPlan::Stage AlignPlan::TuneStage(std::function<Tune()> make) {
  return {"the reading on target", [this, make, started = false]() mutable {
            if (!started) {
              started = true;
              tune_ = make();
              TunerSetup setup;
              setup.value = console_.Value(tune_.line);
              setup.min = console_.Min(tune_.line);
              setup.max = console_.Max(tune_.line);
              setup.target = tune_.target;
              setup.tolerance = tune_.tolerance;
              setup.toleranceAtLeastHalfStep = tune_.txf;
              setup.maxJump = tune_.txf ? 0 : targets_.maxJump;
              setup.readingLimit = tune_.limit;
              setup.maxReadings = MaxReadings(tune_);
              answer_ = tuner_.Start(setup);
              if (tune_.txf) tuneStartTxf_ = setup.value;
              tuneBand_ = model_->txfBand();
              tunePhase_ = TunePhase::Apply;
            }
            return TuneTask();
          },
          kTuneMs};
}

int AlignPlan::MaxReadings(const Tune& tune) const {
  if (tune.txf) return kMaxReadings;  // keyed only while each reading is taken
  const double keyedMs = bench_.Config()[Role::Ptt].MaxKeyedS * 1000.0 * kKeyedShare;
  const int perReading = bench_.Config()[tune.meter].SettleMs + kReadingOverheadMs;
  const int fit = static_cast<int>(keyedMs / std::max(perReading, 1));
  return std::clamp(fit, kMinReadings, kMaxReadings);
}

AlignPlan::Result AlignPlan::TuneTask() {
  switch (tunePhase_) {
    case TunePhase::Apply:
      if (console_.Value(tune_.line) != answer_.value) console_.set_Value(tune_.line, answer_.value);
      tunePhase_ = TunePhase::Applied;
      return Result::Wait;
    case TunePhase::Applied:
      if (!AllSent() || console_.Value(tune_.line) != answer_.value) return Result::Wait;
      if (tune_.txf && !model_->RigR4TProp_TxfWritten()) return Result::Wait;
      tunePhase_ = tune_.keyedAlready ? TunePhase::Measure : TunePhase::Key;
      return Result::Wait;
    case TunePhase::Key:
      if (const std::optional<Result> notYet = StartKeying(false)) return *notYet;
      tunePhase_ = TunePhase::Keyed;
      return Result::Wait;
    case TunePhase::Keyed:
      if (bench_.State(Role::Ptt) == BenchInstruments::OpState::Failed) return InstrumentFailed(Role::Ptt);
      if (bench_.State(Role::Ptt) != BenchInstruments::OpState::Done) return Result::Wait;
      tunePhase_ = TunePhase::Measure;
      [[fallthrough]];
    case TunePhase::Measure:
      if (!bench_.StartMeasure(tune_.meter)) return Failed(bench_.Failure(tune_.meter));
      tunePhase_ = TunePhase::Measured;
      return Result::Wait;
    case TunePhase::Measured:
      if (bench_.State(tune_.meter) == BenchInstruments::OpState::Failed) return InstrumentFailed(tune_.meter);
      if (bench_.State(tune_.meter) != BenchInstruments::OpState::Done) return Result::Wait;
      // The carrier is counted, so the key goes at once.
      if (tune_.txf) bench_.StartRelease();
      return TuneMeasured(bench_.Reading(tune_.meter));
  }
  return Result::Wait;
}

AlignPlan::Result AlignPlan::TuneMeasured(double reading) {
  ++report_.readings;
  ++Current().readings;
  live_ = Figure(reading, tune_);
  // The table procedure rewrites the entries around a new temperature band:
  // the counted frequency moved for a reason the tuner did not cause.
  if (tune_.txf && model_->txfBand() != tuneBand_) {
    tuneBand_ = model_->txfBand();
    tuner_.Reestimate();
  }
  const bool first = tuner_.readings() == 0;
  answer_ = tuner_.Feed(reading);
  if (first) befores_.push_back(Figure(reading, tune_));
  if (tune_.txf) Current().tolerance = AlignFixed(tuner_.Tolerance(), 0) + "Hz";
  Current().before = CommaJoined(befores_);
  std::vector<std::string> afters = afters_;
  afters.push_back(Figure(reading, tune_));
  Current().after = CommaJoined(afters);
  switch (answer_.kind) {
    case ValueTuner::Answer::Kind::Read:
      tunePhase_ = TunePhase::Apply;
      return Result::Wait;
    case ValueTuner::Answer::Kind::Accept:
      afters_ = afters;
      return Result::Next;
    case ValueTuner::Answer::Kind::GiveUp:
      afters_ = afters;
      return Failed(TunerFailureText(tuner_.failure()));
  }
  return Result::Wait;
}


std::string AlignPlan::Figure(double value, const Tune& tune) const {
  if (!std::isfinite(value) || std::abs(value) >= 9.9e37) return "none";
  return AlignFixed(value, tune.decimals) + tune.unit;
}

}  // namespace pw
