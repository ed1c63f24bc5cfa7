// The Align menu and the alignment panel in the real window, on virtual
// time: the menu's items and what each starts, the refusals, the panel
// following a running plan and the three ways to stop it, the transmit-path
// question, and the status line a running plan's refusals leave.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "gui/GuiBench.h"
#include "qt/AlignPanel.h"
#include "support/AlignBench.h"

namespace pw::test {
namespace {

QMenu* AlignMenu(MainWindow& window) { return window.findChild<QMenu*>(QStringLiteral("mnuAlignTop")); }

// The items that start a plan, with the steps each one starts.
std::vector<std::pair<QAction*, std::vector<AlignStep>>> StartItems(MainWindow& window) {
  std::vector<std::pair<QAction*, std::vector<AlignStep>>> items{
      {window.alignAction(), std::vector<AlignStep>(kAlignPlan.begin(), kAlignPlan.end())}};
  for (AlignStep step : kAlignPlan) items.push_back({window.alignStepAction(step), {step}});
  return items;
}

// The real window and the panel, with the simulated test set in every role
// of the bench; the panel follows the heartbeat as main.cpp has it.
class AlignWindowBench : public GuiBench {
 public:
  AlignWindowBench() {
    app = std::make_unique<PwApp>(port, clock, window, instruments, PathToUtf8(dir.path()),
                                  PathToUtf8(dir.path() / "Const.ini"));
  }
  ~AlignWindowBench() override {
    panel.reset();
    window.Attach(nullptr);
    app.reset();  // before the instruments it holds
  }

  // Start-up, the panel, the bench given, and Connect.
  [[nodiscard]] bool StartConnected(const BenchConfig& config = TestSetBench()) {
    if (!Start()) return false;
    panel = std::make_unique<AlignPanel>(*app, window);
    app->bench.Configure(config);
    return ConnectAndSettle();
  }
  AlignPlan& Plan() { return app->align; }
  bool GeneratorOn() { return instruments.testSet().generator().output; }
  bool PttOn() { return instruments.testSet().pttOn(); }
  int LineRunning() {
    const std::vector<AlignLine>& lines = Plan().report().lines;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].state == AlignLineState::Running) return static_cast<int>(i);
    }
    return -1;
  }
  // For a failure's message.
  std::string Lines() {
    std::string text;
    for (const AlignLine& line : Plan().report().lines) {
      text += line.name + " " + AlignLineStateWord(line.state) + " " + line.reason + "\n";
    }
    return text;
  }
  QString Cell(int row, int column) {
    const QTableWidgetItem* item = panel->table()->item(row, column);
    return item ? item->text() : QStringLiteral("(none)");
  }
  // The panel shows every line of the report as it stands.
  void ExpectTableShowsReport() {
    const std::vector<AlignLine>& lines = Plan().report().lines;
    ASSERT_EQ(panel->table()->rowCount(), static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i].name);
      const AlignLine& line = lines[i];
      const int row = static_cast<int>(i);
      EXPECT_EQ(Cell(row, AlignPanel::kStep).toStdString(), line.title);
      EXPECT_EQ(Cell(row, AlignPanel::kState).toStdString(), AlignLineStateWord(line.state));
      EXPECT_EQ(Cell(row, AlignPanel::kBefore).toStdString(), line.before);
      EXPECT_EQ(Cell(row, AlignPanel::kAfter).toStdString(), line.after);
      EXPECT_EQ(Cell(row, AlignPanel::kTarget).toStdString(), line.target);
      EXPECT_EQ(Cell(row, AlignPanel::kTolerance).toStdString(), line.tolerance);
      const std::string reason = line.guided ? (line.reason.empty() ? "guided" : "guided; " + line.reason) : line.reason;
      EXPECT_EQ(Cell(row, AlignPanel::kReason).toStdString(), reason);
    }
  }

  sim::InProcessInstruments instruments{clock, radio};
  std::unique_ptr<AlignPanel> panel;

 protected:
  void AfterTick() override {
    if (panel) panel->Follow();
    GuiBench::AfterTick();
  }
};

