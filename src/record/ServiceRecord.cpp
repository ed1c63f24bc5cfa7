#include "record/ServiceRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "base/LineEnd.h"
#include "base/LocalTime.h"
#include "base/ProgramTitle.h"
#include "model/clsIndEep_RigR4T.h"

namespace pw {

namespace {

constexpr size_t kWidth = ServiceRecord::kColumns;
// Where the log's text starts after its times; the alignment's instruments
// and steps line up with it.
constexpr const char* kLogIndent = "                        ";
// Where a field's value starts after its label ("  Port:      ").
constexpr const char* kFieldIndent = "             ";

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is
// none, with its code point. Well-formed as the Unicode standard's table of
// byte ranges has it: no overlong forms, no surrogates, nothing beyond
// U+10FFFF. (The standard library offers no UTF-8 check that is not
// deprecated.)
size_t Utf8Sequence(const std::string& text, size_t i, char32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  size_t len = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char c = byte(k);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return len;
}

// Characters that show as themselves: not the C0 and C1 controls, not the
// invisible format characters that reorder or hide text (bidirectional
// controls, zero-width marks, the byte-order mark), not the line and
// paragraph separators, not the noncharacters.
bool IsPrintable(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || cp == 0x061C) return false;
  if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F)) {
    return false;
  }
  if (cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB)) return false;
  if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFEu) == 0xFFFEu) return false;
  return true;
}

// Text from outside (a device's name, a message) made printable and cut to
// `columns` characters, so the report is always valid UTF-8: every byte of
// an ill-formed sequence becomes "?", and so does every character that is
// well-formed but not printable.
std::string Printable(const std::string& text, size_t columns = std::string::npos) {
  std::string out;
  size_t count = 0;
  for (size_t i = 0; i < text.size() && count < columns; ++count) {
    char32_t cp = 0;
    const size_t len = Utf8Sequence(text, i, cp);
    if (len == 0) {
      out += '?';
      ++i;
    } else {
      if (IsPrintable(cp)) {
        out.append(text, i, len);
      } else {
        out += '?';
      }
      i += len;
    }
  }
  return out;
}

