// The one-button alignment against the simulated radio and its test set, on
// virtual time: what the radio holds and what the instruments read
// afterwards, each step alone, the ways a step gives up, stopping, lost
// instruments and links, guided steps, and what the plan refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "align/GuidedText.h"
#include "sim/Analog.h"
#include "sim/MemoryMap.h"
#include "support/AlignBench.h"
#include "support/WireLog.h"

namespace pw::test {
namespace {

using OpState = BenchInstruments::OpState;

// Everything the plan aligns set well off: the reference table kilohertz
// high, the filters off tune, the squelch thresholds and every level wrong.
void Misalign(sim::Radio& radio) {
  // Writes go straight into the simulated radio's memory before the program connects, so the image
  // it reads at connection starts from these wrong values.
  for (int i = 0; i < sim::mem::kRefTableSize; ++i) radio.poke(sim::mem::kRefTable + i, 200);
  const int8_t bpf[] = {10, -30, 0, -5};
  for (int i = 0; i < 4; ++i) radio.poke(sim::mem::kBpfLevels + i, static_cast<uint8_t>(bpf[i]));
  for (int i = 0; i < 6; ++i) radio.poke(sim::mem::kSqlThresholds + i, 20);
  // The three power levels, the modulation level and both ATIS levels are each set to one off
  // value, one byte apiece.
  radio.poke(sim::mem::kPowerHi, 120);
  radio.poke(sim::mem::kPowerLo, 150);
  radio.poke(sim::mem::kPowerEl, 60);
  radio.poke(sim::mem::kModLevel, 40);
  radio.poke(sim::mem::kAtis1300, 50);
  radio.poke(sim::mem::kAtis2100, 110);
}

// Each test builds its own AlignBench, so the helpers here share no state between cases. The two
// parameterised suites below inherit them.
class AlignPlanTest : public ::testing::Test {
 protected:
  // The targets with some keys replaced (an empty value takes a key out).
  static BenchConfig With(const std::vector<std::pair<std::string, std::string>>& changes) {
    // Starts from the test set's full bench, so only the keys named in `changes` differ from a
    // passing configuration.
    BenchConfig config = TestSetBench();
    for (const auto& [key, value] : changes) {
      bool found = false;
      for (auto& [k, v] : config.Targets) {
        if (k == key) {
          v = value;
          found = true;
        }
      }
      if (!found) config.Targets.emplace_back(key, value);
    }
    return config;
  }
  // Runs until the plan's line is in the state, or the limit.
  bool RunToLine(AlignBench& a, const std::string& name, AlignLineState state, int limitMs = 60000) {
    // The null check comes first because a line exists only once the plan has listed it. RunUntil
    // evaluates the predicate again on virtual time until it holds or limitMs runs out.
    return a.b.RunUntil([&] { return a.Line(name) && a.Line(name)->state == state; }, limitMs);
  }
  bool RunToStage(AlignBench& a, const std::function<bool()>& condition, int limitMs = 60000) {
    return a.b.RunUntil(condition, limitMs);
  }
  // A reading of a meter with the radio keyed by the bench, as the
  // workshop would check it afterwards.
  double Read(AlignBench& a, Role meter) {
    // The order is rest, key, measure, release; the meter reads while the radio is keyed. Each
    // wait ends once the operation leaves Running, whether it succeeded or failed.
    BenchInstruments& bench = a.b.app->bench;
    a.b.Run(1500);  // past the rest between keyed spans
    // These are EXPECT, not ASSERT, so a failed key or measurement still reaches StartRelease and
    // the radio is not left keyed for the next check.
    EXPECT_TRUE(bench.StartKey()) << bench.Failure(Role::Ptt);
    EXPECT_TRUE(a.b.RunUntil([&] { return bench.State(Role::Ptt) != OpState::Running; }, 5000));
    EXPECT_TRUE(bench.StartMeasure(meter)) << bench.Failure(meter);
    EXPECT_TRUE(a.b.RunUntil([&] { return bench.State(meter) != OpState::Running; }, 5000));
    const double reading = bench.Reading(meter);
    // After the release, 100 ms pass so it reaches the test set before the caller keys again or
    // checks ExpectSafe.
    bench.StartRelease();
    a.b.Run(100);
    return reading;
  }
  void SelectPower(AlignBench& a, int16_t level) {
    // Setting the console's power line sends the new level to the radio. AllSent waits until
    // nothing is queued, so the next Read keys at this level. An ASSERT in a void helper returns
    // only from the helper.
    a.b.app->gConsole.set_Value(a.b.Model().idxRfPower(), level);
    ASSERT_TRUE(a.b.RunUntil([&] { return a.b.AllSent(); }, 5000));
  }
  // The bench left safe: PTT released, the generator's output off.
  void ExpectSafe(AlignBench& a) {
    // Safety is checked from four sides: the program's own PTT state, the test set's PTT, the
    // radio's keyed flag and the generator output.
    EXPECT_FALSE(a.b.app->bench.Keyed());
    EXPECT_FALSE(a.TestSet().pttOn());
    EXPECT_FALSE(a.b.radio.keyed());
    EXPECT_FALSE(a.TestSet().generator().output);
  }
};

TEST_F(AlignPlanTest, AMisalignedRadioEndsWithEveryQuantityInsideItsTolerance) {
  AlignBench a;
  Misalign(a.b.radio);
  ASSERT_TRUE(a.Connect());
  // Marks the frame log's size so that only frames sent during the alignment are inspected below.
  const size_t mark = a.b.radio.frameLog().size();
  ASSERT_TRUE(a.Align()) << a.Describe();
  ASSERT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Passed) << a.Describe();
  ExpectSafe(a);
  // While keyed, no level jumps by more than MaxJump counts at once.
  std::map<int, int> last;
  // The first frame of each sub-command only records its value. Each later one is compared with
  // the last value sent under the same sub-command, so a step from 40 to 49 fails and 40 to 48
  // passes.
  for (const E8Frame& f : E8Frames(a.b.radio, mark)) {
    // Skips frames coming from the radio and every sub-command other than these five.
    if (!f.toRadio || (f.sub != 0x0C && f.sub != 0x0B && f.sub != 0x0D && f.sub != 0x08 && f.sub != 0x09)) continue;
    if (last.count(f.sub)) {
      EXPECT_LE(std::abs(f.value - last[f.sub]), 8) << f.Text();
    }
    last[f.sub] = f.value;
  }

