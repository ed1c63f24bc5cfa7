// The whole program on virtual time with the simulated radio test set in
// every role of its bench, coupled to the simulated radio on the cable.
#pragma once

#include <string>
#include <vector>

#include "sim/InProcessInstruments.h"
#include "sim/TestSetTargets.h"
#include "support/Bench.h"

namespace pw::test {

inline BenchConfig TestSetBench() {
  BenchConfig config;
  for (Role role : kRoles) config[role].Address = "tcp:testset";
  config[Role::Ptt].Commands[command::kOn] = ":PTT ON";
  config[Role::Ptt].Commands[command::kOff] = ":PTT OFF";
  config[Role::Ptt].TransmitPathSafe = true;
  config.Targets = sim::TestSetTargets();
  return config;
}

class AlignBench {
 public:
  explicit AlignBench(const sim::RadioOptions& options = {}, const sim::TestSetOptions& testSet = {})
      : b(options), instruments(b.clock, b.radio, testSet) {
    b.app = std::make_unique<PwApp>(b.port, b.clock, b.window, instruments, PathToUtf8(b.dir.path()),
                                    PathToUtf8(b.dir.path() / "Const.ini"));
  }

  // Starts the program with the bench given and connects.
  [[nodiscard]] bool Connect(const BenchConfig& config = TestSetBench()) {
    if (!b.Start()) return false;
    b.app->bench.Configure(config);
    return b.ConnectAndSettle();
  }
  AlignPlan& Plan() { return b.app->align; }
  // Starts the steps and runs until the plan has ended; false when it did
  // not start or did not end in time.
  [[nodiscard]] bool Align(const std::vector<AlignStep>& steps = {}, int limitMs = 600000) {
    b.app->main.mnuAlign_Click(steps);
    if (!Plan().Running()) return false;
    return b.RunUntil([&] { return !Plan().Running(); }, limitMs);
  }
  const AlignLine* Line(const std::string& name) const {
    for (const AlignLine& line : b.app->align.report().lines) {
      if (line.name == name) return &line;
    }
    return nullptr;
  }
  std::string Describe() const {
    std::string text = std::string("outcome ") + AlignOutcomeWord(b.app->align.report().outcome) + " " +
                       b.app->align.report().reason + "\n";
    for (const AlignLine& line : b.app->align.report().lines) {
      text += line.name + " " + AlignLineStateWord(line.state) + " before=" + line.before + " after=" + line.after +
              " target=" + line.target + " tol=" + line.tolerance + " readings=" + std::to_string(line.readings) +
              " reason=" + line.reason + "\n";
    }
    return text;
  }
  sim::TestSet& TestSet() { return instruments.testSet(); }

  Bench b;
  sim::InProcessInstruments instruments;
};

}  // namespace pw::test
