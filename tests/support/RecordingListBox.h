// A list box that only keeps its lines, for tests of anything that draws into
// one (the console, the monitor lists): the one the program without a window
// uses, whose lines a test reads and sets directly.
#pragma once

#include "shell/MemoryListBox.h"

namespace pw::test {

using RecordingListBox = MemoryListBox;

}  // namespace pw::test
