// A keying pass run in bands must give the bytes of the same pass run whole:
// every keyer class and every mode of the pass, the matte filter and the
// composite, with bands on threads of their own (uneven splits, more bands
// than rows) and through the worker pool.
#include "keyer/Composite.h"
#include "keyer/KeyBands.h"
#include "keyer/KeyCoef.h"
#include "keyer/KeyPass.h"
#include "keyer/MatteFilters.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellEdits.h"

#include "imaging/WorkerPool.h"

#include "support/GreenScreenFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// `gBands` bands, on threads of their own or one after the other from the
// last to the first.
std::atomic<int> gBands { 1 };
// Counts finished bands and is atomic because bands on threads raise it at the same time. The test
// below sets it to 0 before a banded pass and wants more than 0 afterwards, so a pass that quietly
// ran whole cannot count as a match.
std::atomic<int> gBandsRun { 0 };

int threadBandCount() { return gBands.load(); }

// Running the last band first exposes a band that relies on rows an earlier one has already
// written, and does so the same way on each run, which threads cannot promise.
void runBackwards(int bands, void (*work)(void*, int), void* context)
{
    for (int band = bands - 1; band >= 0; --band) {
        work(context, band);
        ++gBandsRun;
    }
}

// Each band gets a thread, even when there are more bands than processors. The joins make the call
// synchronous: no band is still writing when it returns, so the next stage can read the map.
void runOnThreads(int bands, void (*work)(void*, int), void* context)
{
    std::vector<std::thread> threads;
    for (int band = 0; band < bands; ++band)
        threads.emplace_back([=] {
            work(context, band);
            ++gBandsRun;
        });
    for (std::thread& t : threads)
        t.join();
}

// Installs a scheduler for the scope and puts back the one before.
class Scheduler {
public:
    // SetKeyBandScheduler returns the scheduler it replaces, and keeping that value lets the
    // destructor undo the change. Nested scopes therefore unwind in reverse order.
    explicit Scheduler(const KeyBandScheduler& scheduler)
        : fPrevious(SetKeyBandScheduler(scheduler))
    {
    }
    ~Scheduler() { SetKeyBandScheduler(fPrevious); }
    // The scheduler's callbacks are plain functions and carry no state, so the band count travels
    // through gBands. The latest call to threads or backwards sets it for every scheduler built
    // here.
    static KeyBandScheduler threads(int bands)
    {
        gBands = bands;
        return KeyBandScheduler { threadBandCount, runOnThreads };
    }
    static KeyBandScheduler backwards(int bands)
    {
        gBands = bands;
        return KeyBandScheduler { threadBandCount, runBackwards };
    }

private:
    KeyBandScheduler fPrevious;
};

using Map = std::vector<pixeli>;

// The keying tests' green-screen frame as a 16-bit map, and a background.
struct Frames {
    int width;
    int height;
    Map fg;
    Map bg;
    Map mask;
};

// Widens 8-bit frames to 16-bit maps. Byte 0 of each four-byte pixel is skipped and bytes 1 to 3
// become r, g and b.
Frames makeFrames(int width, int height)
{
    Frames f { width, height, {}, {}, {} };
    const greenscreen::Frame frame = greenscreen::MakeFrame(width, height);
    const std::vector<unsigned char> back = greenscreen::MakeBackground(width, height);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        const unsigned char* p = &frame.argb[4 * i];
        const unsigned char* q = &back[4 * i];
        f.fg.push_back(pixeli { uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8), 65535 });
        // The next channel's byte fills the low half, so the background uses more than multiples
        // of 256: bytes 0x12, 0x34, 0x56 give r 0x1234, g 0x3456 and b 0x5600.
        f.bg.push_back(pixeli { uint16_t(q[1] << 8 | q[2]), uint16_t(q[2] << 8 | q[3]), uint16_t(q[3] << 8), 65535 });
        // The mask value sits in g alone. It climbs by 977 a pixel and wraps at 16 bits, so pixel
        // 67 holds 65459 and pixel 68 holds 900, which puts sharp steps between neighbours.
        f.mask.push_back(pixeli { 0, uint16_t((i * 977) & 0xFFFF), 0, 0 });
    }
    return f;
}

// A record keyed on the frame's backing, its shells edited as the operator
// does (a click on the backing, a drag over a spill edge).
fixcoef studioRecord(const Frames& f, int32_t flag)
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    // Has to follow initialize_data, which sets the flag to 0.
    record.flag = flag;
    const pixeli backing { greenscreen::kBackR << 8, greenscreen::kBackG << 8, greenscreen::kBackB << 8, 0 };
    shellkey_select_bg(&backing, &record);
    // The frame's first 12 pixels in storage order, passed on as a block of 4 by 3.
    Map samples(f.fg.begin(), f.fg.begin() + std::min<size_t>(f.fg.size(), 12));
    jut_in(samples.data(), 4, 3, &record);
    remove_inconsistence(0, &record);
    // Grain and replacement colour are filled in for every record, so a mode can turn either on
    // through its flag alone.
    record.grain_level = 2;
    record.grain_tolerance = 0.02f;
    record.trans = pixeli { 1000, 2000, 3000, 0 };
    return record;
}