  // The filters sit on their flat tops.
  for (int i = 0; i < 4; ++i) {
    // The cast reads the byte back as the signed count, the same form as the simulator's optimum.
    const int value = static_cast<int8_t>(a.b.radio.peek(sim::mem::kBpfLevels + i));
    EXPECT_LE(std::abs(value - sim::analog::kBpfOptimum[static_cast<size_t>(i)]), sim::analog::kBpfFlatHalfWidth)
        << "T" << i + 1;
  }
  // The squelch thresholds are those the procedure computed and wrote, no
  // longer the wrong ones.
  const ServiceRecord* record = a.b.app->records.record();
  ASSERT_NE(record, nullptr);
  // Every write the service record logged must still be in the radio, so no later write left a
  // byte different from its last logged value.
  for (const ServiceRecord::Entry& entry : record->log()) {
    for (const auto& [adr, value] : entry.writes) EXPECT_EQ(a.b.radio.peek(adr), value) << std::hex << adr;
  }
  EXPECT_NE(a.b.radio.peek(sim::mem::kSqlThresholds), 20);
  // The image follows the radio everywhere the plan reached.
  for (int adr = sim::mem::kAdjustFirst; adr < sim::kMemorySize; ++adr) {
    EXPECT_EQ(a.b.Image().ReadByte(adr), a.b.radio.peek(adr)) << std::hex << adr;
  }

  // What the instruments read afterwards, on the channel the plan keyed.
  const auto section = sim::TestSetTargets();
  const AlignTargets t = ReadAlignTargets({section.begin(), section.end()}).targets;
  // Power level 1 is selected before the carrier is counted. The expected figure is the selected
  // channel's transmit frequency.
  SelectPower(a, 1);
  const double carrier = Read(a, Role::Counter);
  EXPECT_NEAR(carrier, a.b.radio.selectedChannel().txHz, t.txfToleranceHz);
  // These optionals are dereferenced without a check, so the test set's section must define all
  // three powers and the tolerance.
  const double powers[] = {*t.powerHiW, *t.powerLoW, *t.powerElW};
  for (int16_t level = 0; level < 3; ++level) {
    SelectPower(a, level);
    // The tolerance is a percentage of each target plus 10 % slack; for example, a 25 W target at
    // 5 % allows 1.25 W × 1.1 = 1.375 W.
    EXPECT_NEAR(Read(a, Role::PowerMeter), powers[level], powers[level] * *t.powerTolerancePct / 100 * 1.1)
        << "level " << level;
  }
  // The modulation: the tone on, as the plan measured it.
  ASSERT_TRUE(a.b.app->bench.StartTone(true, 1000, *t.audioLevelMv / 1000));
  // The tone is given 500 ms before Read begins its own rest and keying.
  a.b.Run(500);
  EXPECT_NEAR(Read(a, Role::ModulationMeter), *t.modDeviationHz, *t.modToleranceHz * 1.1);
  // No message box may have appeared during the whole run.
  EXPECT_TRUE(a.b.window.messages.empty());
}

TEST_F(AlignPlanTest, TheReportHasTheInstrumentsTheTimesAndEveryReading) {
  AlignBench a;
  ASSERT_TRUE(a.Connect());
  ASSERT_TRUE(a.Align()) << a.Describe();
  const AlignReport& report = a.Plan().report();
  ASSERT_EQ(report.outcome, AlignReport::Outcome::Passed) << a.Describe();
  // Five roles are reported, and every one of them is served by the single simulated test set at
  // one address.
  ASSERT_EQ(report.instruments.size(), 5u);
  for (const AlignInstrument& instrument : report.instruments) {
    EXPECT_EQ(instrument.address, "tcp:testset");
    EXPECT_EQ(instrument.identity, a.TestSet().identity()) << instrument.role;
  }
  // The lines come in plan order, one per step, except that power is split into three levels,
  // which makes eight lines.
  const std::vector<std::string> names = {"txf", "bpf", "sql", "power-hi", "power-lo", "power-el", "mod", "atis"};
  ASSERT_EQ(report.lines.size(), names.size());
  int readings = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const AlignLine& line = report.lines[i];
    EXPECT_EQ(line.name, names[i]);
    EXPECT_EQ(line.state, AlignLineState::Passed) << line.name;
    EXPECT_FALSE(line.before.empty()) << line.name;
    EXPECT_FALSE(line.after.empty()) << line.name;
    EXPECT_FALSE(line.target.empty()) << line.name;
    readings += line.readings;
  }
  // The report's total number of readings is the sum over its lines.
  EXPECT_EQ(report.readings, readings);
  EXPECT_GT(report.keyedMs, 0);
  // The keyed time must be above zero and below the total time, because unkeyed steps and rests
  // fill the remainder.
  EXPECT_LT(report.keyedMs, report.totalMs);
  EXPECT_EQ(report.channel.empty(), false);
  // The record keeps it.
  ASSERT_EQ(a.b.app->records.record()->alignments().size(), 1u);
  EXPECT_EQ(a.b.app->records.record()->alignments()[0].lines.size(), names.size());
  // The ATIS line has a figure per mode with a level: 1300 Hz and 2100 Hz.
  EXPECT_EQ(a.Line("atis")->target, "2500Hz,2500Hz");
  EXPECT_NE(a.Line("atis")->after.find(','), std::string::npos);
}

