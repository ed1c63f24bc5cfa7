// The model tells one service log; the record and the alignment both need
// to hear it. The tee hands every event to each of its logs in order.
#pragma once

#include <vector>

#include "model/IServiceLog.h"

namespace pw {

class ServiceLogTee : public IServiceLog {
 public:
  void Add(IServiceLog& log) { logs_.push_back(&log); }

  void RadioRead() override {
    for (IServiceLog* log : logs_) log->RadioRead();
  }
  void ProcedureStarted(ServiceProcedure procedure) override {
    for (IServiceLog* log : logs_) log->ProcedureStarted(procedure);
  }
  void ProcedureWrote(int32_t eeAdr, uint8_t value) override {
    for (IServiceLog* log : logs_) log->ProcedureWrote(eeAdr, value);
  }
  void ProcedureEnded(ProcedureEnd how) override {
    for (IServiceLog* log : logs_) log->ProcedureEnded(how);
  }
  void SweepStarted(int filter, int16_t min, int16_t max) override {
    for (IServiceLog* log : logs_) log->SweepStarted(filter, min, max);
  }
  void SweepRead(int filter, int16_t value, int16_t level) override {
    for (IServiceLog* log : logs_) log->SweepRead(filter, value, level);
  }
  void SweepChosen(int filter, int16_t low, int16_t high, int16_t chosen) override {
    for (IServiceLog* log : logs_) log->SweepChosen(filter, low, high, chosen);
  }

 private:
  std::vector<IServiceLog*> logs_;
};

}  // namespace pw
