// Option > "Bench instruments..." against the simulated radio test set,
// served in process on a loopback port as --simulate serves it: the menu
// item, the dialog's lines, Test and what OK writes. Real time: the bench
// runs on the program's clock and Qt's sockets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "align/AlignTargets.h"
#include "instruments/BenchInstruments.h"
#include "qt/BenchDialog.h"
#include "qt/MainWindow.h"
#include "qt/QtClock.h"
#include "qt/QtInstrumentLinks.h"
#include "qt/SimulatedBench.h"
#include "qt/TestSetServer.h"
#include "sim/TestSetTargets.h"
#include "support/TempDir.h"

namespace pw::test {
namespace {

// Reads in binary mode so the "\r\n" line ends reach the caller byte for byte, which the OK test
// needs for its exact comparison with the text it wrote.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class BenchDialogTest : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port, and TestSetAddress reads it back; if the server
  // cannot start, the test stops here before any dialog exists.
  void SetUp() override { ASSERT_TRUE(server.Start(0)); }

  std::string TestSetAddress() const { return "tcp:127.0.0.1:" + std::to_string(server.port()); }
  // The heartbeat's share of the bench, and Qt's events, until cond holds.
  bool RunUntil(const std::function<bool()>& cond, int limitMs = 5000) {
    // Each pass runs one bench Task and up to 5 ms of Qt events, so sockets and the bench advance
    // in turn; cond() is checked once more at the end, so a false result means the limit ran out
    // first.
    QDeadlineTimer deadline(limitMs);
    while (!cond() && !deadline.hasExpired()) {
      bench.Task();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return cond();
  }
  // Reads the label's text rather than dialog state, so the tests see exactly what the user would
  // see.
  std::string Result(BenchDialog& dialog, Role role) const { return dialog.resultLabel(role)->text().toStdString(); }
  // Waits, with the heartbeat running, for a Test's answer.
  std::string AwaitResult(BenchDialog& dialog, Role role) {
    // RunUntil's result is ignored: after 5 s with no answer the label still says "Testing...",
    // and the caller's comparison fails instead of the test hanging.
    RunUntil([&] {
      // Poll runs on every pass before the label is read, giving the dialog its chance to move a
      // finished Test's answer into the label.
      dialog.Poll();
      return Result(dialog, role) != "Testing...";
    });
    return Result(dialog, role);
  }
  // Click and wait together, for the cases where the "Testing..." state itself is not checked.
  std::string TestRole(BenchDialog& dialog, Role role) {
    dialog.testButton(role)->click();
    return AwaitResult(dialog, role);
  }

  TestSetServer server;
  QtInstrumentLinks links;
  QtClock clock;
  // Declared after links and clock, which it is built from, so they are constructed before it and
  // destroyed after it.
  BenchInstruments bench{links, clock};
  TempDir dir;
  // Only a path: the file exists only when a test writes it, so a dialog opened without that write
  // starts from no file at all.
  std::filesystem::path file = dir.path() / "Bench.ini";
};

TEST_F(BenchDialogTest, TheOptionMenuOffersIt) {
  MainWindow window;
  // The spy counts emissions from here on; one trigger of the action must give exactly one
  // request.
  QSignalSpy asked(&window, &MainWindow::benchInstrumentsRequested);
  // Found by its object name, so the test checks the real Option menu and not just any menu
  // holding the action.
  auto* option = window.findChild<QMenu*>(QStringLiteral("mnuOptionTop"));
  ASSERT_NE(option, nullptr);
  EXPECT_TRUE(option->actions().contains(window.benchAction()));
  EXPECT_EQ(window.benchAction()->text(), QStringLiteral("&Bench instruments..."));
  window.benchAction()->trigger();
  EXPECT_EQ(asked.count(), 1);
}

TEST_F(BenchDialogTest, OneLinePerRoleWithTheAddressTheFileGives) {
  // Only GENERATOR and PTT have sections, so the other three roles must show empty addresses;
  // PTT's extra Line key must not disturb its address.
  std::ofstream(file)
      << "[GENERATOR]\r\nAddress=tcp:192.168.1.20\r\n[PTT]\r\nAddress=serial:/dev/ttyUSB1\r\nLine=RTS\r\n";
  BenchDialog dialog(bench, file.string());
  const struct {
    Role role;
    const char* address;
  } lines[] = {
      {Role::Generator, "tcp:192.168.1.20"}, {Role::Counter, ""}, {Role::PowerMeter, ""}, {Role::ModulationMeter, ""},
      {Role::Ptt, "serial:/dev/ttyUSB1"},
  };
  for (const auto& line : lines) {
    // RoleSection names the role in a failure message, and no line shows a result before any Test
    // is run.
    EXPECT_EQ(dialog.addressEdit(line.role)->text().toStdString(), line.address) << RoleSection(line.role);
    EXPECT_TRUE(dialog.resultLabel(line.role)->text().isEmpty());
  }
}

TEST_F(BenchDialogTest, TestShowsTheAnswerOrWhyItFailed) {
  BenchDialog dialog(bench, file.string());
  dialog.addressEdit(Role::Counter)->setText(QString::fromStdString(TestSetAddress()));
  dialog.testButton(Role::Counter)->click();
  // The click returns at once with the label set to "Testing..."; the answer comes only after the
  // bench and event loop run.
  EXPECT_EQ(Result(dialog, Role::Counter), "Testing...") << "a Test is started, not waited for";
  EXPECT_EQ(AwaitResult(dialog, Role::Counter), server.testSet().identity());

  // Nobody listens on a closed server's port.
  QTcpServer gone;
  // Listening on port 0 and then closing frees a port the system chose, so a connection to it
  // should be refused.
  ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
  const std::string goneAddress = "tcp:127.0.0.1:" + std::to_string(gone.serverPort());
  gone.close();
  dialog.addressEdit(Role::PowerMeter)->setText(QString::fromStdString(goneAddress));
  const std::string refused = TestRole(dialog, Role::PowerMeter);
  EXPECT_NE(refused.find("refused"), std::string::npos) << refused;

  // No address was set for this role, so its Test must give a non-empty reason that is not the
  // test set's identity.
  const std::string none = TestRole(dialog, Role::ModulationMeter);
  EXPECT_FALSE(none.empty());
  EXPECT_EQ(none.find(server.testSet().identity()), std::string::npos) << none;
}

TEST_F(BenchDialogTest, OkWritesOnlyWhatChangedAndTheBenchTakesIt) {
  const std::string before =
      "; our bench, room 2\r\n"
      "[GENERATOR]\r\n"
      "Address=tcp:192.168.1.20\r\n"
      "CableLossDb=1.5\r\n"
      "[COUNTER]\r\n"
      "Address=tcp:192.168.1.21\r\n"
      "Measure=:FETC:FREQ?\r\n"
      "[OTHER]\r\n"
      "Kept=as it is\r\n";
  // Binary mode keeps "\r\n" as written, so the expected text can be built from the same string.
  std::ofstream(file, std::ios::binary) << before;
  BenchDialog dialog(bench, file.string());
  dialog.addressEdit(Role::Counter)->setText(QString::fromStdString(TestSetAddress()));
  dialog.accept();

  std::string expected = before;
  expected.replace(expected.find("tcp:192.168.1.21"), 16, TestSetAddress());
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_EQ(bench.Config()[Role::Counter].Address, TestSetAddress());
  // Keys the dialog never shows, such as Measure and CableLossDb, still reach the bench, so OK
  // hands over the whole file and not only the edited lines.
  EXPECT_EQ(bench.Config()[Role::Counter].Command(command::kMeasure, "MEAS:FREQ?"), ":FETC:FREQ?");
  EXPECT_EQ(bench.Config()[Role::Generator].CableLossDb, 1.5);
}

TEST_F(BenchDialogTest, CancelAfterATestLeavesFileAndBenchAsTheyWere) {
  const std::string before = "[COUNTER]\r\nAddress=tcp:192.168.1.21\r\n";
  std::ofstream(file, std::ios::binary) << before;
  BenchConfig had;
  had[Role::Counter].Address = "tcp:192.168.1.21";
  // The bench first holds the old address, so the test can tell whether Cancel changed it.
  bench.Configure(had);
  BenchDialog dialog(bench, file.string());
  dialog.addressEdit(Role::Counter)->setText(QString::fromStdString(TestSetAddress()));
  // The Test uses the edited address before anything is applied.
  EXPECT_EQ(TestRole(dialog, Role::Counter), server.testSet().identity());
  dialog.reject();
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(bench.Config()[Role::Counter].Address, "tcp:192.168.1.21");
}

TEST(SimulatedBench, ItsBenchFileNamesTheTestSetForEveryRoleAndEveryRoleAnswers) {
  // Start writes a bench file, which the test then reads with the same ReadBenchFile the program
  // uses.
  SimulatedBench simulated({});
  std::string why;
  ASSERT_TRUE(simulated.Start(why)) << why;
  BenchConfig config;
  ASSERT_TRUE(ReadBenchFile(simulated.benchFile(), config, why)) << why;
  QtInstrumentLinks links;
  QtClock clock;
  BenchInstruments bench(links, clock);
  bench.Configure(config);
  // Every role must point at the one simulated test set and answer an identify with its identity;
  // the wait loop matches RunUntil but polls IdentifyDone.
  for (Role role : kRoles) {
    EXPECT_EQ(config[role].Address, "tcp:127.0.0.1:" + std::to_string(simulated.server().port()));
    bench.StartIdentify(role);
    QDeadlineTimer deadline(5000);
    while (!bench.IdentifyDone(role) && !deadline.hasExpired()) {
      bench.Task();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(bench.IdentifyResult(role), simulated.server().testSet().identity()) << RoleSection(role);
  }
  EXPECT_TRUE(config[Role::Ptt].TransmitPathSafe);
  EXPECT_EQ(config[Role::Ptt].Command(command::kOn, ""), ":PTT ON");
  EXPECT_EQ(config[Role::Ptt].Command(command::kOff, ""), ":PTT OFF");
  // Every step of an alignment finds its targets there.
  EXPECT_EQ(config.Targets, sim::TestSetTargets());
  const AlignTargetsReading targets =
      ReadAlignTargets(std::map<std::string, std::string>(config.Targets.begin(), config.Targets.end()));
  // An empty badKey means every target key was parsed.
  EXPECT_EQ(targets.badKey, "");
  // Both values of japan are checked, and every step of the plan must give no refusal; a failure
  // prints the step and how many keys it named.
  for (const bool japan : {false, true}) {
    for (AlignStep step : kAlignPlan) {
      const AlignTargets::Refusal refusal = targets.targets.RefusalOf(step, japan);
      EXPECT_EQ(refusal.why, AlignTargets::Refusal::Why::None) << AlignStepName(step) << " " << refusal.keys.size();
    }
  }
}

}  // namespace
}  // namespace pw::test