// One step and the names of the report lines it must produce, in order.
struct StepCase {
  AlignStep step;
  std::vector<std::string> lines;
};

class AlignStepAlone : public AlignPlanTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(AlignStepAlone, PassesAndTouchesNothingElse) {
  AlignBench a;
  Misalign(a.b.radio);
  ASSERT_TRUE(a.Connect());
  // The whole memory is copied after connection and before the step, so bytes belonging to other
  // steps can be compared afterwards.
  const std::vector<uint8_t> before(a.b.radio.memory().begin(), a.b.radio.memory().end());
  ASSERT_TRUE(a.Align({GetParam().step})) << a.Describe();
  ASSERT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Passed) << a.Describe();
  ASSERT_EQ(a.Plan().report().lines.size(), GetParam().lines.size());
  for (size_t i = 0; i < GetParam().lines.size(); ++i) EXPECT_EQ(a.Plan().report().lines[i].name, GetParam().lines[i]);
  ExpectSafe(a);
  // Bytes of the other steps stay as they were.
  const auto untouched = [&](int adr) { return a.b.radio.peek(adr) == before[static_cast<size_t>(adr)]; };
  EXPECT_TRUE(GetParam().step == AlignStep::Bpf || untouched(sim::mem::kBpfLevels));
  EXPECT_TRUE(GetParam().step == AlignStep::Sql || untouched(sim::mem::kSqlThresholds));
  EXPECT_TRUE(GetParam().step == AlignStep::Mod || untouched(sim::mem::kModLevel));
  EXPECT_TRUE(GetParam().step == AlignStep::Atis || untouched(sim::mem::kAtis1300));
  EXPECT_TRUE(GetParam().step == AlignStep::Power || untouched(sim::mem::kPowerHi));
  EXPECT_TRUE(GetParam().step == AlignStep::Txf || untouched(sim::mem::kRefTable + 5));
  // The carrier is keyed only while it is counted, not while TXF turns,
  // and rests between readings.
  if (GetParam().step == AlignStep::Txf) {
    // The carrier must be keyed for less than half of the total time; turning TXF and the rests
    // add only unkeyed time.
    EXPECT_LT(a.Plan().report().keyedMs * 2, a.Plan().report().totalMs);
  }
}

// Each instance is named by AlignStepName, so a failure names the step.
INSTANTIATE_TEST_SUITE_P(Steps, AlignStepAlone,
                         ::testing::Values(StepCase{AlignStep::Txf, {"txf"}}, StepCase{AlignStep::Bpf, {"bpf"}},
                                           StepCase{AlignStep::Sql, {"sql"}},
                                           StepCase{AlignStep::Power, {"power-hi", "power-lo", "power-el"}},
                                           StepCase{AlignStep::Mod, {"mod"}}, StepCase{AlignStep::Atis, {"atis"}}),
                         [](const auto& info) { return std::string(AlignStepName(info.param.step)); });

TEST_F(AlignPlanTest, TheGeneratorGoesToTheReceiveFrequencyAndTheCounterExpectsTheTransmitOne) {
  AlignBench a;
  // A duplex channel gives different receive and transmit frequencies, so mixing them up would
  // fail the checks below.
  ASSERT_TRUE(a.Connect(With({{"Channel", "INT 24"}})));  // duplex: 4.6 MHz apart
  ASSERT_TRUE(a.Align({AlignStep::Txf, AlignStep::Bpf})) << a.Describe();
  ASSERT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Passed) << a.Describe();
  const sim::ChannelFrequencies channel = a.b.radio.selectedChannel();
  ASSERT_NE(channel.rxHz, channel.txHz);
  EXPECT_EQ(a.Plan().report().channel, "INT 24");
  // The generator's frequency is cast to an integer and must equal the receive frequency exactly.
  EXPECT_EQ(static_cast<int64_t>(a.TestSet().generator().hz), channel.rxHz);
  // The TXF target is the transmit frequency in hertz, followed by "Hz".
  EXPECT_EQ(a.Line("txf")->target, std::to_string(channel.txHz) + "Hz");
}

