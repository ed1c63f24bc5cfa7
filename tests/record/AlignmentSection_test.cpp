// The alignment runs in the report's text: a section per run after the
// procedures log, what came from the instruments made printable and
// wrapped within the width without losing a character, and no section at
// all in a record without a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <locale>

#include "record/ServiceRecord.h"
#include "support/RecordDesk.h"

namespace pw::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Twenty-four blanks: the column where every figure, answer and wrapped piece starts, since "
// TXF                 pass" puts the state there after four blanks and a twenty-column name field.
const std::string kIndent(24, ' ');

// Characters, not bytes: a UTF-8 sequence is one column.
size_t Columns(const std::string& s) {
  size_t n = 0;
  // Only UTF-8 continuation bytes have the top bits 10, so each character adds one whatever its
  // length; "J\xC3\xB6rg" is five bytes and counts 4.
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Whole UTF-8 sequences only: a line cut between the bytes of a character
// would still have the right width and join back to the right bytes.
bool WholeCharacters(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    // The lead byte says how many continuation bytes follow: none below 0x80, three from 0xF0, two
    // from 0xE0, one from 0xC0; a continuation byte in lead position (0x80 to 0xBF) gets -1 and
    // fails the line.
    const int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0) return false;
    for (int k = 0; k < more; ++k) {
      // A sequence that runs past the end of the line or meets a non-continuation byte is cut, so
      // a lone "\xC3" at the end returns false.
      if (i >= s.size() || (static_cast<unsigned char>(s[i++]) & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

// Only name, title and state are set; the figures stay empty and the readings stay as the type
// starts them, as a step that never ran leaves them.
AlignLine Line(const char* name, const char* title, AlignLineState state) {
  AlignLine l;
  l.name = name;
  l.title = title;
  l.state = state;
  return l;
}

// Two instruments and two steps, as a run that passed leaves them.
AlignReport Passed() {
  AlignReport r;
  r.instruments = {{"Signal generator", "tcp:192.168.1.20:5025", "MAKER,SG-1,1234,1.02"},
                   {"Frequency counter", "serial:/dev/ttyUSB1", "MAKER,FC-2,77,3.1"}};
  // name, title, state, guided, target, tolerance, before, after, reason, readings
  r.lines = {{"txf", "TXF", AlignLineState::Passed, false, "156050000Hz", "150Hz", "156051200Hz", "156050012Hz", "", 4},
             {"power-hi", "Power(Hi)", AlignLineState::Passed, false, "5.00W", "5%", "4.10W", "5.02W", "", 1}};
  // 84250 ms and 12449 ms are expected as "84.3 s" and "12.4 s", and 5 readings is the 4 of TXF
  // plus the 1 of Power(Hi).
  r.outcome = AlignReport::Outcome::Passed;
  r.channel = "16";
  r.totalMs = 84250;
  r.keyedMs = 12449;
  r.readings = 5;
  return r;
}

AlignReport Failed() {
  // Built on Passed(), so the first step still passes and only the second step and the run's
  // outcome and reason change.
  AlignReport r = Passed();
  r.outcome = AlignReport::Outcome::Failed;
  r.reason = "the power stayed below its target";
  r.lines[1].state = AlignLineState::Failed;
  r.lines[1].after = "4.60W";
  r.lines[1].reason = "4.60W after 12 turns, below 4.75W";
  return r;
}

AlignReport Ended(AlignReport::Outcome outcome, const char* reason) {
  AlignReport r = Passed();
  r.outcome = outcome;
  r.reason = reason;
  // The second step is replaced whole, not edited, so it loses its figures; the run's reason also
  // becomes that step's reason, and a third step is left waiting.
  r.lines[1] = Line("power-hi", "Power(Hi)", AlignLineState::Aborted);
  r.lines[1].reason = reason;
  r.lines.push_back(Line("mod", "MOD", AlignLineState::Waiting));
  return r;
}

AlignReport WithIdentity(const std::string& identity) {
  AlignReport r = Passed();
  r.instruments[1].identity = identity;
  return r;
}

std::vector<std::string> ReportOf(const std::vector<AlignReport>& runs) {
  // Each call builds a fresh record over a 4096-byte image of zeros, so runs from one call never
  // reach another call's report.
  ServiceRecord record({2026, 12, 10, 14, 32, 0}, {1, "", "2320", "0001", false}, ByteStr(4096, 0));
  for (const AlignReport& r : runs) record.AlignmentEnded(r);
  const std::string text = record.Report({2026, 12, 10, 14, 40, 0}, "9.9.9");
  // Every call checks the same rules on whatever report it builds: it ends in CR LF, no line holds
  // a stray CR or LF, no line is wider than 100 characters, no line splits a UTF-8 sequence, and
  // no line holds a control character.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> lines = ReportLines(text);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << "a line end other than CR LF: " << l;
    EXPECT_LE(Columns(l), 100u) << l;
    EXPECT_TRUE(WholeCharacters(l)) << l;
    // With a signed char, bytes from 0x80 up are negative, and the c >= 0 test keeps the bytes of
    // multi-byte characters from counting as controls; DEL is checked apart.
    EXPECT_TRUE(std::none_of(l.begin(), l.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; })) << l;
  }
  return lines;
}

// The lines of the section under `heading`, up to the next empty line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading) {
  // Only the first line equal to the heading is used, and an empty line ends the section, so any
  // blank line the report emitted inside a section would hide the rest of it from the tests.
  auto it = std::find(lines.begin(), lines.end(), heading);
  std::vector<std::string> out;
  if (it == lines.end()) return out;
  // A missing heading gives an empty vector rather than a failure, and the caller's matcher then
  // reports the mismatch.
  for (++it; it != lines.end() && !it->empty(); ++it) out.push_back(*it);
  return out;
}

// The headings between the procedures log and the sweeps.
std::vector<std::string> AlignmentHeadings(const std::vector<std::string>& lines) {
  // Only lines holding "Alignment" between the log heading and the first "BPF sweeps:" line are
  // kept, which also proves that no run's section lands elsewhere in that stretch.
  const auto log = std::find(lines.begin(), lines.end(), "Procedures and link errors");
  const auto sweeps =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("BPF sweeps:"); });
  // If the log heading is missing, log is end() and is not less than sweeps, so this fails and the
  // loop below runs zero times.
  EXPECT_LT(log, sweeps);
  std::vector<std::string> out;
  for (auto it = log; it < sweeps; ++it) {
    if (it->find("Alignment") != std::string::npos) out.push_back(*it);
  }
  return out;
}

