#include "shell/AlignSummary.h"

#include <algorithm>
#include <string_view>

namespace pw {

namespace {

// The window's typographic minus sign, which a script reading numbers
// would not take for one.
constexpr std::string_view kMinusSign = "\xE2\x88\x92";

// A line break or another control character (an instrument's error text
// may bring one) would split the line.
std::string OneLine(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kMinusSign.size()) == kMinusSign) {
      out += '-';
      i += kMinusSign.size() - 1;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    out += (c < 0x20 || c == 0x7F) ? '?' : text[i];
  }
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : OneLine(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The figures are plain words; one that is not is quoted like the reason.
void AddField(std::string& line, const char* key, const std::string& value) {
  if (value.empty()) return;
  const bool plain = value.find_first_of(" \"\\") == std::string::npos;
  line += std::string(" ") + key + "=" + (plain ? OneLine(value) : Quoted(value));
}

}  // namespace

std::string AlignSummaryLine(const AlignLine& line) {
  std::string out = OneLine(line.name) + " " + AlignLineStateWord(line.state);
  AddField(out, "before", line.before);
  AddField(out, "after", line.after);
  AddField(out, "target", line.target);
  AddField(out, "tolerance", line.tolerance);
  if (!line.reason.empty()) out += " reason=" + Quoted(line.reason);
  return out;
}

int AlignExitCode(const AlignReport& report) {
  if (report.outcome == AlignReport::Outcome::LinkLost) return kAlignNoRadio;
  const bool allPassed = std::all_of(report.lines.begin(), report.lines.end(),
                                     [](const AlignLine& line) { return line.state == AlignLineState::Passed; });
  return report.outcome == AlignReport::Outcome::Passed && allPassed ? kAlignPassed : kAlignFailed;
}

}  // namespace pw
