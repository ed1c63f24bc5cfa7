#include "qt/AlignPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <string>

#include "align/AlignPlan.h"
#include "base/ProgramTitle.h"
#include "qt/Guard.h"
#include "qt/MainWindow.h"
#include "shell/start.h"

namespace pw {

namespace {

// The core's texts are UTF-8, which is what fromStdString reads.
QString FromCore(const std::string& text) { return QString::fromStdString(text); }

// Setting a label's text lays out the window again: only when it changed,
// since the heartbeat asks twenty times a second.
void SetIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

QString ReasonOf(const AlignLine& line) {
  if (!line.guided) return FromCore(line.reason);
  if (line.reason.empty()) return QString::fromLatin1(AlignPanel::kGuided);
  return QString::fromLatin1(AlignPanel::kGuided) + QStringLiteral("; ") + FromCore(line.reason);
}

QLabel* AddReadingPair(QGridLayout* grid, int column, const QString& caption, QWidget* parent) {
  grid->addWidget(new QLabel(caption, parent), 0, column);
  auto* value = new QLabel(parent);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("156050000Hz__")));
  grid->addWidget(value, 0, column + 1);
  return value;
}

}  // namespace

AlignPanel::AlignPanel(PwApp& app, MainWindow& window)
    : QWidget(&window, Qt::Tool), app_(app), align_(app.align), window_(window) {
  setObjectName(QStringLiteral("frmAlign"));
  setWindowTitle(QStringLiteral("Alignment"));
  auto* column = new QVBoxLayout(this);

  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("tblAlign"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Step"), QStringLiteral("State"), QStringLiteral("Before"),
                                     QStringLiteral("After"), QStringLiteral("Target"), QStringLiteral("Tolerance"),
                                     QStringLiteral("Reason")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  // Eight short rows: the columns fit their figures as they come.
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  column->addWidget(table_);

  auto* readings = new QGridLayout;
  live_ = AddReadingPair(readings, 0, QStringLiteral("Reading:"), this);
  target_ = AddReadingPair(readings, 2, QStringLiteral("Target:"), this);
  tolerance_ = AddReadingPair(readings, 4, QStringLiteral("Tolerance:"), this);
  QFont bold = live_->font();
  bold.setBold(true);
  live_->setFont(bold);
  column->addLayout(readings);

  auto* guided = new QHBoxLayout;
  guidance_ = new QLabel(this);
  guidance_->setObjectName(QStringLiteral("lblGuidance"));
  guidance_->setWordWrap(true);
  guided->addWidget(guidance_, 1);
  enter_ = new QPushButton(QStringLiteral("Enter"), this);
  enter_->setObjectName(QStringLiteral("cmdEnter"));
  enter_->setEnabled(false);
  guided->addWidget(enter_);
  column->addLayout(guided);

  auto* bottom = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  bottom->addWidget(progress_, 1);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setObjectName(QStringLiteral("cmdStop"));
  stop_->setEnabled(false);
  bottom->addWidget(stop_);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("cmdClose"));
  bottom->addWidget(close_);
  column->addLayout(bottom);

  // Buttons are pressed with the mouse or Space; Enter on the panel must not
  // land on Stop or Close by being a default button.
  for (QPushButton* b : {enter_, stop_, close_}) b->setAutoDefault(false);
  connect(enter_, &QPushButton::clicked, this, &AlignPanel::Enter);
  connect(stop_, &QPushButton::clicked, this, &AlignPanel::Stop);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  connect(&window_, &MainWindow::alignPanelRequested, this, &AlignPanel::Reveal);
  resize(sizeHint().expandedTo(QSize(760, 400)));
}

void AlignPanel::Reveal() {
  show();
  raise();
  activateWindow();
  Follow();
}

void AlignPanel::Stop() {
  Guarded("align stop", [&] { app_.main.mnuAlignStop_Click(); });
  Follow();
}

void AlignPanel::Enter() {
  Guarded("align enter", [&] { align_.Enter(); });
  Follow();
}