std::string WriteText(const std::pair<int32_t, uint8_t>& w) {
  if (const clsIndEep_RigR4T::ParaRow* row = clsIndEep_RigR4T::ParameterAt(w.first)) {
    return std::string(row->name) + " = " + std::to_string(clsIndEep_RigR4T::ParaValue(*row, w.second));
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%03X = %u", static_cast<unsigned>(w.first), w.second);
  return buf;
}

// Columns of printable UTF-8 text: a character is one column.
size_t Columns(const std::string& text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The bytes of printable text's first piece of at most `room` columns
// (never none): up to the last comma, or the last space that fits, which
// then starts the next piece, so a cut drops nothing; where there is
// neither, at the room's end, between whole characters.
size_t Cut(const std::string& text, size_t room) {
  const auto beforeSpace = [&](size_t i) { return i < text.size() && text[i] == ' ' && text[i - 1] != ' '; };
  size_t cut = 0;
  size_t i = 0;
  for (size_t columns = 0; i < text.size() && columns < room; ++columns) {
    if (i > 0 && beforeSpace(i)) cut = i;
    if (text[i++] == ',') cut = i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  if (i == text.size()) return i;
  if (beforeSpace(i)) return i;
  return cut > 0 ? cut : i;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Printable text behind `lead`, on as many lines of at most kColumns as it
// takes, every further line behind `indent`: an instrument's answer may be
// hundreds of characters, and none of them is lost.
std::vector<std::string> Wrapped(std::string lead, std::string text, const std::string& indent) {
  std::vector<std::string> lines;
  while (Columns(lead) + Columns(text) > kWidth) {
    const size_t cut = Cut(text, kWidth - Columns(lead));
    lines.push_back(lead + text.substr(0, cut));
    text.erase(0, cut);
    lead = indent;
  }
  lines.push_back(lead + text);
  return lines;
}

// Only a line of nothing but blanks (cut from an answer padded with them)
// is left out: it would print as an empty line, which ends a section.
void Append(std::vector<std::string>& out, const std::vector<std::string>& lines) {
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(out), [](const std::string& l) { return !Blank(l); });
}

void AppendText(std::vector<std::string>& out, const std::string& lead, const std::string& text,
                const std::string& indent) {
  Append(out, Wrapped(lead, text, indent));
}

// "a, b, c" broken into lines of at most kColumns, each behind the indent;
// an item too wide for a line of its own is cut as Wrapped cuts.
void AppendWrapped(std::vector<std::string>& out, const std::vector<std::string>& items,
                   const std::string& indent = kLogIndent) {
  std::string line = indent;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    if (line.size() > indent.size() && Columns(line) + 1 + Columns(item) > kWidth) {
      out.push_back(line);
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    std::vector<std::string> pieces = Wrapped(line, item, indent);
    line = pieces.back();
    pieces.pop_back();
    Append(out, pieces);
  }
  if (line.size() > indent.size()) out.push_back(line);
}

// A name in the first column, padded to the log's indent where the rest
// of its line starts.
std::string Column(const std::string& name) {
  const size_t at = std::char_traits<char>::length(kLogIndent);
  const size_t used = Columns(name);
  return name + std::string(used + 2 <= at ? at - used : 2, ' ');
}

// Milliseconds as seconds to a tenth, "84.3 s": integer arithmetic, so no
// locale can turn the point into a comma.
std::string Seconds(int32_t ms) {
  const int64_t tenths = (std::abs(static_cast<int64_t>(ms)) + 50) / 100;
  return std::string(ms < 0 && tenths > 0 ? "-" : "") + std::to_string(tenths / 10) + "." +
         std::to_string(tenths % 10) + " s";
}

// Each instrument of the bench: its role and address, below them its whole
// answer to *IDN?.
void AppendInstruments(std::vector<std::string>& out, const std::vector<AlignInstrument>& instruments) {
  if (instruments.empty()) out.emplace_back("    none");
  for (const AlignInstrument& i : instruments) {
    AppendText(out, Column("    " + Printable(i.role, 18)), Printable(i.address), kLogIndent);
    AppendText(out, kLogIndent, Blank(i.identity) ? "no answer" : Printable(i.identity), kLogIndent);
  }
}

// What a step aimed at and read, the figures it has.
std::vector<std::string> StepFigures(const AlignLine& line) {
  std::vector<std::string> items;
  const auto add = [&items](const char* label, const std::string& value) {
    if (!value.empty()) items.push_back(label + Printable(value));
  };
  add("target ", line.target);
  add("tolerance ", line.tolerance);
  add("before ", line.before);
  add("after ", line.after);
  if (line.readings > 0) {
    items.push_back(std::to_string(line.readings) + (line.readings == 1 ? " reading" : " readings"));
  }
  return items;
}

// Each step: its title and result, below them its figures and why it did
// not pass.
void AppendSteps(std::vector<std::string>& out, const std::vector<AlignLine>& lines) {
  if (lines.empty()) out.emplace_back("    none");
  for (const AlignLine& l : lines) {
    std::string title = Printable(l.title.empty() ? l.name : l.title, 40);
    if (l.guided) title += " (guided)";
    out.push_back(Column("    " + title) + AlignLineStateWord(l.state));
    AppendWrapped(out, StepFigures(l));
    if (!l.reason.empty()) AppendText(out, kLogIndent + std::string("reason: "), Printable(l.reason), kLogIndent);
  }
}

// Each sweep in a line, its warnings, and its levels in rows of this many
// behind the value of the row's first reading; a sweep of the whole range
// at step 4 takes five rows.
constexpr size_t kLevelsPerRow = 16;
constexpr const char* kSweepIndent = "            ";

std::vector<std::string> SweepLines(const SweepCurves& sweeps) {
  std::vector<std::string> out;
  if (sweeps.all().empty()) out.emplace_back("  none");
  for (const SweepCurve& c : sweeps.all()) {
    const auto& p = c.points;
    std::string head = "  " + ClockText(c.started) + "  BPF " + SweepCurves::FilterName(c.filter) + "  " +
                       std::to_string(p.size()) + (p.size() == 1 ? " reading" : " readings");
    if (!p.empty()) head += ", " + std::to_string(p.front().value) + " to " + std::to_string(p.back().value);
    if (p.size() > 1) head += " by " + std::to_string(p[1].value - p[0].value);
    if (c.finished) {
      head +=
          "; best " + std::to_string(c.low) + " to " + std::to_string(c.high) + ", set to " + std::to_string(c.chosen);
    } else {
      head += "; not finished";
    }
    out.push_back(head);
    for (const std::string& w : c.Warnings()) out.push_back(kSweepIndent + std::string("warning: ") + w);
    for (size_t i = 0; i < p.size(); i += kLevelsPerRow) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%5d:", p[i].value);
      std::string row = kSweepIndent + std::string(buf);
      for (size_t j = i; j < std::min(p.size(), i + kLevelsPerRow); ++j) {
        std::snprintf(buf, sizeof buf, "%4d", p[j].level);
        row += buf;
      }
      out.push_back(row);
    }
  }
  return out;
}

}  // namespace

ServiceRecord::ServiceRecord(const LocalTime& connected, Identity identity, ByteStr image)
    : connected_(connected), identity_(std::move(identity)), before_(image), now_(std::move(image)) {}

bool ServiceRecord::FollowImage(const ByteStr& image) {
  if (image == now_) return false;
  now_ = image;
  return true;
}

bool ServiceRecord::FollowMonitors(std::vector<std::string> lines) {
  if (lines == monitors_) return false;
  monitors_ = std::move(lines);
  return true;
}

ServiceRecord::Entry* ServiceRecord::RunningEntry() {
  for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
    if (it->isRun) return it->ended ? nullptr : &*it;
  }
  return nullptr;
}