TEST(AlignmentSection, APassedRunReadsLineByLineAfterTheProceduresLog) {
  const std::vector<std::string> lines = ReportOf({Passed()});
  // A single run gets the bare heading, with no "1 of 1".
  EXPECT_THAT(AlignmentHeadings(lines), ElementsAre("Alignment"));
  const auto heading = std::find(lines.begin(), lines.end(), "Alignment");
  ASSERT_NE(heading, lines.end());
  EXPECT_EQ(*(heading - 1), "") << "apart from the log";
  // The TXF figures are broken after the comma that still fits in 100 columns, and the count reads
  // "1 reading" in the singular.
  EXPECT_THAT(Section(lines, "Alignment"),
              ElementsAre("  Outcome:   passed",                            //
                          "  Channel:   16",                                //
                          "  Time:      84.3 s, transmitter keyed 12.4 s",  //
                          "  Readings:  5",                                 //
                          "  Instruments",                                  //
                          "    Signal generator    tcp:192.168.1.20:5025",  //
                          "                        MAKER,SG-1,1234,1.02",   //
                          "    Frequency counter   serial:/dev/ttyUSB1",    //
                          "                        MAKER,FC-2,77,3.1",      //
                          "  Steps",                                        //
                          "    TXF                 pass",                   //
                          "                        target 156050000Hz, tolerance 150Hz, before 156051200Hz, "
                          "after 156050012Hz,",                  //
                          "                        4 readings",  //
                          "    Power(Hi)           pass",        //
                          "                        target 5.00W, tolerance 5%, before 4.10W, after 5.02W, 1 reading"));
}

