// The window of a run without a screen: what a box would say reaches the
// sink as lines, and the lists keep what the model draws into them, so the
// service record of a run without a window reads the same monitor lines.
#include "shell/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Bench.h"

namespace pw::test {
namespace {

struct SinkWindow : HeadlessWindow {
  SinkWindow() : HeadlessWindow([this](const std::string& text) { messages.push_back(text); }) {}
  std::vector<std::string> messages;
};

TEST(HeadlessWindow, ABoxsLinesReachTheSinkAsLinesAndAPathKeepsItsBackslashes) {
  SinkWindow w;
  EXPECT_EQ(w.MsgBox("No answer.\r\n\r\nCheck the following:", "title"), 1);
  // A Windows folder reaches the box as it is: "\n" there is no line break.
  w.MsgBox("Cannot write the service record to C:\\new\\r.bin.", "title");
  EXPECT_EQ(w.messages, (std::vector<std::string>{"No answer.\n\nCheck the following:",
                                                  "Cannot write the service record to C:\\new\\r.bin."}));
}

TEST(HeadlessWindow, AConnectFillsItsListsAndTheRecordReadsThem) {
  VirtualBench<SinkWindow> b;
  ASSERT_TRUE(b.app->Main());
  b.app->main.cmd00_Click(frm::kButtonConnect);
  ASSERT_TRUE(b.Settle());
  ASSERT_TRUE(b.window.FrameVisible(frm::kFrameConsole));
  EXPECT_EQ(b.window.lboConsole().ListCount(), b.app->gConsole.ListCount());
  IListBox& ad = b.window.lbo01(frm::kListAd);
  IListBox& da = b.window.lbo01(frm::kListDa);
  ASSERT_GT(ad.ListCount(), 1);
  ASSERT_GT(da.ListCount(), 1);
  EXPECT_EQ(ad.List(0), "[A/D]");
  EXPECT_EQ(da.List(0), "[D/A]");
  const std::string report = b.app->records.Report(*b.app->records.record());
  EXPECT_NE(report.find(ad.List(1)), std::string::npos) << report;
  EXPECT_NE(report.find(da.List(1)), std::string::npos) << report;
  EXPECT_TRUE(b.window.messages.empty());
}

TEST(HeadlessWindow, ALinkFailureIsToldToTheSink) {
  VirtualBench<SinkWindow> b;
  ASSERT_TRUE(b.app->Main());
  b.radio.addFault({sim::FaultKind::NoAnswer, sim::FaultTrigger::always()});
  b.app->main.cmd00_Click(frm::kButtonConnect);
  ASSERT_TRUE(b.RunUntil([&] { return !b.window.messages.empty(); }, 40000));
  EXPECT_EQ(b.window.messages, std::vector<std::string>{"No answer from KQ-R4T.\n\nCheck the following:\n\n"
                                                        "- The COM port settings.\n- Cloning cable connections.\n"
                                                        "- The KQ-R4T power is ON."});
  EXPECT_EQ(b.app->gIndOp->opState(), op::Idle);
}

}  // namespace
}  // namespace pw::test
