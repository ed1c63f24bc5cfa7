#include "align/AlignReport.h"

namespace pw {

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
  return "";
}

}  // namespace pw