TEST_F(AlignPlanTest, KeyedStepsNeverTransmitOnTheDistressChannel) {
  AlignBench a;
  ASSERT_TRUE(a.Connect(With({{"Channel", "INT 16"}})));
  bool keyedOn16 = false;
  // The hook runs on every logged frame and latches the flag once the radio is keyed at 156800000
  // Hz, so even a brief keyed moment is caught.
  a.b.radio.setFrameHook([&](const sim::FrameLogEntry&) {
    keyedOn16 = keyedOn16 || (a.b.radio.keyed() && a.b.radio.selectedChannel().txHz == 156800000);
  });
  ASSERT_TRUE(a.Align({AlignStep::Txf, AlignStep::Power})) << a.Describe();
  // The hook is cleared before the checks, because its lambda refers to locals of this test.
  a.b.radio.setFrameHook(nullptr);
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Passed) << a.Describe();
  EXPECT_FALSE(keyedOn16);
  // The plan must also have left the radio on another channel.
  EXPECT_NE(a.b.radio.selectedChannel().txHz, 156800000);
}

TEST_F(AlignPlanTest, AJapaneseRadioTunesItsOneAtisLevel) {
  sim::RadioOptions options;
  options.japan = true;
  // A Japanese radio has a single ATIS level byte, so its target has one figure and no comma.
  AlignBench a(options);
  a.b.radio.poke(sim::mem::kAtisJapan, 40);
  ASSERT_TRUE(a.Connect());
  ASSERT_TRUE(a.Align({AlignStep::Atis})) << a.Describe();
  ASSERT_EQ(a.Line("atis")->state, AlignLineState::Passed) << a.Describe();
  EXPECT_EQ(a.Line("atis")->target, "2500Hz");
  EXPECT_NE(a.b.radio.peek(sim::mem::kAtisJapan), 40);
}

// ---------------------------------------------------------------- giving up

struct GiveUpCase {
  // `name` names the instance, `line` is the report line expected to fail, and `reason` is its
  // exact text.
  const char* name;
  AlignStep step;
  std::vector<std::pair<std::string, std::string>> targets;
  const char* line;
  const char* reason;
};

class AlignGivesUp : public AlignPlanTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(AlignGivesUp, FailsWithTheReasonPutsTheItemsBackAndLeavesTheBenchSafe) {
  const GiveUpCase& c = GetParam();
  AlignBench a;
  ASSERT_TRUE(a.Connect(With(c.targets)));
  // Memory is copied before the step so each restored adjustment byte can be compared with its
  // starting value.
  const std::vector<uint8_t> before(a.b.radio.memory().begin(), a.b.radio.memory().end());
  ASSERT_TRUE(a.Align({c.step})) << a.Describe();
  ASSERT_NE(a.Line(c.line), nullptr);
  EXPECT_EQ(a.Line(c.line)->state, AlignLineState::Failed) << a.Describe();
  EXPECT_EQ(a.Line(c.line)->reason, c.reason) << a.Describe();
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Failed);
  ExpectSafe(a);
  // The radio holds the adjustment bytes it held before the step.
  a.b.Run(2000);
  for (int adr : {sim::mem::kModLevel, sim::mem::kAtis1300, sim::mem::kAtis2100, sim::mem::kPowerHi,
                  sim::mem::kPowerLo, sim::mem::kPowerEl}) {
    EXPECT_EQ(a.b.radio.peek(adr), before[static_cast<size_t>(adr)]) << std::hex << adr;
  }
  // The model's procedure step is back to None, so nothing keeps running after the line gives up.
  EXPECT_EQ(a.b.Model().procStep(), proc::None);
}