void ServiceRecord::ProcedureStarted(const LocalTime& at, ServiceProcedure procedure) {
  // A run still open here was ended without being told; it cannot be left
  // looking as if it were still running.
  if (Entry* open = RunningEntry()) {
    open->ended = at;
    open->how = ProcedureEnd::OtherProcedure;
  }
  Entry e;
  e.started = at;
  e.procedure = procedure;
  log_.push_back(std::move(e));
}

void ServiceRecord::ProcedureWrote(int32_t eeAdr, uint8_t value) {
  Entry* run = RunningEntry();
  if (!run) return;
  // In address order, as the parameters are listed; the last value counts.
  auto it = std::lower_bound(run->writes.begin(), run->writes.end(), eeAdr,
                             [](const std::pair<int32_t, uint8_t>& w, int32_t adr) { return w.first < adr; });
  if (it != run->writes.end() && it->first == eeAdr) {
    it->second = value;
  } else {
    run->writes.insert(it, {eeAdr, value});
  }
}

void ServiceRecord::ProcedureEnded(const LocalTime& at, ProcedureEnd how) {
  if (Entry* run = RunningEntry()) {
    run->ended = at;
    run->how = how;
  }
}

void ServiceRecord::LinkError(const LocalTime& at, const std::string& message) {
  // What runs when the link fails ends with it.
  ProcedureEnded(at, ProcedureEnd::LinkError);
  Entry e;
  e.started = at;
  e.isRun = false;
  e.linkError = message.substr(0, message.find_first_of("\r\n"));
  log_.push_back(std::move(e));
}

int ServiceRecord::ChangedParameters() const { return static_cast<int>(Changes().size()); }

std::vector<ServiceRecord::Change> ServiceRecord::Changes() const {
  std::vector<Change> out;
  for (const auto& p : clsIndEep_RigR4T::ParameterMap()) {
    const auto a = static_cast<size_t>(p.adr);
    if (a >= before_.size() || a >= now_.size() || before_[a] == now_[a]) continue;
    out.push_back(
        {std::string(p.name), clsIndEep_RigR4T::ParaValue(p, before_[a]), clsIndEep_RigR4T::ParaValue(p, now_[a])});
  }
  return out;
}

std::vector<std::string> ServiceRecord::LogLines() const {
  std::vector<std::string> out;
  if (log_.empty()) out.emplace_back("  none");
  for (const Entry& e : log_) {
    std::string head = "  " + ClockText(e.started);
    if (e.isRun) {
      head += e.ended ? " to " + ClockText(*e.ended) : std::string(12, ' ');
      out.push_back(head + "  " + ProcedureName(e.procedure) + ": " + (e.ended ? EndText(e.how) : "still running"));
      std::vector<std::string> items;
      for (const auto& w : e.writes) items.push_back(WriteText(w));
      AppendWrapped(out, items);
    } else {
      out.push_back(head + std::string(12, ' ') + "  Link error: " + Printable(e.linkError, 60));
    }
  }
  return out;
}

std::string ServiceRecord::AlignmentHeading(size_t run) const {
  if (alignments_.size() == 1) return "Alignment";
  return "Alignment " + std::to_string(run + 1) + " of " + std::to_string(alignments_.size());
}

std::vector<std::string> ServiceRecord::AlignmentLines(size_t run) const {
  const AlignReport& a = alignments_.at(run);
  std::vector<std::string> out;
  std::string outcome = AlignOutcomeWord(a.outcome);
  if (!a.reason.empty()) outcome += ": " + Printable(a.reason);
  AppendText(out, "  Outcome:   ", outcome, kFieldIndent);
  AppendText(out, "  Channel:   ", a.channel.empty() ? "none" : Printable(a.channel), kFieldIndent);
  out.push_back("  Time:      " + Seconds(a.totalMs) + ", transmitter keyed " + Seconds(a.keyedMs));
  out.push_back("  Readings:  " + std::to_string(a.readings));
  out.emplace_back("  Instruments");
  AppendInstruments(out, a.instruments);
  out.emplace_back("  Steps");
  AppendSteps(out, a.lines);
  return out;
}

