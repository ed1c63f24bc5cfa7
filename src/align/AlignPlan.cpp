#include "align/AlignPlan.h"

#include "clone/clsCmcNbx3Sequence.h"
#include "console/clsConsole.h"
#include "model/clsIndOp_RigR4T.h"

namespace pw {

AlignPlan::AlignPlan(const Links& links)
    : console_(links.console), seq_(links.seq), bench_(links.bench), clock_(links.clock) {}

bool AlignPlan::Start(const std::vector<AlignStep>& /*steps*/, std::string& why) {
  why = kNotConnected;
  return false;
}

void AlignPlan::Stop(const std::string& why) {
  if (Running()) Finish(AlignReport::Outcome::Aborted, why);
}

void AlignPlan::LinkLost() {
  if (Running()) Finish(AlignReport::Outcome::LinkLost, kLinkLost);
}

void AlignPlan::Task() {}

int AlignPlan::Progress() const { return 0; }

void AlignPlan::Enter() {}

bool AlignPlan::NeedsPathConfirmation() const { return false; }

void AlignPlan::ConfirmTransmitPath(bool /*confirmed*/) {}

bool AlignPlan::TurnsLine(int16_t /*line*/) const { return false; }

void AlignPlan::ProcedureStarted(ServiceProcedure /*procedure*/) {}

void AlignPlan::ProcedureEnded(ProcedureEnd /*how*/) {}

void AlignPlan::SweepRead(int /*filter*/, int16_t /*value*/, int16_t /*level*/) {}

void AlignPlan::Finish(AlignReport::Outcome outcome, const std::string& why) {
  bench_.MakeSafe();
  report_.outcome = outcome;
  report_.reason = why;
  phase_ = Phase::Idle;
  if (onEnded_) onEnded_(report_);
}

}  // namespace pw