// Each case changes one target so that its step fails in a different way.
INSTANTIATE_TEST_SUITE_P(
    Reasons, AlignGivesUp,
    ::testing::Values(
        // A tone too weak to drive the modulator: the deviation never moves.
        GiveUpCase{"NoResponse", AlignStep::Mod, {{"AudioLevelMv", "0.0001"}}, "mod", "no response"},
        // More deviation than the ATIS level's top count gives.
        GiveUpCase{"OutOfRange", AlignStep::Atis, {{"Atis1300DeviationHz", "9000"}}, "atis", "out of range"},
        // A power limit below what the level gives: the key goes at once.
        GiveUpCase{"AboveTheLimit", AlignStep::Power, {{"PowerLimitW", "0.5"}}, "power-hi", "above the limit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlignPlanTest, AnAtisModeTheRadioDoesNotConfirmFailsTheLineAndSwitchesAtisOff) {
  sim::RadioOptions options;
  options.japan = true;
  AlignBench a(options);
  ASSERT_TRUE(a.Connect());
  // The image says the radio is for export, the radio itself refuses the
  // tone modes of other markets.
  a.b.Image().WriteByte(sim::mem::kRegion, sim::mem::kRegionExport);
  // The image claims an export radio while the simulated radio is Japanese, so the radio does not
  // confirm the ATIS mode the plan selects.
  ASSERT_TRUE(a.Align({AlignStep::Atis})) << a.Describe();
  EXPECT_EQ(a.Line("atis")->state, AlignLineState::Failed);
  EXPECT_EQ(a.Line("atis")->reason, "the radio did not confirm the mode");
  a.b.Run(1000);
  ExpectSafe(a);
  // After the failure, the ATIS mode is 0, which the test name calls switched off.
  EXPECT_EQ(a.b.radio.atisMode(), 0);
}

TEST_F(AlignPlanTest, StopWhileAFailedLinePutsItsItemsBackEndsThePlanThere) {
  AlignBench a;
  ASSERT_TRUE(a.Connect(With({{"PowerLimitW", "0.5"}})));
  a.b.app->main.mnuAlign_Click({AlignStep::Power, AlignStep::Mod});
  // The plan is stopped only after power-hi has already failed, so the test shows what Stop does
  // once a line has given up.
  ASSERT_TRUE(RunToStage(a, [&] { return a.Line("power-hi")->state == AlignLineState::Failed; }));
  a.b.app->main.mnuAlignStop_Click();
  ASSERT_TRUE(a.b.RunUntil([&] { return !a.Plan().Running(); }, 10000));
  // Stopping makes the outcome Aborted even though a line failed. The failed line keeps its reason
  // and the later lines are Skipped.
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Aborted);
  EXPECT_EQ(a.Line("power-hi")->reason, "above the limit");
  EXPECT_EQ(a.Line("power-lo")->state, AlignLineState::Skipped);
  EXPECT_EQ(a.Line("mod")->state, AlignLineState::Skipped);
  a.b.Run(1000);
  // A further second passes and still no reading appears on a skipped line.
  EXPECT_EQ(a.Line("power-lo")->readings, 0);
  ASSERT_EQ(a.b.app->records.record()->alignments().size(), 1u);
  // A lost link afterwards changes nothing the record has.
  a.b.app->main.MsgBoxCloneErr();
  EXPECT_EQ(a.b.app->records.record()->alignments().size(), 1u);
}

TEST_F(AlignPlanTest, AStepWithoutItsTargetsIsRefusedWithTheKeysItNeeds) {
  AlignBench a;
  // PowerHiW 30 is present but refused for a missing PowerLoW, so the missing-key check comes
  // before the power limit, as bench b confirms.
  ASSERT_TRUE(a.Connect(With({{"PowerLoW", ""}, {"ModToleranceHz", ""}, {"PowerHiW", "30"}})));
  ASSERT_TRUE(a.Align({AlignStep::Power, AlignStep::Mod, AlignStep::Bpf})) << a.Describe();
  EXPECT_EQ(a.Line("power-hi")->reason, "refused: [TARGETS] needs PowerLoW");
  EXPECT_EQ(a.Line("mod")->reason, "refused: [TARGETS] needs ModToleranceHz");
  // A refused step does not stop the steps after it.
  EXPECT_EQ(a.Line("bpf")->state, AlignLineState::Passed);
  // A refused line puts nothing back: the sweep that ran before it stands.
  a.b.Run(2000);
  // Each filter byte must equal its console line; the lines are addressed as idxBpfT1() + i, one
  // after another.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<int8_t>(a.b.radio.peek(sim::mem::kBpfLevels + i)),
              a.b.Console().Value(static_cast<int16_t>(a.b.Model().idxBpfT1() + i)));
  }
  // The after value is the four signed filter counts joined by commas, in T1 to T4 order.
  EXPECT_EQ(a.Line("bpf")->after, [&] {
    std::string t;
    for (int i = 0; i < 4; ++i) {
      t += (i ? "," : "") + std::to_string(static_cast<int8_t>(a.b.radio.peek(sim::mem::kBpfLevels + i)));
    }
    return t;
  }());
  // Above the marine limit, once the keys are all there.
  AlignBench b;
  ASSERT_TRUE(b.Connect(With({{"PowerHiW", "30"}})));
  ASSERT_TRUE(b.Align({AlignStep::Power})) << b.Describe();
  EXPECT_EQ(b.Line("power-hi")->reason, "refused: PowerHiW is above what marine VHF allows");
  // Zero readings: the refusal comes before any keying.
  EXPECT_EQ(b.Line("power-hi")->readings, 0);
}

TEST_F(AlignPlanTest, StartIsRefusedWithoutARadioOrWithATargetThatIsNotANumber) {
  AlignBench a;
  // The program is started and the bench configured, but there is no connection, so the click must
  // not start the plan.
  ASSERT_TRUE(a.b.Start());
  a.b.app->bench.Configure(TestSetBench());
  a.b.app->main.mnuAlign_Click({});
  EXPECT_FALSE(a.Plan().Running());
  ASSERT_EQ(a.b.window.messages.size(), 1u);
  // Exactly one message, and it is the not-connected text.
  EXPECT_EQ(a.b.window.messages[0], AlignPlan::kNotConnected);

  AlignBench b;
  ASSERT_TRUE(b.Connect(With({{"ModDeviationHz", "3 kHz"}})));
  std::string why;
  // A target that is not a number refuses the whole start, and the message names the key.
  EXPECT_FALSE(b.Plan().Start({}, why));
  EXPECT_EQ(why, "The bench file's [TARGETS] value of ModDeviationHz is not a number it may hold.");
  // Nor over the parameter display, nor twice.
  b.b.app->bench.Configure(TestSetBench());
  // The button shows the parameter display; while it is shown, Start is refused. A second click
  // returns to editing, and only then may the plan start.
  b.b.app->main.cmd00_Click(frm::kButtonDispPara);
  ASSERT_TRUE(b.b.RunUntil([&] { return b.b.Model().RigR4TProp_DispPara(); }, 5000));
  EXPECT_FALSE(b.Plan().Start({}, why));
  EXPECT_EQ(why, AlignPlan::kDispParaShown);
  b.b.app->main.cmd00_Click(frm::kButtonDispPara);
  ASSERT_TRUE(b.b.RunUntil([&] { return b.b.Model().RigR4TProp_EditEnabled(); }, 5000));
  ASSERT_TRUE(b.Plan().Start({AlignStep::Bpf}, why)) << why;
  // While a plan runs, a second Start is refused with kAlreadyRunning.
  EXPECT_FALSE(b.Plan().Start({}, why));
  EXPECT_EQ(why, AlignPlan::kAlreadyRunning);
}

