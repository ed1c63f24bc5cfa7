/*
 * Turns a service record into printed pages. Compose fills a Composer with Pieces in reading
 * order; each Piece is a block of fixed height in device pixels with a closure that draws it.
 * Paginate picks a page for each piece, and Paint draws the pieces down the page and adds a footer
 * to every page. Pdf runs Paint on a QPdfWriter that writes into memory, and SavePdf hands those
 * bytes to DurableFile::Replace. Paint needs a device whose page layout is already set, because
 * the printable area comes from it.
 */
#include "qt/RecordPrintout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSysInfo>
#include <functional>
#include <vector>

#include "base/DurableFile.h"
#include "base/ProgramTitle.h"
#include "base/Utf8Path.h"
#include "platform/ICalendar.h"
#include "qt/SweepPlot.h"
#include "record/ServiceRecord.h"

namespace pw {

namespace {

// Measures in points (1/72 inch); the painter works in device pixels.
constexpr double kMarginPt = 40;
constexpr double kPlotHeightPt = 200;
constexpr double kPlotGapPt = 14;
constexpr int kPdfResolution = 600;
constexpr size_t kPlotsPerRow = 2;

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString Time(const LocalTime& t) { return FromUtf8(ServiceRecord::TimeText(t)); }

// What goes on the pages, in order: pieces of a known height that are not
// split across pages. A heading stays with the piece after it.
struct Piece {
  double height = 0;
  bool keepWithNext = false;
  std::function<void(QPainter&, const QRectF&)> draw;
};

class Composer {
 public:
  // pt_ turns points into device pixels: logical DPI over 72, so a device that reports 600 dpi
  // gives 600/72 ≈ 8.33 pixels per point. Fonts are sized in points and Qt scales them itself;
  // only heights and gaps need pt_.
  Composer(QPaintDevice& device, double width) : device_(device), width_(width), pt_(device.logicalDpiY() / 72.0) {
    body_.setFamily(QStringLiteral("Sans Serif"));
    body_.setStyleHint(QFont::SansSerif);
    body_.setPointSizeF(9.5);
    // No ligatures: "fi" stays two letters that a search of the PDF finds.
    body_.setStyleStrategy(QFont::PreferNoShaping);
    mono_.setFamily(QStringLiteral("Monospace"));
    mono_.setStyleHint(QFont::TypeWriter);
    mono_.setPointSizeF(7.5);
    mono_.setStyleStrategy(QFont::PreferNoShaping);
    heading_ = body_;
    heading_.setBold(true);
    heading_.setPointSizeF(11.5);
    title_ = heading_;
    title_.setPointSizeF(16);
  }

  double pt() const { return pt_; }
  const QFont& body() const { return body_; }
  std::vector<Piece>& pieces() { return pieces_; }

