// The one-button alignment against the simulated radio and test set, on
// virtual time.
#include <gtest/gtest.h>

#include "support/AlignBench.h"

namespace pw::test {
namespace {

TEST(AlignPlanTest, WholePlanPasses) {
  AlignBench a;
  ASSERT_TRUE(a.Connect());
  ASSERT_TRUE(a.Align()) << a.Describe();
  EXPECT_EQ(a.Plan().report().outcome, AlignReport::Outcome::Passed) << a.Describe();
  std::cout << a.Describe() << " total " << a.Plan().report().totalMs << " keyed " << a.Plan().report().keyedMs << " readings " << a.Plan().report().readings << "\n";
}

}  // namespace
}  // namespace pw::test
