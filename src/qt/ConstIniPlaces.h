// Where this run looks for "Const.ini", and what a refusal tells about it.
#pragma once

#include <string>

#include "shell/ConstIniSearch.h"

namespace pw {

// The working folder, the program's folder, the user's and the system's
// configuration folders; with --simulate also the sample shipped beside the
// program (an unpacked package finds it too), since the simulated radio
// needs no workshop constants.
ConstIniSearch ConstIniSearchForThisRun(bool simulate);

// "Looked for Const.ini in this order:" and a line per place, for a refusal
// of the file the search chose.
std::string ConstIniRefusalDetails(const ConstIniSearch& search);

}  // namespace pw