  // The height is the font's line height on this device plus the space after it. The text is drawn
  // in a band one line high at the top of the piece's rectangle, so the space falls below it.
  // Text, font and colour are captured by value, so the closure outlives this call.
  void Text(const QString& text, const QFont& font, double spaceAfterPt = 0, const QColor& color = Qt::black) {
    const double h = QFontMetricsF(font, &device_).height();
    pieces_.push_back({h + spaceAfterPt * pt_, false, [text, font, color, h](QPainter& p, const QRectF& r) {
                         p.setFont(font);
                         p.setPen(color);
                         p.drawText(QRectF(r.left(), r.top(), r.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
                       }});
  }
  void Title(const QString& text) { Text(text, title_, 4); }
  void Line(const QString& text) { Text(text, body_); }
  void Mono(const QString& text) { Text(text, mono_); }
  // The gap before the heading is not kept with it. A break may leave the gap at the foot of one
  // page while the heading moves to the next with its first line.
  void Heading(const QString& text) {
    Gap(10);
    Text(text, heading_, 3);
    pieces_.back().keepWithNext = true;
  }
  // A piece with an empty draw: Paint skips drawing it but still moves down by its height.
  void Gap(double points) { pieces_.push_back({points * pt_, false, {}}); }
  // Sweep plots side by side, in the body font.
  void Plots(const std::vector<SweepPlot::Curves>& row) {
    // Column width for a printable width of 4000 px at 600 dpi: the gap is 14 × 8.33 ≈ 116.7 px,
    // so w = (4000 − 116.7) / 2 ≈ 1941.7 px. The piece is plot height plus gap tall, and each box
    // is drawn gap shorter, which leaves the gap as space below the row. A row with one plot fills
    // only the left column.
    const double line = 0.75 * pt_;
    const double gap = kPlotGapPt * pt_;
    const double w = (width_ - gap * static_cast<double>(kPlotsPerRow - 1)) / static_cast<double>(kPlotsPerRow);
    QFont font = body_;
    font.setPointSizeF(8);
    pieces_.push_back(
        {(kPlotHeightPt + kPlotGapPt) * pt_, false, [row, w, gap, line, font](QPainter& p, const QRectF& r) {
           p.setFont(font);
           for (size_t i = 0; i < row.size(); ++i) {
             const QRectF box(r.left() + static_cast<double>(i) * (w + gap), r.top(), w, r.height() - gap);
             SweepPlot::Draw(p, box, row[i], line);
           }
         }});
  }

 private:
  QPaintDevice& device_;
  double width_;
  double pt_;
  QFont body_, mono_, heading_, title_;
  std::vector<Piece> pieces_;
};

// Each alignment run as the text report has it, line for line, so paper
// and file cannot tell it differently.
void ComposeAlignments(Composer& c, const ServiceRecord& record) {
  for (size_t run = 0; run < record.alignments().size(); ++run) {
    c.Heading(FromUtf8(record.AlignmentHeading(run)));
    for (const std::string& l : record.AlignmentLines(run)) c.Mono(FromUtf8(l));
  }
}

void Compose(Composer& c, const ServiceRecord& record, const RecordPrintout::Header& header) {
  const ServiceRecord::Identity& id = record.identity();
  // Bench falls back to "this computer" when the header has no machine name; the device is added
  // to the port only when the record names one.
  c.Title(QStringLiteral("%1 service record").arg(QString::fromLatin1(kProgramTitle)));
  c.Line(QStringLiteral("Program: pwr4tadj %1").arg(header.version));
  QString port = QStringLiteral("COM %1").arg(id.portNo);
  if (!id.device.empty()) port += QStringLiteral(" (%1)").arg(FromUtf8(id.device));
  c.Line(QStringLiteral("Bench: %1, %2")
             .arg(header.bench.isEmpty() ? QStringLiteral("this computer") : header.bench, port));
  c.Line(QStringLiteral("Connected: %1    Printed: %2").arg(Time(record.connected()), Time(header.printed)));

  c.Heading(QStringLiteral("Radio"));
  c.Line(QStringLiteral("%1, model %2, sub name %3, market %4")
             .arg(QString::fromLatin1(kRadioName), FromUtf8(id.modelName), FromUtf8(id.subName),
                  id.japan ? QStringLiteral("Japan") : QStringLiteral("other than Japan")));

  const std::vector<ServiceRecord::Change> changes = record.Changes();
  c.Heading(QStringLiteral("Parameters changed: at Connect, now"));
  if (changes.empty()) c.Line(QStringLiteral("none"));
  for (const ServiceRecord::Change& ch : changes) {
    // The name is left-aligned in 28 columns (negative width), and the two values are
    // right-aligned in 5, so the monospace lines form columns.
    c.Mono(QStringLiteral("%1 %2 %3").arg(FromUtf8(ch.name), -28).arg(ch.before, 5).arg(ch.now, 5));
  }

  c.Heading(QStringLiteral("Procedures and link errors"));
  for (const std::string& l : record.LogLines()) c.Mono(FromUtf8(l));
  ComposeAlignments(c, record);

  c.Heading(QStringLiteral("Sweep curves: SD level against the filter's value"));
  std::vector<SweepPlot::Curves> row;
  bool any = false;
  // Filters without a latest sweep are skipped; the previous sweep is added only when there is
  // one. Plots come in rows of two: three filters with curves give a full row, then a row with one
  // plot after the loop.
  for (int k = 0; k < SweepCurves::kFilters; ++k) {
    SweepPlot::Curves curves;
    curves.filter = k;
    const SweepCurve* latest = record.sweeps().Latest(k);
    if (!latest) continue;
    curves.latest = *latest;
    if (const SweepCurve* previous = record.sweeps().Previous(k)) curves.previous = *previous;
    row.push_back(std::move(curves));
    any = true;
    if (row.size() == kPlotsPerRow) {
      c.Plots(row);
      row.clear();
    }
  }
  if (!row.empty()) c.Plots(row);
  if (!any) c.Line(QStringLiteral("none"));
}

// Which page each piece goes on.
std::vector<int> Paginate(const std::vector<Piece>& pieces, double pageHeight) {
  // Before a piece is placed, need is its own height plus the heights of the pieces chained to it
  // by keepWithNext. If that does not fit below y, a new page starts. With a page height of 1000,
  // y = 900, a 60-high heading and a 50-high line: 110 > 100, so the heading starts the next page
  // and the line follows it there.
  std::vector<int> page(pieces.size(), 0);
  double y = 0;
  int p = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // A heading goes over with what follows it.
    double need = pieces[i].height;
    // The chain stops at the last piece, so a trailing keepWithNext counts only its own height.
    for (size_t j = i; pieces[j].keepWithNext && j + 1 < pieces.size(); ++j) need += pieces[j + 1].height;
    // The y > 0 test puts a piece taller than a whole page at the top of a fresh page rather than
    // pushing it on to page after page.
    if (y > 0 && y + need > pageHeight) {
      ++p;
      y = 0;
    }
    page[i] = p;
    y += pieces[i].height;
  }
  return page;
}

}  // namespace

RecordPrintout::Header RecordPrintout::ThisRun() {
  return {QStringLiteral(PW_VERSION), QSysInfo::machineHostName(), SystemCalendar().Now()};
}

// An empty PDF returns false before the file is touched; the path goes through UTF-8 to the
// platform path.
bool RecordPrintout::SavePdf(const ServiceRecord& record, const QString& path) {
  const QByteArray pdf = Pdf(record, ThisRun());
  return !pdf.isEmpty() && DurableFile::Replace(PathFromUtf8(path.toStdString()),
                                                std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())));
}

