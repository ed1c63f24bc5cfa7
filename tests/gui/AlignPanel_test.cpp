// The Align menu and the alignment panel in the real window, on virtual
// time: the menu's items and what each starts, the refusals, the panel
// following a running plan and the three ways to stop it, the transmit-path
// question, and the status line a running plan's refusals leave.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "gui/GuiBench.h"
#include "qt/AlignPanel.h"
#include "sim/InProcessInstruments.h"
#include "sim/TestSetTargets.h"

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

}  // namespace
}  // namespace pw::test