// ---------------------------------------------------------------- stopping

TEST_F(AlignPlanTest, StopWhileKeyedReleasesAtOnceAndPutsTheLevelBack) {
  AlignBench a;
  ASSERT_TRUE(a.Connect());
  // Level 0 is the high power line. Its console value and its byte are kept so they can be
  // compared after the stop.
  const int16_t hi = a.b.Model().idxPowerLevel(0);
  const int16_t valueBefore = a.b.Console().Value(hi);
  const uint8_t byteBefore = a.b.radio.peek(sim::mem::kPowerHi);
  a.b.app->main.mnuAlign_Click({AlignStep::Power});
  // Waits until the radio is keyed with at least two readings taken, so the level has already been
  // moved.
  ASSERT_TRUE(RunToStage(a, [&] { return a.TestSet().pttOn() && a.Line("power-hi")->readings >= 2; }));
  a.b.app->main.mnuAlignStop_Click();
  // At once: no heartbeat in between.
  EXPECT_FALSE(a.b.app->bench.Keyed());
  EXPECT_EQ(a.Line("power-hi")->state, AlignLineState::Aborted);
  EXPECT_EQ(a.Line("power-lo")->state, AlignLineState::Skipped);
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Aborted);
  ASSERT_TRUE(a.b.RunUntil([&] { return !a.Plan().Running(); }, 10000));
  // Extra time lets the restored level reach both the console and the radio.
  a.b.Run(500);
  ExpectSafe(a);
  EXPECT_EQ(a.b.Console().Value(hi), valueBefore);
  EXPECT_EQ(a.b.radio.peek(sim::mem::kPowerHi), byteBefore);
  ASSERT_EQ(a.b.app->records.record()->alignments().size(), 1u);
  EXPECT_EQ(a.b.app->records.record()->alignments()[0].outcome, AlignReport::Outcome::Aborted);
}

TEST_F(AlignPlanTest, StopDuringTheSweepOrTheAtisModesEndsTheProcedureAndSwitchesAtisOff) {
  for (AlignStep step : {AlignStep::Bpf, AlignStep::Atis}) {
    SCOPED_TRACE(AlignStepName(step));
    AlignBench a;
    ASSERT_TRUE(a.Connect());
    const std::vector<uint8_t> before(a.b.radio.memory().begin(), a.b.radio.memory().end());
    a.b.app->main.mnuAlign_Click({step});
    // Each step is stopped inside its own procedure, at the BPF sweep or the 1300 Hz ATIS setting,
    // after 300 ms there.
    ASSERT_TRUE(RunToStage(a, [&] { return a.b.Model().procStep() == (step == AlignStep::Bpf ? proc::BpfSweep : proc::Atis1300Set); }));
    a.b.Run(300);
    a.b.app->main.mnuAlignStop_Click();
    ASSERT_TRUE(a.b.RunUntil([&] { return !a.Plan().Running(); }, 10000));
    // Two seconds let the restored bytes and the ATIS switch-off reach the radio.
    a.b.Run(2000);
    ExpectSafe(a);
    EXPECT_EQ(a.b.Model().procStep(), proc::None);
    EXPECT_EQ(a.b.radio.atisMode(), 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(a.b.radio.peek(sim::mem::kBpfLevels + i), before[static_cast<size_t>(sim::mem::kBpfLevels + i)]);
    }
    EXPECT_EQ(a.b.radio.peek(sim::mem::kAtis1300), before[static_cast<size_t>(sim::mem::kAtis1300)]);
  }
}

TEST_F(AlignPlanTest, AnInstrumentThatStopsAnsweringEndsThePlanWithTheBenchSafe) {
  AlignBench a;
  ASSERT_TRUE(a.Connect());
  a.b.app->main.mnuAlign_Click({AlignStep::Power, AlignStep::Mod});
  ASSERT_TRUE(RunToStage(a, [&] { return a.Line("power-hi")->readings >= 1 && a.TestSet().pttOn(); }));
  // From here the test set no longer answers "MEAS:POW", while the radio is keyed mid-step.
  a.TestSet().addFault({sim::TestSetFault::Kind::Silent, "MEAS:POW"});
  ASSERT_TRUE(a.b.RunUntil([&] { return !a.Plan().Running(); }, 20000)) << a.Describe();
  a.b.Run(500);
  ExpectSafe(a);
  EXPECT_EQ(a.Line("power-hi")->state, AlignLineState::Failed);
  // The failure reason names the power meter, and the later step is skipped.
  EXPECT_NE(a.Line("power-hi")->reason.find("Power meter"), std::string::npos) << a.Line("power-hi")->reason;
  EXPECT_EQ(a.Line("mod")->state, AlignLineState::Skipped);
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Failed);
  // The bench said so once.
  EXPECT_EQ(a.b.window.messages.size(), 1u);
}

TEST_F(AlignPlanTest, ALostLinkEndsThePlanAndPutsNothingBack) {
  AlignBench a;
  ASSERT_TRUE(a.Connect());
  a.b.app->main.mnuAlign_Click({AlignStep::Mod});
  ASSERT_TRUE(RunToStage(a, [&] { return a.Line("mod")->readings >= 2; }));
  // A lost link ends the plan synchronously, with the LinkLost outcome.
  a.b.app->main.MsgBoxCloneErr();
  EXPECT_FALSE(a.Plan().Running());
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::LinkLost);
  EXPECT_EQ(a.Line("mod")->state, AlignLineState::Aborted);
  a.b.Run(200);
  ExpectSafe(a);
  ASSERT_EQ(a.b.app->records.record()->alignments().size(), 1u);
}

