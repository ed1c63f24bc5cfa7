/*
 * Turns the report's numbers and states into the fixed C-locale text the header describes.
 * AlignFixed builds its decimal string from a whole count of the smallest unit, CommaJoined
 * strings one field's figures together, and the two word functions map each enumerator to the word
 * that is printed and stored.
 */
#include "align/AlignReport.h"

#include <cmath>

namespace pw {

std::string AlignFixed(double value, int decimals, std::string_view minus) {
  // Worked example: AlignFixed(-3.456, 2) gives scale 100 and units -346, so the result is "-"
  // then "3", ".", "46", which is "-3.46". AlignFixed(-0.004, 2) rounds to 0 units and gets no
  // sign: "0.00".
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // From here on the work is integer arithmetic, so neither locale nor printf rounding can change
  // the text. llround rounds halves away from zero.
  const long long units = std::llround(value * static_cast<double>(scale));
  const long long magnitude = units < 0 ? -units : units;
  std::string s = units < 0 ? std::string(minus) : std::string();
  s += std::to_string(magnitude / scale);
  if (decimals > 0) {
    const std::string fraction = std::to_string(magnitude % scale);
    // The fraction is padded on the left to exactly `decimals` digits. 5 units at two decimals
    // gives "0.05", not "0.5".
    s += "." + std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return s;
}

std::string CommaJoined(const std::vector<std::string>& parts) {
  std::string text;
  // The separator goes in only once text is non-empty, so there is no leading comma. An empty
  // vector gives an empty string.
  for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
  return text;
}

const char* AlignLineStateWord(AlignLineState state) {
  switch (state) {
    case AlignLineState::Waiting:
      return "waiting";
    case AlignLineState::Running:
      return "running";
    case AlignLineState::Guided:
      return "guided";
    case AlignLineState::Passed:
      return "pass";
    case AlignLineState::Failed:
      return "fail";
    case AlignLineState::Aborted:
      return "aborted";
    case AlignLineState::Skipped:
      return "skipped";
  }
  // Reached only for a value outside the enumerators, which gets an empty word.
  return "";
}

const char* AlignOutcomeWord(AlignReport::Outcome outcome) {
  switch (outcome) {
    case AlignReport::Outcome::Running:
      return "running";
    case AlignReport::Outcome::Passed:
      return "passed";
    case AlignReport::Outcome::Failed:
      return "failed";
    case AlignReport::Outcome::Aborted:
      return "aborted";
    case AlignReport::Outcome::LinkLost:
      return "link lost";
  }
  // Reached only for a value outside the enumerators, which gets an empty word.
  return "";
}

}  // namespace pw