struct Pass {
    Map keyed;
    Map composite;
    Map matte;
};

// Runs the stages in the order they depend on each other: the matte filter changes the keyed map
// in place and the composite reads the result. The record is taken by value because keycoef_begin
// writes into it, so one const record can serve both the whole and the banded run.
Pass keyingPass(const Frames& f, fixcoef record, const keymargins* margins, bool withBackground, bool withMask,
    int defocus, int inward, float shrink)
{
    // The keyed map starts from a known pattern, so a pixel that one run writes and the other
    // skips shows up as a difference.
    Pass p { Map(f.fg.size(), pixeli { 1, 2, 3, 4 }), Map(f.fg.size()), Map(f.fg.size()) };
    keycoef_begin(&record);
    doKeyProc(f.fg.data(), p.keyed.data(), withBackground ? f.bg.data() : nullptr, withMask ? f.mask.data() : nullptr,
        f.width, f.height, &record, margins);
    doDefocusMask(p.keyed.data(), f.width, f.height, defocus, inward, shrink);
    doComposite(p.keyed.data(), f.bg.data(), p.composite.data(), p.matte.data(), f.width, f.height);
    keycoef_finish(&record);
    return p;
}

// The size test comes first, so memcmp never reads past the shorter map. The comparison covers
// alpha and allows no rounding difference.
bool sameBytes(const Map& a, const Map& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(pixeli)) == 0;
}

// The maps are checked one by one because a difference in the keyed map can carry into the
// composite and matte; the separate messages show where it began.
void expectSamePass(const Pass& whole, const Pass& banded, const std::string& what)
{
    EXPECT_TRUE(sameBytes(whole.keyed, banded.keyed)) << what << ": keyed map";
    EXPECT_TRUE(sameBytes(whole.composite, banded.composite)) << what << ": composite";
    EXPECT_TRUE(sameBytes(whole.matte, banded.matte)) << what << ": matte";
}

TEST(KeyBands, EveryKeyerClassAndModeKeysAsWhole)
{
    // Neither 2 nor 7 divides 61 rows: two bands leave 1 row over and seven leave 5, so the splits
    // are uneven.
    const Frames f = makeFrames(97, 61);
    struct Class {
        const char* name;
        int32_t flag;
    };
    // The three digits in a name stand for the float, no-replacement and external-mask flags, in
    // that order.
    const Class classes[] = {
        { "0_0_0", 0 },
        { "0_0_1", kKeyFlagExternalMask },
        { "0_1_0", kKeyFlagNoReplacement },
        { "0_1_1", kKeyFlagNoReplacement | kKeyFlagExternalMask },
        { "1_0_0", kKeyFlagFloat },
        { "1_0_1", kKeyFlagFloat | kKeyFlagExternalMask },
        { "1_1_0", kKeyFlagFloat | kKeyFlagNoReplacement },
        { "1_1_1", kKeyFlagFloat | kKeyFlagNoReplacement | kKeyFlagExternalMask },
        { "rt", kKeyFlagRT },
        { "rt_extmask", kKeyFlagRT | kKeyFlagExternalMask },
        { "rtplus", kKeyFlagRT | kKeyFlagRTPlus },
        { "rtplus_extmask", kKeyFlagRT | kKeyFlagRTPlus | kKeyFlagExternalMask },
    };
    // The order is left, right, top, bottom. On this frame columns 7 to 93 and rows 5 to 49 are
    // keyed, while the wide set asks for 120 of 97 columns and leaves none.
    const keymargins margins { 7, 3, 5, 11 };
    const keymargins wide { 60, 60, 0, 0 };
    struct Mode {
        const char* name;
        int32_t flag;
        const keymargins* margins;
        bool background;
        bool mask;
        int defocus;
        int inward;
        float shrink;
    };
    const Mode modes[] = {
        { "plain", 0, nullptr, true, true, 5, 0, 0.0f },
        { "no background, no mask", 0, nullptr, false, false, 1, 1, 0.0f },
        { "fixed replacement", kKeyFlagFixedReplacement, nullptr, true, true, 0, 0, 0.2f },
        { "grain", kKeyFlagGrain, nullptr, true, true, 3, 2, 0.1f },
        { "grain and margins", kKeyFlagGrain, &margins, true, true, 30, 1, 0.0f },
        { "margins", 0, &margins, false, true, 2, 0, 0.0f },
        { "margins leaving nothing", 0, &wide, true, false, 5, 0, 0.0f },
        { "all middle", kKeyFlagAllMiddle, nullptr, true, true, 5, 0, 0.0f },
        { "inner middle", kKeyFlagInnerMiddle, nullptr, true, true, 5, 0, 0.0f },
        { "pass-through", kKeyFlagPassThrough, nullptr, true, true, 5, 0, 0.0f },
    };
    // Every mode with the bands one after the other (any order must do),
    // two modes with the bands on threads at once.
    for (const Class& c : classes) {
        for (const Mode& m : modes) {
            const fixcoef record = studioRecord(f, c.flag | m.flag);
            Pass whole;
            {
                // An empty scheduler makes the pass run whole, which gives the reference. The
                // block ends its scope before a banded scheduler is installed.
                Scheduler single(KeyBandScheduler {});
                whole = keyingPass(f, record, m.margins, m.background, m.mask, m.defocus, m.inward, m.shrink);
            }
            // Rows are recognised by their address in the table, so m must stay a reference, and
            // reordering the modes changes which two run on threads.
            const bool onThreads = &m == &modes[0] || &m == &modes[4];
            for (int bands : { 2, 7 }) {
                Scheduler scheduler(onThreads ? Scheduler::threads(bands) : Scheduler::backwards(bands));
                gBandsRun = 0;
                const Pass banded
                    = keyingPass(f, record, m.margins, m.background, m.mask, m.defocus, m.inward, m.shrink);
                EXPECT_GT(gBandsRun.load(), 0);
                expectSamePass(whole, banded,
                    std::string(c.name) + ", " + m.name + ", " + std::to_string(bands)
                        + (onThreads ? " bands on threads" : " bands"));
            }
        }
    }
}

