// The alignment runs on paper: the text the printout draws, page by page,
// as its painter hands it to the device. A PDF writer's own engine turns
// those same calls into the PDF's text; here a recording engine takes its
// place, so the test reads the text without a PDF reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <algorithm>
#include <QPaintEngine>
#include <QPdfWriter>

#include "qt/RecordPrintout.h"
#include "record/ServiceRecord.h"

namespace pw::test {
namespace {

using ::testing::Contains;

// A PDF writer whose pages are lists of the text drawn on them.
class TextPages : public QPdfWriter {
 public:
  explicit TextPages(QIODevice* out) : QPdfWriter(out) { setPageSize(QPageSize(QPageSize::A4)); }
  bool newPage() override {
    pages.emplace_back();
    return true;
  }
  // Every text drawn, in order, and the page it is on.
  std::vector<std::pair<int, std::string>> Texts() const {
    std::vector<std::pair<int, std::string>> out;
    for (size_t p = 0; p < pages.size(); ++p) {
      for (const QString& t : pages[p]) out.emplace_back(static_cast<int>(p), t.toStdString());
    }
    return out;
  }
  std::vector<std::vector<QString>> pages{1};

 protected:
  QPaintEngine* paintEngine() const override { return &engine_; }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(TextPages& device) : QPaintEngine(QPaintEngine::AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { device_.pages.back().push_back(item.text()); }
    Type type() const override { return QPaintEngine::User; }

   private:
    TextPages& device_;
  };
  mutable Engine engine_{*this};
};

const RecordPrintout::Header kHeader{QStringLiteral("9.9.9"), QStringLiteral("bench-1"), {2026, 12, 10, 15, 0, 0}};

std::vector<std::pair<int, std::string>> Drawn(const ServiceRecord& record, int& pages) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  TextPages device(&buffer);
  pages = RecordPrintout::Paint(device, record, kHeader);
  EXPECT_EQ(static_cast<size_t>(pages), device.pages.size());
  return device.Texts();
}

// A run of many steps, each failed with a reason: longer than a page.
AlignReport LongRun() {
  AlignReport r;
  r.instruments = {{"Power meter", "tcp:10.0.0.5:5025", "MAKER,PM-3,99,2.0"}, {"PTT", "serial:/dev/ttyUSB2", ""}};
  for (int i = 0; i < 60; ++i) {
    r.lines.push_back({"power-hi", "Power(Hi) " + std::to_string(i), AlignLineState::Failed, i % 2 == 1, "5.00W", "5%",
                       "4.10W", "4.60W", "the power stayed below its target", 3});
  }
  r.outcome = AlignReport::Outcome::Failed;
  r.reason = "a step failed";
  r.channel = "16";
  r.totalMs = 600000;
  r.keyedMs = 42000;
  r.readings = 180;
  return r;
}

TEST(RecordPrintout, TheAlignmentRunsAreOnPaperLineForLineAfterTheProceduresAndOverPages) {
  ServiceRecord record({2026, 12, 10, 14, 32, 0}, {1, "/dev/ttyUSB0", "2320", "0001", false}, ByteStr(4096, 0));
  AlignReport shortRun = LongRun();
  shortRun.lines.resize(1);
  shortRun.outcome = AlignReport::Outcome::LinkLost;
  shortRun.reason = "the link to the radio was lost";
  record.AlignmentEnded(shortRun);
  record.AlignmentEnded(LongRun());
  int pages = 0;
  const std::vector<std::pair<int, std::string>> drawn = Drawn(record, pages);
  EXPECT_GE(pages, 3) << "sixty steps with their reasons take more than a page";

  // Each run's heading, then its lines as the text report has them, in
  // order (with a page's footer between two pages), the heading on the
  // page of the first.
  auto at = drawn.begin();
  const auto find = [&](const std::string& text) {
    at = std::find_if(at, drawn.end(), [&](const auto& d) { return d.second == text; });
    return at != drawn.end();
  };
  const std::string title = RecordPrintout::Title(record).toStdString();
  const auto next = [&] {
    do {
      ++at;
    } while (at != drawn.end() && (at->second == title || at->second.starts_with("Page ")));
    return at != drawn.end();
  };
  ASSERT_TRUE(find("Procedures and link errors"));
  for (size_t run = 0; run < 2; ++run) {
    ASSERT_TRUE(find(record.AlignmentHeading(run))) << run;
    const int headingPage = at->first;
    const std::vector<std::string> lines = record.AlignmentLines(run);
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(next());
      EXPECT_EQ(at->second, lines[i]);
      if (i == 0) {
        EXPECT_EQ(at->first, headingPage) << "a heading goes over with its first line";
      }
    }
  }
  EXPECT_TRUE(find("Sweep curves: SD level against the filter's value")) << "the sweeps come after";
  EXPECT_THAT(drawn,
              Contains(std::make_pair(pages - 1, "Page " + std::to_string(pages) + " of " + std::to_string(pages))));
}

TEST(RecordPrintout, ARecordWithoutAnAlignmentRunHasNoAlignmentOnPaper) {
  const ServiceRecord record({2026, 12, 10, 14, 32, 0}, {1, "/dev/ttyUSB0", "2320", "0001", false}, ByteStr(4096, 0));
  int pages = 0;
  for (const auto& d : Drawn(record, pages)) EXPECT_EQ(d.second.find("Alignment"), std::string::npos) << d.second;
  EXPECT_EQ(pages, 1);
}

}  // namespace
}  // namespace pw::test