// --- The menu, idle ---------------------------------------------------------

TEST(AlignMenu, FollowsOptionWithItsItemsInOrderAndStopDisabledWhileIdle) {
  GuiBench b;
  ASSERT_TRUE(b.Start());
  AlignPanel panel(*b.app, b.window);
  QMenu* align = AlignMenu(b.window);
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(align->title(), QStringLiteral("&Align"));
  const QList<QAction*> top = b.window.menuBar()->actions();
  const auto* option = b.window.findChild<QMenu*>(QStringLiteral("mnuOptionTop"));
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(top.indexOf(align->menuAction()), top.indexOf(option->menuAction()) + 1);

  QStringList texts;
  for (const QAction* a : align->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(texts, QStringList({"Align radio...", "-", "TXF", "BPF ALL", "SQL", "Power", "MOD", "ATIS", "-", "Stop"}));
  // The accessors hand out the item that says the step.
  const char* const stepTexts[] = {"TXF", "BPF ALL", "SQL", "Power", "MOD", "ATIS"};
  for (AlignStep step : kAlignPlan) {
    EXPECT_EQ(b.window.alignStepAction(step)->text(), QLatin1String(stepTexts[static_cast<size_t>(step)]));
  }

  EXPECT_FALSE(b.window.alignStopAction()->isEnabled());
  b.Run(200);
  panel.Follow();
  EXPECT_FALSE(b.window.alignStopAction()->isEnabled());
  EXPECT_FALSE(panel.stopButton()->isEnabled());
  EXPECT_FALSE(panel.enterButton()->isEnabled());
  EXPECT_EQ(panel.table()->rowCount(), 0);
}

// Every item that starts a plan shows the panel, also after the panel was
// closed, and says why the plan did not start, in the window's one box.
TEST(AlignMenu, EveryStartItemShowsThePanelAndThePlansRefusalWithoutARadio) {
  GuiBench b;
  ASSERT_TRUE(b.Start());
  AlignPanel panel(*b.app, b.window);
  for (const auto& [item, steps] : StartItems(b.window)) {
    SCOPED_TRACE(item->text().toStdString());
    panel.closeButton()->click();
    ASSERT_FALSE(panel.isVisible());
    item->trigger();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isWindow()) << "a window of its own: the main window's layout stays";
    QMessageBox* box = b.window.messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromLatin1(AlignPlan::kNotConnected));
    EXPECT_FALSE(b.app->align.Running());
    box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.window.messageBox() == nullptr; }, 1000));
  }
}

// --- The status line --------------------------------------------------------

// A refusal's line covers the reason a port did not open only for a while;
// the port's reason going meanwhile does not take the refusal with it.
TEST(AlignStatusLine, ALineThatStaysAFewSecondsWithoutLosingTheReasonItCovers) {
  GuiBench b;
  ASSERT_TRUE(b.Start());
  const QStatusBar* bar = b.window.statusBar();
  const QString refused = QString::fromLatin1(frmMain::kRefusedWhileAligning) + QStringLiteral("F5");

  b.window.ShowReason(QStringLiteral("Port busy"));
  b.window.ShowStatus(refused.toStdString());
  EXPECT_EQ(bar->currentMessage(), refused);
  b.Run(1000);
  EXPECT_EQ(bar->currentMessage(), refused) << "a line that stays to be read";
  b.window.ShowReason(QStringLiteral("Port gone"));
  EXPECT_EQ(bar->currentMessage(), refused) << "a new reason waits for the line";

  b.window.SetStatusDuration(0);
  b.window.ShowStatus(refused.toStdString());
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->currentMessage() == QStringLiteral("Port gone"); }, 2000))
      << "the reason is back when the line goes";

  b.window.SetStatusDuration(MainWindow::kStatusMs);
  b.window.ShowStatus(refused.toStdString());
  b.window.ShowReason({});
  EXPECT_EQ(bar->currentMessage(), refused) << "the reason cleared leaves the line";
  b.window.ShowStatus({});
  EXPECT_EQ(bar->currentMessage(), QString()) << "an empty line clears it";
}