// Sizes where bands outnumber rows or columns, and one row or column.
TEST(KeyBands, MatteFilterOfNarrowMapsMatchesWhole)
{
    struct Size {
        int width;
        int height;
    };
    // With eight bands, four of these sizes have fewer rows than bands, and the largest radius
    // reaches beyond at least one dimension of every map.
    for (const Size s : { Size { 1, 40 }, Size { 40, 1 }, Size { 33, 2 }, Size { 31, 5 }, Size { 65, 3 } }) {
        Map map;
        for (int i = 0; i < s.width * s.height; ++i)
            map.push_back(pixeli { uint16_t(i * 31), uint16_t(i * 7), uint16_t(i), uint16_t((i * 4099) & 0xFFFF) });
        for (const int radius : { 0, 1, 5, 30 }) {
            Map whole = map;
            // Both filters work in place, so each needs its own copy of the source map.
            Map colours = map;
            {
                Scheduler single(KeyBandScheduler {});
                doDefocusMask(whole.data(), s.width, s.height, radius, 1, 0.05f);
                tryDefocus(colours.data(), s.width, s.height, radius);
            }
            Map banded = map;
            Map bandedColours = map;
            {
                Scheduler threads(Scheduler::threads(8));
                doDefocusMask(banded.data(), s.width, s.height, radius, 1, 0.05f);
                tryDefocus(bandedColours.data(), s.width, s.height, radius);
            }
            EXPECT_TRUE(sameBytes(whole, banded)) << s.width << "x" << s.height << " radius " << radius;
            EXPECT_TRUE(sameBytes(colours, bandedColours)) << s.width << "x" << s.height << " radius " << radius;
        }
    }
}

// The pool's own scheduler, as the application runs it.
TEST(KeyBands, WorkerPoolKeysAsWhole)
{
    ASSERT_EQ(MPJobs_Init(), 0);
    // Setting a scheduler is the way to read the current one: the call returns it and the next
    // line puts it back. Were run null, the test would only compare whole passes with each other.
    const KeyBandScheduler pool = SetKeyBandScheduler(KeyBandScheduler {});
    SetKeyBandScheduler(pool);
    ASSERT_NE(pool.run, nullptr);

    const Frames f = makeFrames(600, 400);
    const fixcoef record = studioRecord(f, kKeyFlagFloat | kKeyFlagNoReplacement);
    const fixcoef replacing = studioRecord(f, kKeyFlagRT | kKeyFlagRTPlus | kKeyFlagGrain);
    Pass whole, wholeReplacing;
    {
        Scheduler single(KeyBandScheduler {});
        whole = keyingPass(f, record, nullptr, true, false, 5, 0, 0.0f);
        wholeReplacing = keyingPass(f, replacing, nullptr, true, false, 5, 1, 0.1f);
    }
    // The single scheduler's scope has ended and its destructor has put the pool's scheduler back,
    // so these two passes go through the pool. Their arguments must match those of the reference
    // passes above.
    expectSamePass(whole, keyingPass(f, record, nullptr, true, false, 5, 0, 0.0f), "pool");
    expectSamePass(wholeReplacing, keyingPass(f, replacing, nullptr, true, false, 5, 1, 0.1f), "pool, replacing");
}

} // namespace
