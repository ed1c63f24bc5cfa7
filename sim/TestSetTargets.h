// The [TARGETS] a bench file needs to align the simulated radio with the
// simulated test set: figures the simulated transmitter can reach whatever
// its seed (its rated power, modulator and tone gains vary by a fifth), with
// tolerances no tighter than one count of each item moves the reading. A
// real workshop takes its figures from the radio's service data instead.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sim {

inline std::vector<std::pair<std::string, std::string>> TestSetTargets() {
  return {
      {"BpfLevelDbm", "-80"},          {"SqlFirstDbm", "-120"},          {"SqlSecondDbm", "-110"},
      {"TxfToleranceHz", "150"},       {"PowerHiW", "5"},                {"PowerLoW", "1"},
      {"PowerElW", "0.5"},             {"PowerTolerancePct", "5"},       {"ModDeviationHz", "3000"},
      {"ModToleranceHz", "100"},       {"AudioHz", "1000"},              {"AudioLevelMv", "50"},
      {"Atis1300DeviationHz", "2500"}, {"Atis2100DeviationHz", "2500"},  {"AtisJapanDeviationHz", "2500"},
      {"AtisToleranceHz", "100"},
  };
}

}  // namespace sim
