// The alignment panel: a tool window beside the main window that follows
// the alignment plan on the heartbeat. One row per line of the plan's
// report, the live reading against the running line's target, what a
// guided step asks of the technician, and the ways to stop. It asks for the
// transmit path when the plan waits for it. Closing it leaves the plan
// running; every Align menu item shows it again.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace pw {

class AlignPlan;
class MainWindow;
class PwApp;

class AlignPanel : public QWidget {
  Q_OBJECT

 public:
  enum Column { kStep, kState, kBefore, kAfter, kTarget, kTolerance, kReason, kColumns };
  static constexpr const char* kPathQuestion =
      "Before the transmitter is keyed: is its output connected to the power meter or a dummy load?";
  static constexpr const char* kGuided = "guided";

  AlignPanel(PwApp& app, MainWindow& window);

  // The heartbeat's share: the Stop item, the path question and, while the
  // panel is shown, what it shows.
  void Follow();

  // The controls, for tests.
  QTableWidget* table() const { return table_; }
  QLabel* liveReading() const { return live_; }
  QLabel* target() const { return target_; }
  QLabel* tolerance() const { return tolerance_; }
  QLabel* guidance() const { return guidance_; }
  QPushButton* enterButton() const { return enter_; }
  QProgressBar* progress() const { return progress_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* closeButton() const { return close_; }
  // The path question while it is on screen.
  QMessageBox* pathQuestion() const { return pathBox_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool Stoppable() const;
  void Reveal();
  void Stop();
  void Enter();
  void FollowPathQuestion();
  void AskPath();
  void DropPathQuestion();
  void FollowTable();
  void FollowCurrent();
  void SetCell(int row, int column, const QString& text);

  PwApp& app_;
  AlignPlan& align_;
  MainWindow& window_;
  QTableWidget* table_ = nullptr;
  QLabel* live_ = nullptr;
  QLabel* target_ = nullptr;
  QLabel* tolerance_ = nullptr;
  QLabel* guidance_ = nullptr;
  QPushButton* enter_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* close_ = nullptr;
  QPointer<QMessageBox> pathBox_;
  bool pathAsked_ = false;  // while the plan waits: asked once, answered or not
};

}  // namespace pw