// --- A running plan ---------------------------------------------------------

// The names of the report's lines a step has.
std::vector<std::string> LinesOf(const std::vector<AlignStep>& steps) {
  std::vector<std::string> names;
  for (AlignStep step : steps) {
    if (step == AlignStep::Power) {
      for (const char* level : {"power-hi", "power-lo", "power-el"}) names.push_back(level);
    } else {
      names.push_back(step == AlignStep::Bpf ? "bpf" : std::string(AlignStepName(step)));
    }
  }
  return names;
}

TEST(AlignMenu, EachStartItemRunsItsStepsAndThePanelShowsARowPerLine) {
  AlignWindowBench b;
  ASSERT_TRUE(b.StartConnected());
  for (const auto& [item, steps] : StartItems(b.window)) {
    SCOPED_TRACE(item->text().toStdString());
    item->trigger();
    ASSERT_TRUE(b.Plan().Running());
    b.Run(100);
    std::vector<std::string> names;
    for (const AlignLine& line : b.Plan().report().lines) names.push_back(line.name);
    EXPECT_EQ(names, LinesOf(steps));
    b.ExpectTableShowsReport();
    EXPECT_TRUE(b.window.alignStopAction()->isEnabled());
    b.app->main.mnuAlignStop_Click();
    ASSERT_TRUE(b.RunUntil([&] { return !b.Plan().Running(); }, 20000));
  }
}

struct StopCase {
  const char* name;
  std::vector<AlignStep> steps;  // as the menu item starts them (none: Align radio...)
  std::function<bool(AlignWindowBench&)> stopWhen;
  std::function<void(AlignWindowBench&)> stop;
};

const StopCase kStopCases[] = {
    {"the panel's Stop button while TXF is keyed",
     {AlignStep::Txf},
     [](AlignWindowBench& b) { return b.app->bench.Keyed(); },
     [](AlignWindowBench& b) { b.panel->stopButton()->click(); }},
    {"Esc in the panel while BPF ALL has the generator on",
     {AlignStep::Bpf},
     [](AlignWindowBench& b) { return b.GeneratorOn(); },
     [](AlignWindowBench& b) { QTest::keyClick(b.panel->table(), Qt::Key_Escape); }},
    // A line well into the plan, with its reading live: the panel must show
    // that line's target, not the first's.
    {"Align > Stop while Power(Hi) reads",
     {},
     [](AlignWindowBench& b) {
       const int running = b.LineRunning();
       return running >= 0 && b.Plan().report().lines[static_cast<size_t>(running)].name == "power-hi" &&
              !b.Plan().LiveReading().empty();
     },
     [](AlignWindowBench& b) { b.window.alignStopAction()->trigger(); }},
};