void AlignPanel::keyPressEvent(QKeyEvent* event) {
  // Esc reaches the panel from whichever of its controls has the focus.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Stop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Once stopped, the plan may still be putting the items back for a few
// heartbeats; Stop then has nothing left to stop.
bool AlignPanel::Stoppable() const {
  return align_.Running() && align_.report().outcome == AlignReport::Outcome::Running;
}

void AlignPanel::Follow() {
  window_.SetAlignRunning(Stoppable());
  FollowPathQuestion();
  // A closed panel costs the heartbeat nothing; Reveal brings it up to date.
  if (isHidden()) return;
  FollowTable();
  FollowCurrent();
}

void AlignPanel::FollowPathQuestion() {
  // A stopped plan still says it waits while it puts items back; nothing
  // will be keyed then.
  if (!Stoppable() || !align_.NeedsPathConfirmation()) {
    // Answered, or the plan ended with the question still up.
    pathAsked_ = false;
    DropPathQuestion();
    return;
  }
  if (pathAsked_) return;
  pathAsked_ = true;
  AskPath();
}

void AlignPanel::AskPath() {
  // The technician has to see what the plan is about to key.
  if (isHidden()) {
    show();
    raise();
  }
  auto* box = new QMessageBox(QMessageBox::Question, QString::fromLatin1(kProgramTitle),
                              QString::fromLatin1(kPathQuestion), QMessageBox::Yes | QMessageBox::No, this);
  box->setObjectName(QStringLiteral("msgTransmitPath"));
  // A reflex Enter must not key a transmitter into an open connector.
  box->setDefaultButton(QMessageBox::No);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  connect(box, &QMessageBox::finished, this, [this, box] {
    // The close box and Esc answer No.
    const bool confirmed = box->clickedButton() == box->button(QMessageBox::Yes);
    Guarded("transmit path", [&] { align_.ConfirmTransmitPath(confirmed); });
  });
  // open(), not exec(): the heartbeat, and the plan with it, runs on.
  box->open();
  pathBox_ = box;
}

void AlignPanel::DropPathQuestion() {
  if (!pathBox_) return;
  // Closed unanswered: the plan no longer asks.
  pathBox_->disconnect(this);
  pathBox_->close();
  pathBox_ = nullptr;
}

void AlignPanel::FollowTable() {
  const std::vector<AlignLine>& lines = align_.report().lines;
  const int rows = static_cast<int>(lines.size());
  if (table_->rowCount() != rows) table_->setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    const AlignLine& line = lines[static_cast<size_t>(row)];
    SetCell(row, kStep, FromCore(line.title));
    SetCell(row, kState, QString::fromLatin1(AlignLineStateWord(line.state)));
    SetCell(row, kBefore, FromCore(line.before));
    SetCell(row, kAfter, FromCore(line.after));
    SetCell(row, kTarget, FromCore(line.target));
    SetCell(row, kTolerance, FromCore(line.tolerance));
    SetCell(row, kReason, ReasonOf(line));
  }
}

void AlignPanel::SetCell(int row, int column, const QString& text) {
  QTableWidgetItem* item = table_->item(row, column);
  if (!item) {
    table_->setItem(row, column, new QTableWidgetItem(text));
  } else if (item->text() != text) {
    item->setText(text);
  }
}

void AlignPanel::FollowCurrent() {
  const std::vector<AlignLine>& lines = align_.report().lines;
  const int current = align_.CurrentLine();
  const AlignLine* line =
      current >= 0 && current < static_cast<int>(lines.size()) ? &lines[static_cast<size_t>(current)] : nullptr;
  SetIfChanged(live_, FromCore(align_.LiveReading()));
  SetIfChanged(target_, line ? FromCore(line->target) : QString());
  SetIfChanged(tolerance_, line ? FromCore(line->tolerance) : QString());
  const bool waits = align_.WaitsForEnter();
  SetIfChanged(guidance_, waits ? FromCore(align_.Guidance()) : QString());
  enter_->setEnabled(waits);
  progress_->setValue(align_.Progress());
  stop_->setEnabled(Stoppable());
}

}  // namespace pw
