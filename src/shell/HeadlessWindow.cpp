/*
 * Keeps the screenless window's frame flags, ignoring an out-of-range index when set and reading
 * it as hidden, and hands each box's text to the sink, returning OK without waiting.
 */
#include "shell/HeadlessWindow.h"

namespace pw {

namespace {

std::string WithLfEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops only a CR that a LF follows, so "a\r\nb" becomes "a\nb"; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

bool IsFrame(int index, int count) { return index >= 0 && index < count; }

}  // namespace

void HeadlessWindow::SetFrameVisible(int index, bool visible) {
  if (IsFrame(index, kFrames)) frames_[static_cast<size_t>(index)] = visible;
}

bool HeadlessWindow::FrameVisible(int index) const {
  return IsFrame(index, kFrames) && frames_[static_cast<size_t>(index)];
}

int HeadlessWindow::MsgBox(const std::string& text, const std::string& /*title*/) {
  if (sink_) sink_(WithLfEnds(text));
  return 1;  // OK, the box's one button
}

}  // namespace pw
