/*
 * Builds the English instructions a guided line shows the technician. Figures are formatted
 * through AlignFixed, with GuidedText::kMinusSign for negatives, and frequencies are grouped in
 * threes.
 */
#include "align/GuidedText.h"

#include <cmath>

#include "align/AlignReport.h"

namespace pw {

namespace {

// The digits of n, padded on the left with zeros to width.
std::string Digits(long long n, std::size_t width) {
  std::string s = std::to_string(n);
  return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

std::string Fixed(double value, int decimals) { return AlignFixed(value, decimals, GuidedText::kMinusSign); }

}  // namespace

std::string GuidedText::Megahertz(int32_t hz) {
  // Rounds to whole kilohertz, with halves going up. 156050012 Hz gives 156050 kHz, shown as
  // "156.050 MHz".
  const long long khz = (static_cast<long long>(hz) + 500) / 1000;
  return Digits(khz / 1000, 3) + "." + Digits(khz % 1000, 3) + " MHz";
}

std::string GuidedText::MegahertzToHertz(int32_t hz) {
  const long long h = hz;
  // Keeps every hertz: 156050012 gives "156.050 012 MHz".
  return Digits(h / 1000000, 3) + "." + Digits(h / 1000 % 1000, 3) + " " + Digits(h % 1000, 3) + " MHz";
}

std::string GuidedText::Dbm(double dbm) { return Fixed(dbm, 1) + " dBm"; }

std::string GuidedText::Watts(double watts) { return Fixed(watts, 2) + " W"; }

// Example: 3000 Hz gives "3.00 kHz".
std::string GuidedText::Kilohertz(double hz) { return Fixed(hz / 1000, 2) + " kHz"; }

std::string GuidedText::SetGenerator(int32_t rxHz, double dbm) {
  return "Set the generator to " + Megahertz(rxHz) + ", " + Dbm(dbm) + ", output on, then press Enter";
}

std::string GuidedText::StepUntil(std::string_view meter, std::string_view item, std::string_view reading) {
  return "Key the transmitter and read the " + std::string(meter) + "; step " + std::string(item) +
         " with Left/Right until it reads " + std::string(reading) + ", then press Enter";
}

}  // namespace pw
