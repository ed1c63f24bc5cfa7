// A list box without a screen: it only keeps its lines. The program without
// a window draws its console and monitor lists into these, so the service
// record finds the readings it keeps just as it finds them in the window.
#pragma once

#include <string>
#include <vector>

#include "platform/IListBox.h"

namespace pw {

class MemoryListBox : public IListBox {
 public:
  // Open to whoever owns the list: nothing but these two is kept.
  std::vector<std::string> lines;
  int selected = -1;

  int ListCount() const override { return static_cast<int>(lines.size()); }
  std::string List(int index) const override;
  void AddItem(const std::string& text) override { lines.push_back(text); }
  // A real control refuses a line it does not have; here that is simply ignored.
  void SetList(int index, const std::string& text) override;
  void Clear() override;
  int ListIndex() const override { return selected; }
  void SetListIndex(int index) override { selected = InRange(index) ? index : -1; }

 private:
  bool InRange(int index) const { return index >= 0 && index < ListCount(); }
};

}  // namespace pw
