// What an alignment run did, line by line, as the panel shows it, the
// production line reads it and the service record keeps it. Every figure is
// already text in the C locale ("5.02W", "156050012Hz", "-20,5,30,-40"): the
// plan formats once, so the three places can never disagree, and a user's
// locale never turns a decimal point into a comma in a file a script reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

enum class AlignLineState { Waiting, Running, Guided, Passed, Failed, Aborted, Skipped };

// "waiting", "running", "guided", "pass", "fail", "aborted", "skipped": the
// word the production line prints and the record keeps.
const char* AlignLineStateWord(AlignLineState state);

struct AlignLine {
  std::string name;   // txf, bpf, sql, power-hi, power-lo, power-el, mod, atis
  std::string title;  // as the console names the item: "TXF", "BPF ALL", "Power(Hi)", ...
  AlignLineState state = AlignLineState::Waiting;
  bool guided = false;    // no instrument for it: the technician does what the plan says
  std::string target;     // "156050000Hz", "5.00W", "-110.0dBm"; empty where the step has none
  std::string tolerance;  // "150Hz", "5%"; empty where the step has none
  std::string before;     // the reading, or the values, when the step began
  std::string after;      // ... and when it ended
  std::string reason;     // why it failed, was aborted or skipped; empty when it passed
  int readings = 0;       // meter readings this line took
};

struct AlignInstrument {
  std::string role;      // "Generator", "Counter", ... as the bench dialog names it
  std::string address;   // as the bench file has it
  std::string identity;  // the whole *IDN? answer; empty when it did not answer
};

struct AlignReport {
  enum class Outcome { Running, Passed, Failed, Aborted, LinkLost };

  std::vector<AlignInstrument> instruments;
  std::vector<AlignLine> lines;
  Outcome outcome = Outcome::Running;
  std::string reason;     // why the plan as a whole ended early; empty otherwise
  std::string channel;    // the channel the steps worked on, as the console shows it
  int32_t totalMs = 0;    // from Start to the end
  int32_t keyedMs = 0;    // the transmitter keyed, in all
  int readings = 0;       // meter readings, in all
};

// value with the given decimals, rounded half away from zero, in the C
// locale whatever the user's; a value that rounds to zero has no sign, a
// negative one takes `minus` ("-" for files, U+2212 for the window's texts).
std::string AlignFixed(double value, int decimals, std::string_view minus = "-");

// "a,b,c": the figures of one field (per filter, per threshold, per mode).
std::string CommaJoined(const std::vector<std::string>& parts);

// "passed", "failed", "aborted", "link lost", "running".
const char* AlignOutcomeWord(AlignReport::Outcome outcome);

}  // namespace pw