// ---------------------------------------------------------------- guided steps

TEST_F(AlignPlanTest, AStepWithoutItsMeterIsGuidedAndGoesOnWithEnter) {
  AlignBench a;
  BenchConfig config = TestSetBench();
  // With no counter address, TXF is guided. The power meter has an address that never answers,
  // which also leads to guidance for the power levels.
  config[Role::Counter].Address.clear();
  config[Role::PowerMeter].Address = "tcp:nowhere";  // there, but it does not answer
  ASSERT_TRUE(a.Connect(config));
  a.b.app->main.mnuAlign_Click({AlignStep::Txf, AlignStep::Power});
  ASSERT_TRUE(RunToStage(a, [&] { return a.Plan().WaitsForEnter(); })) << a.Describe();
  const std::string rx = a.Plan().Guidance();
  // rfind with position 0 is a starts-with test; the guidance text goes on after this prefix.
  EXPECT_EQ(rx.rfind("Key the transmitter and read the counter; step TXF with Left/Right until it reads 15", 0), 0u)
      << rx;
  EXPECT_TRUE(a.Line("txf")->guided);
  EXPECT_EQ(a.Line("txf")->state, AlignLineState::Guided);
  // The technician turns the line the guidance names; other lines stay the plan's.
  const int16_t txf = a.b.Model().idxTxf();
  a.b.Select(txf);
  const int16_t v = a.b.Console().Value(txf);
  // While waiting, the arrow keys change the line the guidance names by one count, but they are
  // refused on any other line with the status prefix.
  a.b.Key(keys::kRight);
  EXPECT_EQ(a.b.Console().Value(txf), v + 1);
  a.b.Select(a.b.Model().idxMod());
  a.b.Key(keys::kRight);
  EXPECT_EQ(a.b.window.status.rfind(frmMain::kRefusedWhileAligning, 0), 0u);
  a.b.Select(txf);
  // Enter on the guided line accepts the technician's value, and the line passes.
  a.b.Key(keys::kReturn);
  ASSERT_TRUE(RunToLine(a, "txf", AlignLineState::Passed)) << a.Describe();
  // The power levels, one guided question each.
  for (const char* name : {"power-hi", "power-lo", "power-el"}) {
    ASSERT_TRUE(RunToStage(a, [&] { return a.Plan().WaitsForEnter(); })) << a.Describe();
    EXPECT_NE(a.Plan().Guidance().find("read the power meter; step Power("), std::string::npos) << a.Plan().Guidance();
    // The power questions are answered by calling Enter on the plan directly rather than through a
    // key.
    a.Plan().Enter();
    ASSERT_TRUE(RunToLine(a, name, AlignLineState::Passed)) << a.Describe();
  }
  ASSERT_TRUE(a.b.RunUntil([&] { return !a.Plan().Running(); }, 5000));
  EXPECT_FALSE(a.TestSet().pttOn());
}

TEST_F(AlignPlanTest, UnattendedAStepWithoutItsInstrumentFailsNamingItAndThePlanGoesOn) {
  AlignBench a;
  BenchConfig config = TestSetBench();
  config[Role::Counter].Address.clear();
  ASSERT_TRUE(a.Connect(config));
  // When unattended, a missing instrument fails its step and names the instrument instead of
  // waiting for Enter.
  a.Plan().SetUnattended(true);
  ASSERT_TRUE(a.Align({AlignStep::Txf, AlignStep::Bpf})) << a.Describe();
  EXPECT_EQ(a.Line("txf")->state, AlignLineState::Failed);
  EXPECT_EQ(a.Line("txf")->reason,
            "needs the Frequency counter: nobody is at the bench to follow a guided step");
  EXPECT_EQ(a.Line("bpf")->state, AlignLineState::Passed);
  // One failed line makes the outcome Failed even though BPF passed.
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Failed);
}

TEST_F(AlignPlanTest, GuidedSquelchAsksForEachSignalWithTheChannelsReceiveFrequency) {
  AlignBench a;
  BenchConfig config = TestSetBench();
  // With no generator, the squelch step asks for each signal in turn.
  config[Role::Generator].Address.clear();
  ASSERT_TRUE(a.Connect(config));
  a.b.app->main.mnuAlign_Click({AlignStep::Sql});
  std::vector<std::string> asked;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(RunToStage(a, [&] { return a.Plan().WaitsForEnter(); })) << a.Describe();
    asked.push_back(a.Plan().Guidance());
    a.Plan().Enter();
    // 100 ms after each Enter let the plan move on before the next question is awaited.
    a.b.Run(100);
  }
  ASSERT_TRUE(a.b.RunUntil([&] { return !a.Plan().Running(); }, 10000));
  EXPECT_EQ(a.Line("sql")->state, AlignLineState::Passed) << a.Describe();
  // The frequency in the prompts is the selected channel's receive frequency, formatted the same
  // way the plan formats it.
  const std::string rx = GuidedText::Megahertz(a.b.radio.selectedChannel().rxHz);
  EXPECT_EQ(asked[0], "Set the generator to " + rx + ", \xE2\x88\x92" "120.0 dBm, output on, then press Enter");
  EXPECT_EQ(asked[1], "Set the generator to " + rx + ", \xE2\x88\x92" "110.0 dBm, output on, then press Enter");
  EXPECT_EQ(asked[2], "Switch the generator's output off, then press Enter");
}

