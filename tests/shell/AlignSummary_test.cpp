// What a production line's script reads: one line per report line that
// splits on blanks and "=" whatever the plan put into a field, and an exit
// code that is 0 only when every line passed.
#include "shell/AlignSummary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pw {
namespace {

// Builds a line with only its name and state set, so every other field keeps what a default
// AlignLine holds.
AlignLine Line(const char* name, AlignLineState state) {
  AlignLine line;
  line.name = name;
  line.state = state;
  return line;
}

// The expected strings show the field order before, after, target, tolerance, reason; the title is
// never printed; a value with a blank is quoted; quotes and backslashes inside a quoted value get
// a backslash; and CR and LF each become "?".
TEST(AlignSummary, LinesLeaveOutEmptyFieldsAndCannotBeSplitByWhatAFieldHolds) {
  struct Case {
    const char* what;
    AlignLine line;
    std::string expected;
  };
  AlignLine full = Line("txf", AlignLineState::Passed);
  full.target = "156050000Hz";
  full.tolerance = "150Hz";
  full.before = "156049200Hz";
  full.after = "156050012Hz";
  full.title = "TXF";
  AlignLine quoted = Line("power-hi", AlignLineState::Failed);
  quoted.before = "4.10W";
  quoted.reason = "the meter said \"9.9E37\"\r\nat C:\\bench";
  AlignLine skipped = Line("atis", AlignLineState::Skipped);
  skipped.reason = "needs Atis1300DeviationHz";
  AlignLine minus = Line("bpf", AlignLineState::Aborted);
  // The literal is split because a hex escape swallows every hex digit after it: "\x92" "20" stays
  // two pieces, while "\x9220" would be read as one escape.
  minus.before =
      "\xE2\x88\x92"
      "20,5,30,\xE2\x88\x92"
      "40";
  minus.after = "5.02 W";
  const std::vector<Case> cases = {
      {"every field", full, "txf pass before=156049200Hz after=156050012Hz target=156050000Hz tolerance=150Hz"},
      {"quotes, backslashes and a line break in the reason", quoted,
       "power-hi fail before=4.10W reason=\"the meter said \\\"9.9E37\\\"??at C:\\\\bench\""},
      {"no figures", skipped, "atis skipped reason=\"needs Atis1300DeviationHz\""},
      {"the window's minus sign, a blank in a figure", minus, "bpf aborted before=-20,5,30,-40 after=\"5.02 W\""},
  };
  // Streaming c.what names the failing case, since the cases share one loop.
  for (const Case& c : cases) EXPECT_EQ(AlignSummaryLine(c.line), c.expected) << c.what;
}

// A skipped line fails the run just as a failed one does, an aborted plan fails even when all its
// lines passed, and only a lost link yields kAlignNoRadio.
TEST(AlignSummary, ExitCodeIsZeroOnlyWhenThePlanAndEveryLinePassed) {
  using O = AlignReport::Outcome;
  using S = AlignLineState;
  struct Case {
    O outcome;
    std::vector<S> lines;
    int code;
  };
  const std::vector<Case> cases = {
      {O::Passed, {S::Passed, S::Passed}, kAlignPassed},     {O::Passed, {S::Passed, S::Skipped}, kAlignFailed},
      {O::Passed, {S::Passed, S::Failed}, kAlignFailed},     {O::Failed, {S::Passed, S::Failed}, kAlignFailed},
      {O::Aborted, {S::Passed, S::Aborted}, kAlignFailed},   {O::Aborted, {S::Passed, S::Passed}, kAlignFailed},
      {O::LinkLost, {S::Passed, S::Aborted}, kAlignNoRadio},
  };
  for (const Case& c : cases) {
    AlignReport report;
    report.outcome = c.outcome;
    for (S state : c.lines) report.lines.push_back(Line("sql", state));
    // The outcome word and line count identify the case in a failure message.
    EXPECT_EQ(AlignExitCode(report), c.code) << AlignOutcomeWord(c.outcome) << " " << c.lines.size();
  }
}

}  // namespace
}  // namespace pw
