// The main window of a run without a screen (the production line's
// alignment): it shows nothing, keeps its lists in memory for the service
// record, and hands the text of every message box to a sink instead, since
// nobody is there to press OK. A box never waits here.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>

#include "platform/IWindow.h"
#include "shell/MemoryListBox.h"

namespace pw {

class HeadlessWindow : public IWindow {
 public:
  // Gets each message's text with LF line ends (a box's CR LF would show as
  // "^M" in a log).
  using MessageSink = std::function<void(const std::string&)>;

  explicit HeadlessWindow(MessageSink sink) : sink_(std::move(sink)) {}

  IListBox& lboConsole() override { return console_; }
  IListBox& lbo01(int index) override { return monitors_[index == frm::kListAd ? 0 : 1]; }

  void SetCaption(const std::string& /*text*/) override {}
  void SetTitleText(const std::string& /*text*/) override {}
  void SetProgressText(const std::string& /*text*/) override {}
  void SetComBusy(const std::string& /*text*/, ColorRole /*color*/) override {}
  void SetMenuChecks(int /*comPortNo*/, int /*autoRelease*/) override {}
  void SetRecordMenu(bool /*saveEnabled*/, bool /*keepChecked*/) override {}

  // The model asks which page shows to know when the console came up.
  void SetFrameVisible(int index, bool visible) override;
  bool FrameVisible(int index) const override;
  void SetButtonCaption(int /*index*/, const std::string& /*text*/) override {}
  void SetButtonEnabled(int /*index*/, bool /*enabled*/) override {}
  void SetButtonDefaultCancel(int /*index*/, bool /*on*/) override {}
  void FocusConsole() override {}
  void FocusButton(int /*index*/) override {}

  void SetDispParaText(const std::string& /*text*/) override {}
  void SetAtisWaitingVisible(bool /*visible*/) override {}

  void Beep() override {}
  int MsgBox(const std::string& text, const std::string& title) override;

  // No screen: the layout is computed for nothing and not applied.
  void GetScreenTwips(int& width, int& height) const override { width = height = 0; }
  void GetInnerTwips(int& width, int& height) const override { width = height = 0; }
  void ApplyLayout(const FormLayoutResult& /*layout*/) override {}

 private:
  static constexpr int kFrames = 4;

  MessageSink sink_;
  MemoryListBox console_;
  std::array<MemoryListBox, 2> monitors_;
  std::array<bool, kFrames> frames_{};
};

}  // namespace pw