TEST(AlignmentSection, EachRunShowsHowItEndedItsStepsAndItsInstruments) {
  const std::string ill = "MAKER\r\nFC-2\x01,\xFF\xC3,J\xC3\xB6rg\xE2\x80\xAE";
  AlignReport guided = Passed();
  guided.instruments.pop_back();
  guided.lines[1].state = AlignLineState::Guided;
  guided.lines[1].guided = true;
  guided.lines[1].tolerance.clear();
  guided.lines[1].before.clear();
  guided.lines[1].after.clear();
  guided.lines[1].readings = 0;
  AlignReport untitled = Passed();
  untitled.lines[0].title.clear();
  untitled.channel.clear();
  AlignReport bare;
  bare.outcome = AlignReport::Outcome::Aborted;
  bare.reason = kIndent;  // blanks only: no blank line cuts the section short
  // Each row builds its own report; the headings must match exactly, while the block only has to
  // appear somewhere as consecutive lines.
  const struct {
    const char* name;
    std::vector<AlignReport> runs;
    std::vector<std::string> headings;
    std::vector<std::string> block;  // consecutive lines of the report
  } cases[] = {
      {"no run: the report as it always was",
       {},
       {},
       {"Procedures and link errors", "  none", "",
        "BPF sweeps: SD level at each value, rows led by the value of their first reading"}},
      {"failed, with the plan's and the step's reasons",
       {Failed()},
       {"Alignment"},
       {"  Outcome:   failed: the power stayed below its target"}},
      {"a failed step's reason below its figures",
       {Failed()},
       {"Alignment"},
       {"    Power(Hi)           fail",
        "                        target 5.00W, tolerance 5%, before 4.10W, after 4.60W, 1 reading",
        "                        reason: 4.60W after 12 turns, below 4.75W"}},
      {"aborted: a step without figures has its reason right below it",
       {Ended(AlignReport::Outcome::Aborted, "stopped")},
       {"Alignment"},
       {"    Power(Hi)           aborted", "                        reason: stopped",
        "    MOD                 waiting"}},
      {"aborted, the outcome",
       {Ended(AlignReport::Outcome::Aborted, "stopped")},
       {"Alignment"},
       {"  Outcome:   aborted: stopped"}},
      {"link lost",
       {Ended(AlignReport::Outcome::LinkLost, "the link to the radio was lost")},
       {"Alignment"},
       {"  Outcome:   link lost: the link to the radio was lost"}},
      {"a guided step, with the one figure it has",
       {guided},
       {"Alignment"},
       {"    Power(Hi) (guided)  guided", "                        target 5.00W"}},
      {"a step without a title goes by its name", {untitled}, {"Alignment"}, {"    txf                 pass"}},
      {"no channel chosen", {untitled}, {"Alignment"}, {"  Channel:   none"}},
      {"an instrument that did not answer",
       {WithIdentity("")},
       {"Alignment"},
       {"    Frequency counter   serial:/dev/ttyUSB1", "                        no answer", "  Steps"}},
      {"an answer of blanks", {WithIdentity("   ")}, {"Alignment"}, {kIndent + "no answer", "  Steps"}},
      {"an answer padded with blanks: no empty line inside the section",
       {WithIdentity("FC-2" + std::string(150, ' ') + "77")},
       {"Alignment"},
       {kIndent + "FC-2", kIndent + std::string(74, ' ') + "77", "  Steps"}},
      {"an answer with controls, bytes that are not UTF-8 and an override",
       {WithIdentity(ill)},
       {"Alignment"},
       {"                        MAKER??FC-2?,??,J\xC3\xB6rg?"}},
      {"nothing but the outcome", {bare}, {"Alignment"}, {"  Outcome:   aborted:", "  Channel:   none"}},
      {"no instruments, no steps", {bare}, {"Alignment"}, {"  Instruments", "    none", "  Steps", "    none"}},
      {"two runs, in the order they ended",
       {Failed(), Passed()},
       {"Alignment 1 of 2", "Alignment 2 of 2"},
       {"Alignment 1 of 2", "  Outcome:   failed: the power stayed below its target"}},
      {"two runs, the second",
       {Failed(), Passed()},
       {"Alignment 1 of 2", "Alignment 2 of 2"},
       {"Alignment 2 of 2", "  Outcome:   passed"}},
  };
  // Rows share nothing, because ReportOf makes a new record each time.
  for (const auto& c : cases) {
    const std::vector<std::string> lines = ReportOf(c.runs);
    EXPECT_THAT(AlignmentHeadings(lines), ElementsAreArray(c.headings)) << c.name;
    // std::search looks for the block as one unbroken run of lines, so the order and adjacency of
    // the lines are tested, not only their presence.
    EXPECT_NE(std::search(lines.begin(), lines.end(), c.block.begin(), c.block.end()), lines.end()) << c.name;
  }
}