// ---------------------------------------------------------------- the transmit path

TEST_F(AlignPlanTest, KeyingWaitsForThePathToBeConfirmedAndARefusalFailsTheKeyedLines) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "confirmed" : "refused");
    AlignBench a;
    BenchConfig config = TestSetBench();
    // The PTT role no longer declares the transmit path safe, so every keyed step needs a person
    // to confirm first.
    config[Role::Ptt].TransmitPathSafe = false;
    ASSERT_TRUE(a.Connect(config));
    a.b.app->main.mnuAlign_Click({AlignStep::Power, AlignStep::Bpf});
    ASSERT_TRUE(RunToStage(a, [&] { return a.Plan().NeedsPathConfirmation(); })) << a.Describe();
    // Thirty seconds of waiting neither times out the question nor keys the radio.
    a.b.Run(30000);  // a person may take their time
    EXPECT_TRUE(a.Plan().NeedsPathConfirmation());
    EXPECT_FALSE(a.TestSet().pttOn());
    a.Plan().ConfirmTransmitPath(confirm);
    ASSERT_TRUE(a.b.RunUntil([&] { return !a.Plan().Running(); }, 120000)) << a.Describe();
    const AlignLineState keyed = confirm ? AlignLineState::Passed : AlignLineState::Failed;
    for (const char* name : {"power-hi", "power-lo", "power-el"}) EXPECT_EQ(a.Line(name)->state, keyed) << name;
    if (!confirm) {
      // When the path is refused, the power lines fail; power-lo's reason shows the refusal
      // applies to each keyed line, not only the first.
      EXPECT_EQ(a.Line("power-lo")->reason, AlignPlan::kPathNotConfirmed);
    }
    // BPF needs no keying, so it passes whatever the answer.
    EXPECT_EQ(a.Line("bpf")->state, AlignLineState::Passed);
  }
}

// ---------------------------------------------------------------- the window while it runs

TEST_F(AlignPlanTest, WhatWouldDisturbTheProcedureIsRefusedWithAStatusLine) {
  AlignBench a;
  ASSERT_TRUE(a.Connect());
  a.b.app->main.mnuAlign_Click({AlignStep::Sql});
  // The actions are tried while a squelch procedure step is active.
  ASSERT_TRUE(RunToStage(a, [&] { return proc::InSql(a.b.Model().procStep()); }));
  const int16_t port = a.b.app->main.ComPortNo();
  const std::vector<std::pair<const char*, std::function<void()>>> actions = {
      {"F5", [&] { a.b.Key(keys::kF5); }},
      {"Connect", [&] { a.b.app->main.cmd00_Click(frm::kButtonConnect); }},
      {"Reload(F5)", [&] { a.b.app->main.cmd00_Click(frm::kButtonReload); }},
      {"Disp para", [&] { a.b.app->main.cmd00_Click(frm::kButtonDispPara); }},
      {"Enter on a procedure line", [&] {
         a.b.Select(a.b.Model().idxTxf());
         a.b.Key(keys::kReturn);
       }},
      {"the arrow keys on this line", [&] {
         a.b.Select(a.b.Model().idxMod());
         a.b.Key(keys::kLeft);
       }},
      {"Option > Port", [&] { a.b.app->main.mnuOptSelCom_Click(2); }},
      {"Option > Auto port release", [&] { a.b.app->main.mnuOptionSelAutoRelease_Click(3); }},
  };
  // The status is cleared before each action, so it must then read exactly the refusal prefix
  // followed by that action's name.
  for (const auto& [what, act] : actions) {
    a.b.window.status.clear();
    act();
    EXPECT_EQ(a.b.window.status, std::string(frmMain::kRefusedWhileAligning) + what);
  }
  // The refused port change left the port number as it was.
  EXPECT_EQ(a.b.app->main.ComPortNo(), port);
  ASSERT_TRUE(a.b.RunUntil([&] { return !a.Plan().Running(); }, 60000));
  EXPECT_EQ(a.Line("sql")->state, AlignLineState::Passed) << a.Describe();
  // Afterwards the keys work again.
  a.b.window.status.clear();
  a.b.Select(a.b.Model().idxMod());
  const int16_t mod = a.b.Console().Value(a.b.Model().idxMod());
  // Once the plan has ended, Left lowers the modulation line by one and leaves no status.
  a.b.Key(keys::kLeft);
  EXPECT_EQ(a.b.Console().Value(a.b.Model().idxMod()), mod - 1);
  EXPECT_TRUE(a.b.window.status.empty());
}

TEST_F(AlignPlanTest, ExitStopsThePlanAndLeavesTheBenchSafe) {
  AlignBench a;
  ASSERT_TRUE(a.Connect());
  a.b.app->main.mnuAlign_Click({AlignStep::Mod});
  ASSERT_TRUE(RunToStage(a, [&] { return a.TestSet().pttOn(); }));
  // Exit with the radio keyed: ReleaseComForm stops the plan and makes the bench safe before the
  // port goes.
  a.b.app->ReleaseComForm();
  // The bench's own PTT state is off at once, and the outcome is Aborted.
  EXPECT_FALSE(a.b.app->bench.Keyed());
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Aborted);
  // The test set's PTT turns off 50 ms later.
  a.b.Run(50);
  EXPECT_FALSE(a.TestSet().pttOn());
}

}  // namespace
}  // namespace pw::test
