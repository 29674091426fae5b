// Values a key should never hold (not a number, infinite, an RT key without
// a span): the conversions to integers are total, a keying pass over such a
// record stays defined, and a record read from outside is refused.
#include "keyer/KeyCoef.h"
#include "keyer/KeyMath.h"
#include "keyer/KeyPass.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellKey.h"

#include "GreenKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

fixcoef greenKey(int32_t flag)
{
    return greenKeyRecord(flag);
}

std::vector<pixeli> keyed(fixcoef record)
{
    const int width = 8;
    const int height = 4;
    std::vector<pixeli> fg;
    for (int i = 0; i < width * height; ++i)
        fg.push_back(i % 2 ? pixeli { 10000, 50000, 10000, 0 } : pixeli { uint16_t(i * 2000), 30000, 20000, 0 });
    std::vector<pixeli> out(fg.size(), pixeli { 1, 2, 3, 4 });
    keycoef_begin(&record);
    doKeyProc(fg.data(), out.data(), nullptr, nullptr, width, height, &record, nullptr);
    keycoef_finish(&record);
    return out;
}

} // namespace

TEST(KeyBadValues, ConversionsAreTotal)
{
    EXPECT_EQ(trunc64(kNaN), 0);
    EXPECT_EQ(trunc64(kInf), int64_t(9.0e18));
    EXPECT_EQ(trunc64(-kInf), -int64_t(9.0e18));
    EXPECT_EQ(trunc64(-2.75f), -2);
    EXPECT_EQ(clamp16(kNaN), 0);
    EXPECT_EQ(clamp16(double(kNaN)), 0);
    EXPECT_EQ(clamp16(-1.0f), 0);
    EXPECT_EQ(clamp16(70000.0f), 65535);
    EXPECT_EQ(clamp16(1234.9f), 1234);
    EXPECT_EQ(clampChannel(kNaN), 0.0f);
    EXPECT_EQ(clampChannel(kInf), 65535.0f);
    float fixed = 7;
    ShellKeyBase::float_to_fix(fixed, kNaN, true);
    EXPECT_EQ(fixed, 0.0f);
    ShellKeyBase::float_to_fix(fixed, -kInf, true);
    EXPECT_EQ(fixed, -268435456.0f);
    ShellKeyBase::float_to_fix(fixed, 0.5f, true);
    EXPECT_EQ(fixed, 32768.0f);
}

// An RT key without a span (what an old stored key with the RT flag becomes)
// and keys holding NaN key every pass without an undefined conversion (the
// sanitizer stops the test on one).
TEST(KeyBadValues, KeyingPassesOverBadRecordsStayDefined)
{
    const std::vector<std::function<void(fixcoef&)>> spoil = {
        [](fixcoef& r) { r.rt_base = r.rt_key = r.rt_col = 0; },
        [](fixcoef& r) { r.rt_key = kNaN; },
        [](fixcoef& r) { r.center_g = kNaN; },
        [](fixcoef& r) { r.l_mid[3] = kNaN; },
        [](fixcoef& r) { r.rtplus_shape[2].key = kNaN; },
    };
    for (int32_t flag : { int32_t(kKeyFlagRT), int32_t(kKeyFlagRT | kKeyFlagRTPlus), int32_t(0), int32_t(kKeyFlagFloat) }) {
        for (std::size_t i = 0; i < spoil.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "flag " << flag << ", case " << i);
            fixcoef record = greenKey(flag);
            spoil[i](record);
            const std::vector<pixeli> out = keyed(record);
            ASSERT_EQ(out.size(), 32u);
        }
    }
}

TEST(KeyBadValues, OnlyUsableRecordsPass)
{
    const fixcoef good = greenKey(kKeyFlagRT);
    EXPECT_TRUE(keycoef_usable(&good));
    const fixcoef plain = greenKey(0);
    EXPECT_TRUE(keycoef_usable(&plain));

    struct Case {
        const char* what;
        int32_t flag;
        std::function<void(fixcoef&)> spoil;
        bool usable;
    };
    const Case cases[] = {
        { "NaN backing", 0, [](fixcoef& r) { r.center_b = kNaN; }, false },
        { "infinite radius", 0, [](fixcoef& r) { r.l_out[65] = kInf; }, false },
        { "NaN correction", 0, [](fixcoef& r) { r.blugambg = kNaN; }, false },
        { "NaN grain tolerance", 0, [](fixcoef& r) { r.grain_tolerance = kNaN; }, false },
        { "NaN RT+ shape", kKeyFlagRT | kKeyFlagRTPlus, [](fixcoef& r) { r.rtplus_shape[6].col = -kInf; }, false },
        { "RT without a span", kKeyFlagRT, [](fixcoef& r) { r.rt_base = r.rt_key = r.rt_col = 0; }, false },
        { "RT without a colour span", kKeyFlagRT, [](fixcoef& r) { r.rt_col = r.rt_base; }, false },
        { "no span without RT", 0, [](fixcoef& r) { r.rt_base = r.rt_key = r.rt_col = 0; }, true },
        // What a pass computes for itself is not looked at.
        { "stale planes", 0, [](fixcoef& r) { r.pl_mid[4].n = kNaN; r.a_in[0] = kInf; r.tol16 = kNaN; }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixcoef record = greenKey(c.flag);
        c.spoil(record);
        EXPECT_EQ(keycoef_usable(&record), c.usable);
    }
    EXPECT_FALSE(keycoef_usable(nullptr));
}
