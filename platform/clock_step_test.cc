// Step detection: what counts as a step of the host's real-time clock, and its size.
#include "platform/clock_step.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/param_names.h"

namespace platform {
namespace {

constexpr MicroTime kSecond = kMicrosPerSecond;
constexpr MicroTime kBoot = 5'000 * kSecond;             // monotonic time at the first sample
constexpr MicroTime kEpoch = 1'773'600'000LL * kSecond;  // real time at the first sample

struct Sample {
  MicroTime after;       // monotonic time since the previous sample
  MicroTime real_moved;  // how far the real-time clock moved meanwhile
  std::optional<int64_t> step_seconds;
};

struct Case {
  const char* name;
  std::vector<Sample> samples;  // after a first sample at (kBoot, kEpoch)
};

// clang-format off
const Case kCases[] = {
    {"both clocks run together", {{kSecond, kSecond, {}}, {20'000, 20'000, {}}}},
    {"an hour forward", {{kSecond, kSecond + 3600 * kSecond, 3600}, {kSecond, kSecond, {}}}},
    {"a day back", {{20'000, 20'000 - 86400 * kSecond, -86400}, {kSecond, kSecond, {}}}},
    {"seconds forward and back", {{kSecond, 11 * kSecond, 10}, {kSecond, -4 * kSecond, -5}}},
    {"just under the threshold", {{kSecond, kSecond + 1'999'000, {}}, {kSecond, 1'000, {}}}},
    {"just over it", {{kSecond, kSecond + 2'002'000, 2}, {kSecond, -1'002'000, -2}}},
    {"rounded to whole seconds", {{kSecond, kSecond + 3'600'400'000, 3600},
                                  {kSecond, kSecond - 2'600'000, -3}}},
    // A monotonic clock that stood still (the host asleep) while the real-time clock went on.
    {"a suspended host", {{0, 600 * kSecond, 600}}},
    // The kernel's slewing over a long gap (a `sys` command for two hours) is no step.
    {"slewing over a long gap", {{7200 * kSecond, 7200 * kSecond + 3 * kSecond, {}}}},
    {"a step after a long gap", {{7200 * kSecond, 7200 * kSecond + 60 * kSecond, 60}}},
};
// clang-format on

class ClockStepTest : public testing::TestWithParam<Case> {};

TEST_P(ClockStepTest, StepsAreTheJumpsOfRealTimeOverMonotonicTime) {
  ClockStepDetector detector;
  EXPECT_EQ(detector.sample(kBoot, kEpoch), std::nullopt);  // the first sample is no step
  MicroTime monotonic = kBoot, real = kEpoch;
  for (size_t i = 0; i < GetParam().samples.size(); ++i) {
    const Sample& s = GetParam().samples[i];
    monotonic += s.after;
    real += s.real_moved;
    const std::optional<ClockStep> step = detector.sample(monotonic, real);
    ASSERT_EQ(step.has_value(), s.step_seconds.has_value()) << "sample " << i;
    if (!step) continue;
    EXPECT_EQ(step->seconds, *s.step_seconds) << "sample " << i;
    EXPECT_EQ(step->size, s.real_moved - s.after) << "sample " << i;
    EXPECT_EQ(step->at, real) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockStepTest, testing::ValuesIn(kCases),
                         qx_test::CaseNamedBy<&Case::name>());

}  // namespace
}  // namespace platform