// Only ImperialUSSystem gives Letter; every other measurement system gives A4.
QPageSize RecordPrintout::LocalePaper() {
  return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                      : QPageSize::A4);
}

QString RecordPrintout::Title(const ServiceRecord& record) {
  return FromUtf8(record.BaseName()) + QStringLiteral(" service record");
}

int RecordPrintout::Paint(QPagedPaintDevice& device, const ServiceRecord& record, const Header& header) {
  // Only the size of the printable area is used; drawing coordinates start at 0,0.
  const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
  QPainter painter;
  // Zero pages is the failure value; Pdf treats it as no document.
  if (!painter.begin(&device)) return 0;
  Composer c(device, page.width());
  Compose(c, record, header);
  // A band 1.5 body lines high is kept free at the foot of the page; Paginate gets the page height
  // minus this band, so no piece runs into the footer.
  const double footer = QFontMetricsF(c.body(), &device).height() * 1.5;
  const std::vector<Piece>& pieces = c.pieces();
  const std::vector<int> pageOf = Paginate(pieces, page.height() - footer);
  // The count is the last piece's page plus one, and 1 when there are no pieces; the footer shows
  // it.
  const int pages = pageOf.empty() ? 1 : pageOf.back() + 1;
  double y = 0;
  int current = 0;
  auto footerText = [&](int n) {
    painter.setFont(c.body());
    painter.setPen(Qt::darkGray);
    painter.drawText(QRectF(0, page.height() - footer, page.width(), footer), Qt::AlignLeft | Qt::AlignBottom,
                     Title(record));
    painter.drawText(QRectF(0, page.height() - footer, page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("Page %1 of %2").arg(n + 1).arg(pages));
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Paginate moves on one page at a time, so each change writes the footer of the finished page
    // first, then starts a new page and resets y. The footer of the last page is drawn after the
    // loop.
    if (pageOf[i] != current) {
      footerText(current);
      device.newPage();
      current = pageOf[i];
      y = 0;
    }
    if (pieces[i].draw) pieces[i].draw(painter, QRectF(0, y, page.width(), pieces[i].height));
    y += pieces[i].height;
  }
  footerText(current);
  painter.end();
  return pages;
}

QByteArray RecordPrintout::Pdf(const ServiceRecord& record, const Header& header, const QPageSize& paper) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  {
    QPdfWriter writer(&buffer);
    // At 600 dpi, each point in the composer is about 8.33 pixels.
    writer.setResolution(kPdfResolution);
    writer.setPageSize(paper);
    writer.setPageMargins(QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point);
    writer.setTitle(Title(record));
    writer.setCreator(QStringLiteral("pwr4tadj %1").arg(header.version));
    if (Paint(writer, record, header) == 0) return {};
  }
  return bytes;
}

}  // namespace pw
