/*
 * An index outside the lines reads as empty and is not written; Clear also drops the selection.
 */
#include "shell/MemoryListBox.h"

namespace pw {

std::string MemoryListBox::List(int index) const { return InRange(index) ? lines[static_cast<size_t>(index)] : ""; }

void MemoryListBox::SetList(int index, const std::string& text) {
  if (InRange(index)) lines[static_cast<size_t>(index)] = text;
}

void MemoryListBox::Clear() {
  lines.clear();
  selected = -1;
}

}  // namespace pw