// An instrument's answer of 300 characters and an address longer than a
// line: cut after a comma or before a space, as late as the width lets,
// or between whole characters where there is neither; the answer on lines
// of its own below the address, every character kept.
TEST(AlignmentSection, LongAnswersAreWrappedWithinTheWidthAndNothingIsLost) {
  std::string identity = "MAKER & SONS MEASUREMENT INSTRUMENTS LIMITED,SIGNAL GENERATOR SG-1000 WITH OPTIONS ";
  while (Columns(identity) < 200) identity += "B7,B9,K22,";
  identity += "SN:";  // and a serial number too long for a line, of two-byte characters
  while (Columns(identity) < 300) identity += "\xC3\xB6";
  const std::string address =
      "serial:/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4E5F6G7H8I9J0K1L2M3N4-if00-port0@9600";
  AlignReport r = WithIdentity(identity);
  r.instruments[1].address = address;
  const std::vector<std::string> lines = ReportOf({r});
  const std::vector<std::string> section = Section(lines, "Alignment");
  const auto first = std::find_if(section.begin(), section.end(),
                                  [](const std::string& l) { return l.starts_with("    Frequency counter   "); });
  const auto steps = std::find(section.begin(), section.end(), "  Steps");
  ASSERT_LT(first, steps);
  // The first line's 24-column prefix is the name field, the rest of the section up to "  Steps"
  // is indented, and joining the remainders must give the address and the answer byte for byte; a
  // break before a space keeps that space on the next line, as " OPTIONS" shows.
  std::string joined = first->substr(kIndent.size());
  for (auto it = first + 1; it != steps; ++it) {
    ASSERT_TRUE(it->starts_with(kIndent)) << *it;
    joined += it->substr(kIndent.size());
  }
  EXPECT_EQ(joined, address + identity);
  // Builds n copies of the two-byte character, 2n bytes in all.
  const auto o = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "\xC3\xB6";
    return out;
  };
  EXPECT_THAT(
      std::vector<std::string>(first, steps),
      ElementsAre(
          "    Frequency counter   serial:/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4E5F6G7H8I9J0K1L2M3",
          kIndent + "N4-if00-port0@9600",
          kIndent + "MAKER & SONS MEASUREMENT INSTRUMENTS LIMITED,SIGNAL GENERATOR SG-1000 WITH",
          kIndent + " OPTIONS B7,B9,K22,B7,B9,K22,B7,B9,K22,B7,B9,K22,B7,B9,K22,B7,B9,K22,B7,B9,",
          kIndent + "K22,B7,B9,K22,B7,B9,K22,B7,B9,K22,B7,B9,K22,B7,B9,K22,",  //
          kIndent + "SN:" + o(73),                                             //
          kIndent + o(21)));
}

// Seconds to a tenth, rounded, and with a point whatever the locale: a
// program's global locale with a decimal comma, and the C library's where
// the machine has one.
TEST(AlignmentSection, TimesAreInTenthsOfASecondWithAPointUnderAnyLocale) {
  // A numpunct facet that makes the decimal point a comma, to catch formatting that goes through
  // the C++ global locale.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // std::locale::global returns the locale it replaces, kept for the restore at the end; the new
  // locale takes over the facet allocated here.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
  // The name is copied at once, since the next setlocale call may overwrite the buffer it points
  // to.
  const std::string cBefore = std::setlocale(LC_ALL, nullptr);
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    // The first locale the machine has wins; when none of them exists the C library stays as it
    // was, and the C++ global locale still carries the comma.
    if (std::setlocale(LC_ALL, name)) break;
  }
  // Tenths are rounded half up: 49 ms gives 0.0, 50 ms gives 0.1, 999 ms gives 1.0, and 599999 ms
  // gives 600.0.
  const struct {
    int32_t totalMs, keyedMs;
    const char* shown;
  } cases[] = {
      {84250, 12449, "  Time:      84.3 s, transmitter keyed 12.4 s"},
      {0, 49, "  Time:      0.0 s, transmitter keyed 0.0 s"},
      {50, 999, "  Time:      0.1 s, transmitter keyed 1.0 s"},
      {599999, 60000, "  Time:      600.0 s, transmitter keyed 60.0 s"},
  };
  for (const auto& c : cases) {
    AlignReport r = Passed();
    r.totalMs = c.totalMs;
    r.keyedMs = c.keyedMs;
    // Contains checks any line of the section, so only the Time line has to match.
    EXPECT_THAT(Section(ReportOf({r}), "Alignment"), testing::Contains(c.shown)) << c.totalMs;
  }
  // Both locales are restored in the reverse order they were set; only EXPECT checks run before
  // this, so a failure never skips the restore and leaves a comma locale for later tests.
  std::setlocale(LC_ALL, cBefore.c_str());
  std::locale::global(before);
}

}  // namespace
}  // namespace pw::test
