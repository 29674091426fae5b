// Each test starts with empty preference registries (the test main forgets
// them before each test); the stand-ins' own state starts afresh with them.

#include "prefs_fakes.h"

#include <gtest/gtest.h>

namespace {

class ResetFakesPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { prefsfakes::ResetFakes(); }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetFakesPerTest);
    return true;
}();

} // namespace