TEST(AlignPanel, FollowsThePlanAndEachWayToStopItLeavesTheBenchSafe) {
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.name);
    AlignWindowBench b;
    ASSERT_TRUE(b.StartConnected());
    QAction* item = c.steps.empty() ? b.window.alignAction() : b.window.alignStepAction(c.steps.front());
    item->trigger();
    EXPECT_TRUE(b.panel->isVisible());
    ASSERT_TRUE(b.RunUntil([&] { return b.LineRunning() >= 0; }, 20000));
    b.Run(50);
    const QTableWidgetItem* firstCell = b.panel->table()->item(0, AlignPanel::kStep);
    ASSERT_TRUE(b.RunUntil([&] { return c.stopWhen(b); }, 120000)) << b.Lines();
    b.Run(50);

    // While it runs.
    const int running = b.LineRunning();
    ASSERT_GE(running, 0);
    b.ExpectTableShowsReport();
    EXPECT_EQ(b.Cell(running, AlignPanel::kState), QStringLiteral("running"));
    EXPECT_EQ(b.panel->table()->item(0, AlignPanel::kStep), firstCell) << "cells are updated, not made anew";
    const AlignLine& line = b.Plan().report().lines[static_cast<size_t>(running)];
    EXPECT_EQ(b.panel->liveReading()->text().toStdString(), b.Plan().LiveReading());
    EXPECT_EQ(b.panel->target()->text().toStdString(), line.target);
    EXPECT_EQ(b.panel->tolerance()->text().toStdString(), line.tolerance);
    EXPECT_FALSE(line.target.empty());
    EXPECT_EQ(b.panel->progress()->value(), b.Plan().Progress());
    EXPECT_TRUE(b.panel->stopButton()->isEnabled());
    EXPECT_TRUE(b.window.alignStopAction()->isEnabled());

    c.stop(b);
    EXPECT_FALSE(b.app->bench.Keyed()) << "released at once";
    b.Run(50);
    // The plan may still be putting items back: nothing is left to stop.
    EXPECT_FALSE(b.panel->stopButton()->isEnabled());
    EXPECT_FALSE(b.window.alignStopAction()->isEnabled());
    EXPECT_EQ(b.Cell(running, AlignPanel::kState), QStringLiteral("aborted"));
    EXPECT_EQ(b.Cell(running, AlignPanel::kReason), QString::fromLatin1(AlignPlan::kStopped));
    ASSERT_TRUE(b.RunUntil([&] { return !b.Plan().Running(); }, 20000));
    b.Run(500);
    EXPECT_EQ(b.Plan().report().outcome, AlignReport::Outcome::Aborted);
    b.ExpectTableShowsReport();
    EXPECT_FALSE(b.app->bench.Keyed());
    EXPECT_FALSE(b.PttOn());
    EXPECT_FALSE(b.GeneratorOn());
    EXPECT_FALSE(b.window.alignStopAction()->isEnabled());
  }
}

// F5 while the plan runs reloads nothing and says why in the status bar.
TEST(AlignPanel, F5InTheWindowWhileThePlanRunsLeavesAStatusLine) {
  AlignWindowBench b;
  ASSERT_TRUE(b.StartConnected());
  b.window.alignStepAction(AlignStep::Bpf)->trigger();
  ASSERT_TRUE(b.Plan().Running());
  b.window.activateWindow();
  b.window.consoleList()->setFocus();
  QTest::keyClick(b.window.consoleList(), Qt::Key_F5);
  EXPECT_TRUE(b.window.statusBar()->currentMessage().startsWith(QLatin1String(frmMain::kRefusedWhileAligning)))
      << b.window.statusBar()->currentMessage().toStdString();
  b.app->main.mnuAlignStop_Click();
}

// Closing the panel leaves the plan running; the next menu item shows it
// again, up to date, with the plan's refusal to start a second one.
TEST(AlignPanel, ClosedItLeavesThePlanRunningAndAMenuItemBringsItBackUpToDate) {
  AlignWindowBench b;
  ASSERT_TRUE(b.StartConnected());
  b.window.alignAction()->trigger();
  b.Run(100);
  b.panel->closeButton()->click();
  EXPECT_FALSE(b.panel->isVisible());
  ASSERT_TRUE(b.RunUntil([&] { return b.Plan().report().lines.front().state != AlignLineState::Running &&
                                      b.Plan().report().lines.front().state != AlignLineState::Waiting; },
                         120000));
  EXPECT_TRUE(b.Plan().Running());
  b.Run(100);
  b.window.alignStepAction(AlignStep::Sql)->trigger();
  EXPECT_TRUE(b.panel->isVisible());
  ASSERT_NE(b.window.messageBox(), nullptr);
  EXPECT_EQ(b.window.messageBox()->text(), QString::fromLatin1(AlignPlan::kAlreadyRunning));
  b.ExpectTableShowsReport();
  b.window.messageBox()->accept();
  b.app->main.mnuAlignStop_Click();
}