std::string ServiceRecord::BaseName() const {
  return std::string(kRadioName) + " " + DateText(connected_, '-') + " " + ZeroPadded(connected_.hour, 2) +
         ZeroPadded(connected_.minute, 2);
}

std::string ServiceRecord::TimeText(const LocalTime& t) { return DateText(t, '-') + " " + ClockText(t); }

std::string ServiceRecord::ProcedureName(ServiceProcedure procedure) {
  switch (procedure) {
    case ServiceProcedure::Atis:
      return "ATIS levels";
    case ServiceProcedure::Txf:
      return "TXF reference table";
    case ServiceProcedure::Sql:
      return "SQL thresholds";
    case ServiceProcedure::BpfT1:
      return "BPF sweep T1";
    case ServiceProcedure::BpfT2:
      return "BPF sweep T2";
    case ServiceProcedure::BpfT3:
      return "BPF sweep T3";
    case ServiceProcedure::BpfT4:
      return "BPF sweep T4";
    case ServiceProcedure::BpfAll:
      return "BPF sweep ALL";
  }
  return "?";
}

std::string ServiceRecord::EndText(ProcedureEnd how) {
  switch (how) {
    case ProcedureEnd::Finished:
      return "finished";
    case ProcedureEnd::Connect:
      return "interrupted by Connect";
    case ProcedureEnd::Reload:
      return "interrupted by Reload(F5)";
    case ProcedureEnd::DispPara:
      return "interrupted by Disp para";
    case ProcedureEnd::OtherProcedure:
      return "interrupted by another procedure";
    case ProcedureEnd::LinkError:
      return "interrupted by a link error";
    case ProcedureEnd::PortChanged:
      return "interrupted by a change of port";
    case ProcedureEnd::NotConfirmed:
      return "the radio did not confirm";
  }
  return "?";
}

std::string ServiceRecord::Report(const LocalTime& reportTime, const std::string& programVersion) const {
  std::string r;
  auto line = [&r](const std::string& text) {
    // No trailing blanks: the blank line between the monitor lists stays empty.
    const size_t end = text.find_last_not_of(' ');
    r += (end == std::string::npos ? std::string() : text.substr(0, end + 1)) + kCrLf;
  };

  const std::string title =
      std::string(kProgramTitle) + " service record (pwr4tadj " + Printable(programVersion, 20) + ")";
  line(title);
  line(std::string(title.size(), '='));
  line("");
  line("Connected:  " + TimeText(connected_));
  line("Reported:   " + TimeText(reportTime));
  line("");
  line("Radio");
  std::string port = "COM " + std::to_string(identity_.portNo);
  if (!identity_.device.empty()) port += " (" + Printable(identity_.device, 70) + ")";
  line("  Port:      " + port);
  line("  Model:     " + Printable(identity_.modelName, 8));
  line("  Sub name:  " + Printable(identity_.subName, 8));
  line(std::string("  Market:    ") + (identity_.japan ? "Japan" : "other than Japan"));
  line("");

  line("Parameters: value at Connect, value now (* marks a change)");
  for (const auto& p : clsIndEep_RigR4T::ParameterMap()) {
    const auto a = static_cast<size_t>(p.adr);
    const uint8_t b = a < before_.size() ? before_[a] : 0;
    const uint8_t n = a < now_.size() ? now_[a] : 0;
    const std::string now = "    " + std::to_string(clsIndEep_RigR4T::ParaValue(p, n));
    line(std::string(b != n ? "* " : "  ") + clsIndEep_RigR4T::ParaLine(p, b) + "  " + now.substr(now.size() - 4));
  }
  const int changed = ChangedParameters();
  line(std::to_string(changed) + (changed == 1 ? " parameter" : " parameters") + " of " +
       std::to_string(clsIndEep_RigR4T::ParameterMap().size()) + " changed.");
  line("");

  line("Procedures and link errors");
  for (const std::string& l : LogLines()) line(l);
  line("");

  for (size_t run = 0; run < alignments_.size(); ++run) {
    line(AlignmentHeading(run));
    for (const std::string& l : AlignmentLines(run)) line(l);
    line("");
  }

  line("BPF sweeps: SD level at each value, rows led by the value of their first reading");
  for (const std::string& l : SweepLines(sweeps_)) line(l);
  line("");

  line("Monitor readings");
  if (monitors_.empty()) line("  none");
  for (const std::string& m : monitors_) line("  " + Printable(m, kColumns - 2));
  return r;
}

}  // namespace pw
