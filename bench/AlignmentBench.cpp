// The whole one-button alignment on virtual time against the simulated
// radio and test set, on a port that drains at the line's rate: how long it
// takes, how long the transmitter is keyed, how many readings it takes, and
// how that compares with what the wire and the meters' settling need.
#include <benchmark/benchmark.h>

#include "support/AlignBench.h"

namespace pw {
namespace {

void BM_WholeAlignment(benchmark::State& state) {
  double virtualMs = 0, keyedS = 0, readings = 0, wireMs = 0, settleMs = 0, boundMs = 0, passed = 0;
  for (auto _ : state) {
    test::AlignBench a;
    a.b.port.SetWrites(test::SimPort::Writes::Line);
    if (!a.Connect()) state.SkipWithError("no connect");
    const size_t mark = a.b.radio.frameLog().size();
    if (!a.Align()) state.SkipWithError("the plan did not end");
    const AlignReport& report = a.Plan().report();
    passed = report.outcome == AlignReport::Outcome::Passed ? 1 : 0;
    virtualMs = report.totalMs;
    keyedS = report.keyedMs / 1000.0;
    readings = report.readings;
    int64_t bytes = 0;
    double waits = 0;
    const auto& log = a.b.radio.frameLog();
    for (size_t i = mark; i < log.size(); ++i) {
      bytes += static_cast<int64_t>(log[i].bytes.size());
      const bool fromProgram = log[i].direction == sim::FrameLogEntry::Direction::Rx;
      if (fromProgram && log[i].bytes.size() == 12 && log[i].bytes[4] == 0xE8) {
        const uint8_t sub = log[i].bytes[9];
        if (sub != 0x03 && sub < 0x80) waits += sub == 0x00 ? 200 : 20;
      }
    }
    wireMs = static_cast<double>(bytes) * 1000.0 / 960.0;
    // Every reading waits its meter's settling time; every keying rests
    // MinUnkeyedS after the last release: one per counted TXF reading, one
    // per power level, one each for MOD and ATIS.
    const BenchConfig& bench = a.b.app->bench.Config();
    settleMs = readings * bench[Role::Counter].SettleMs;
    const double keyings = a.Line("txf")->readings + 3 + 1 + 1;
    const double restsMs = keyings * bench[Role::Ptt].MinUnkeyedS * 1000.0;
    boundMs = wireMs + waits + settleMs + restsMs;
  }
  state.counters["virtual_ms"] = virtualMs;
  state.counters["keyed_s"] = keyedS;
  state.counters["readings"] = readings;
  state.counters["wire_ms"] = wireMs;
  state.counters["settle_ms"] = settleMs;
  state.counters["rests_ms"] = boundMs - wireMs - settleMs;
  state.counters["bound_ms"] = boundMs;
  state.counters["ratio"] = virtualMs / boundMs;
  state.counters["passed"] = passed;
}
BENCHMARK(BM_WholeAlignment)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pw
