// The production line's run on virtual time, against the simulated radio
// and its test set in process: how it ends when nobody is at the bench to
// help, when it is interrupted, when the radio goes away, and what it says
// and keeps each time.
#include "qt/AlignRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/AlignSummary.h"
#include "support/AlignBench.h"

namespace pw::test {
namespace {

struct Said {
  std::vector<std::string> lines;
  std::vector<std::string> messages;
  std::optional<int> code;

  AlignRun::Output Output() {
    return {[this](const std::string& line) { lines.push_back(line); },
            [this](const std::string& message) { messages.push_back(message); }, [this](int c) { code = c; }};
  }
  bool Told(const std::string& part) const {
    for (const std::string& m : messages) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string All() const {
    std::string text;
    for (const std::string& l : lines) text += "out: " + l + "\n";
    for (const std::string& m : messages) text += "err: " + m + "\n";
    return text;
  }
};

struct Case {
  const char* what;
  std::function<void(AlignBench&, BenchConfig&)> setUp;
  std::vector<AlignStep> steps;
  // While the plan runs: when to do what; none for a run left alone.
  std::function<bool(AlignBench&)> when;
  std::function<void(AlignBench&, AlignRun&)> act;
  int code;
  std::vector<std::string> lines;  // each line's "NAME RESULT"
  std::string reason;              // in the first line's reason="..."
  std::string told;                // among the messages
  bool recordKept;
};

void NoCounter(AlignBench&, BenchConfig& config) { config[Role::Counter].Address.clear(); }
void PathNotDeclaredSafe(AlignBench&, BenchConfig& config) { config[Role::Ptt].TransmitPathSafe = false; }
// No cable: not even the echo comes back.
void NoRadio(AlignBench& a, BenchConfig&) { a.b.radio.addFault({sim::FaultKind::NoEcho, sim::FaultTrigger::always()}); }

TEST(AlignRun, EndsWithoutAnyoneAtTheBenchAndSaysHowItEnded) {
  const std::vector<Case> cases = {
      {"a guided step",
       NoCounter,
       {AlignStep::Txf, AlignStep::Bpf},
       nullptr,
       nullptr,
       kAlignFailed,
       {"txf fail", "bpf pass"},
       "needs the Frequency counter: nobody is at the bench to follow a guided step",
       "",
       true},
      {"a transmit path nobody confirms",
       PathNotDeclaredSafe,
       {AlignStep::Power},
       nullptr,
       nullptr,
       kAlignFailed,
       {"power-hi fail", "power-lo fail", "power-el fail"},
       AlignPlan::kPathNotConfirmed,
       "",
       true},
      {"targets that are no numbers",
       [](AlignBench&, BenchConfig& config) {
         for (auto& [key, value] : config.Targets) {
           if (key == "PowerHiW") value = "lots";
         }
       },
       {},
       nullptr,
       nullptr,
       kAlignFailed,
       {},
       "",
       "The bench file's [TARGETS] value of PowerHiW is not a number it may hold.",
       true},
      {"Ctrl+C while keyed",
       nullptr,
       {AlignStep::Power, AlignStep::Mod},
       [](AlignBench& a) { return a.TestSet().pttOn(); },
       [](AlignBench&, AlignRun& run) { run.Interrupt(SIGINT); },
       128 + SIGINT,
       {"power-hi aborted", "power-lo skipped", "power-el skipped", "mod skipped"},
       AlignPlan::kStopped,
       "",
       true},
      {"the radio gone while aligning",
       nullptr,
       {AlignStep::Mod},
       [](AlignBench& a) { return a.Line("mod") && a.Line("mod")->readings >= 2; },
       // As the model reports a link that failed.
       [](AlignBench& a, AlignRun&) { a.b.app->main.MsgBoxCloneErr(); },
       kAlignNoRadio,
       {"mod aborted"},
       AlignPlan::kLinkLost,
       "Communication failed.",
       true},
      {"no radio at Connect", NoRadio, {}, nullptr, nullptr, kAlignNoRadio, {}, "", "Cannot access COM port", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AlignBench a;
    Said said;
    BenchConfig config = TestSetBench();
    if (c.setUp) c.setUp(a, config);
    ASSERT_TRUE(a.b.Start());
    a.b.app->bench.Configure(config);
    const QString folder = QString::fromStdString(PathToUtf8(a.b.dir.path() / "records"));
    AlignRun run(*a.b.app, c.steps, folder, said.Output());
    run.Start();
    bool acted = false;
    for (int ms = 0; ms < 600000 && !said.code; ms += 50) {
      a.b.Run(50);
      if (c.when && !acted && a.Plan().Running() && c.when(a)) {
        acted = true;
        c.act(a, run);
      }
      if (!said.code) run.Poll();
      // The program's boxes go where the run's own messages go.
      said.messages.insert(said.messages.end(), a.b.window.messages.begin(), a.b.window.messages.end());
      a.b.window.messages.clear();
    }
    ASSERT_TRUE(said.code) << said.All();
    EXPECT_EQ(*said.code, c.code) << said.All();
    EXPECT_EQ(acted, c.when != nullptr);
    ASSERT_EQ(said.lines.size(), c.lines.size()) << said.All();
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(said.lines[i].rfind(c.lines[i] + " ", 0), 0u) << said.All();
    if (!c.reason.empty()) {
      EXPECT_NE(said.lines[0].find(" reason=\"" + c.reason + "\""), std::string::npos) << said.All();
    }
    if (!c.told.empty()) {
      EXPECT_TRUE(said.Told(c.told)) << said.All();
    }
    // Whatever ended it, the transmitter is released and the generator off.
    a.b.Run(200);
    EXPECT_FALSE(a.b.app->bench.Keyed());
    EXPECT_FALSE(a.TestSet().pttOn());
    const QStringList kept = QDir(folder).entryList({QStringLiteral("*.txt"), QStringLiteral("*.bin")});
    EXPECT_EQ(kept.size(), c.recordKept ? 2 : 0) << kept.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(said.Told("service record: "), c.recordKept);
  }
}

}  // namespace
}  // namespace pw::test