// A guided line: what to do, and Enter to go on.
TEST(AlignPanel, AGuidedLineShowsWhatToDoAndEnterGoesOn) {
  AlignWindowBench b;
  BenchConfig config = TestSetBench();
  config[Role::Counter].Address.clear();
  ASSERT_TRUE(b.StartConnected(config));
  b.window.alignStepAction(AlignStep::Txf)->trigger();
  ASSERT_TRUE(b.RunUntil([&] { return b.Plan().WaitsForEnter(); }, 60000)) << b.Lines();
  b.Run(50);
  EXPECT_EQ(b.panel->guidance()->text(), QString::fromStdString(b.Plan().Guidance()));
  EXPECT_FALSE(b.panel->guidance()->text().isEmpty());
  EXPECT_TRUE(b.panel->enterButton()->isEnabled());
  EXPECT_EQ(b.Cell(0, AlignPanel::kReason), QStringLiteral("guided"));

  b.panel->enterButton()->click();
  ASSERT_TRUE(b.RunUntil([&] { return !b.Plan().Running(); }, 60000));
  b.Run(50);
  EXPECT_EQ(b.Plan().report().lines.front().state, AlignLineState::Passed) << b.Lines();
  EXPECT_EQ(b.panel->guidance()->text(), QString());
  EXPECT_FALSE(b.panel->enterButton()->isEnabled());
  b.ExpectTableShowsReport();
}

// --- The transmit path ------------------------------------------------------

struct PathCase {
  const char* name;
  std::function<void(AlignWindowBench&, QMessageBox*)> answer;
  const char* reason;  // the TXF line's, once the answer has had its effect; nullptr: keyed
};

const PathCase kPathCases[] = {
    {"Yes", [](AlignWindowBench&, QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, nullptr},
    {"No", [](AlignWindowBench&, QMessageBox* box) { box->button(QMessageBox::No)->click(); },
     AlignPlan::kPathNotConfirmed},
    {"Esc", [](AlignWindowBench&, QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
     AlignPlan::kPathNotConfirmed},
    {"Enter, on its default button", [](AlignWindowBench&, QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
     AlignPlan::kPathNotConfirmed},
    // The plan ends with the question up: the box goes, unanswered.
    {"Stop", [](AlignWindowBench& b, QMessageBox*) { b.window.alignStopAction()->trigger(); }, AlignPlan::kStopped},
};

TEST(AlignPanel, AsksOnceForTheTransmitPathWithoutHoldingTheHeartbeat) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.name);
    AlignWindowBench b;
    BenchConfig config = TestSetBench();
    config[Role::Ptt].TransmitPathSafe = false;
    ASSERT_TRUE(b.StartConnected(config));
    b.window.alignStepAction(AlignStep::Txf)->trigger();
    b.panel->closeButton()->click();
    // A question that ran its own event loop would hold the test inside the
    // tick; the watchdog ends such a box so that the test fails, not hangs.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    watchdog.start(5000);
    ASSERT_TRUE(b.RunUntil([&] { return b.panel->pathQuestion() != nullptr; }, 60000)) << b.Lines();
    EXPECT_TRUE(watchdog.isActive()) << "the tick waited for the question";
    watchdog.stop();
    QMessageBox* box = b.panel->pathQuestion();
    EXPECT_EQ(box->text(), QString::fromLatin1(AlignPanel::kPathQuestion));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(b.panel->isVisible()) << "the technician sees what is about to be keyed";
    const int32_t asked = b.Plan().report().totalMs;
    b.Run(2000);
    EXPECT_GT(b.Plan().report().totalMs, asked) << "the heartbeat runs on with the question up";
    EXPECT_EQ(b.panel->findChildren<QMessageBox*>().size(), 1) << "asked once";
    EXPECT_FALSE(b.app->bench.Keyed());

    c.answer(b, box);
    const AlignLine& txf = b.Plan().report().lines.front();
    ASSERT_TRUE(b.RunUntil([&] { return b.app->bench.Keyed() || txf.state != AlignLineState::Running; }, 60000));
    EXPECT_EQ(b.app->bench.Keyed(), c.reason == nullptr) << b.Lines();
    if (c.reason) {
      EXPECT_EQ(txf.reason, c.reason);
    }
    b.Run(50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.panel->findChildren<QMessageBox*>().isEmpty(); }, 1000));
    b.app->main.mnuAlignStop_Click();
    ASSERT_TRUE(b.RunUntil([&] { return !b.Plan().Running(); }, 20000));
  }
}

}  // namespace
}  // namespace pw::test
