// What `pwr4tadj --align` tells the production line's script: one line per
// line of the alignment's report, and the exit code. The script splits the
// line on blanks and "=", so a value can never break it: each line is one
// line, in plain ASCII punctuation, with the reason quoted.
#pragma once

#include <string>

#include "align/AlignReport.h"

namespace pw {

// The exit codes of an alignment run, as the script tests them.
enum AlignExit : int {
  kAlignPassed = 0,       // every step passed
  kAlignFailed = 1,       // a step failed or was aborted, or the plan did not start
  kAlignUsage = 2,        // the command line was wrong
  kAlignNoRadio = 3,      // no radio answered at Connect, or its link was lost
  kAlignCannotStart = 4,  // another copy runs, or "Const.ini" was refused
};

// "txf pass before=156049200Hz after=156050012Hz target=156050000Hz
// tolerance=150Hz", with reason="..." where there is one; fields without a
// value are left out.
std::string AlignSummaryLine(const AlignLine& line);

// kAlignPassed when the plan passed with every line passed, kAlignNoRadio
// when it ended on a lost link, kAlignFailed otherwise.
int AlignExitCode(const AlignReport& report);

}  // namespace pw
