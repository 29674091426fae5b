/*
 * Checks how clicks on sampled colours and direct shell edits change the shell keyer's radii, both
 * for the keyer with one base, key and col radius and for the one with seven entries of them. The
 * tests build a record centred on a chosen backing colour, set its radii by hand, run an edit with
 * samples at a known distance from the backing, and compare the radii that come back in the
 * record. Samples are placed so that a radius should move to, or stay clear of, a number known in
 * advance. The last test drives the seven-value hexagon field directly, without a keyer or record.
 */
#include "keyer/Hexagon.h"
#include "keyer/KeyCoef.h"
#include "keyer/ShellKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Green is the high channel and red and blue are equal, so a move along (1, -2, 1) changes
// saturation without favouring red or blue.
const pixeli kGreen { 10000, 50000, 10000, 0 };

// Gives a record with its defaults filled in and its centre on the backing. The centre is written
// after initialize_data so that the chosen backing is what remains. Radii that a test depends on
// are set by the test itself.
fixcoef recordOn(pixeli backing)
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    record.center_r = backing.r;
    record.center_g = backing.g;
    record.center_b = backing.b;
    return record;
}

// A colour at `distance` (0..1 of full scale) from the green backing,
// straight away from its hue (toward magenta).
pixeli awayFromGreen(double distance)
{
    // The direction (1, -2, 1) has length sqrt(6), so dividing by it makes the colour distance
    // exactly the requested share of 65535. For 0.2 the step is about 5351, giving roughly (15351,
    // 39298, 15351). Green falls by two steps and reaches 0 near a distance of 0.93, so arguments
    // must stay below that; the largest used here is 0.9.
    const double step = distance * 65535.0 / std::sqrt(6.0);
    // The casts drop the fraction of a channel, an error of up to 1/65535 of full scale each,
    // which is why measured radii are compared with a tolerance of 1e-4.
    return pixeli { uint16_t(kGreen.r + step), uint16_t(kGreen.g - 2 * step), uint16_t(kGreen.b + step), 0 };
}

// The sample at 0.2 lies inside both key (0.3) and col (0.5), so both come down to 0.2, while base
// at 0.05 is already below it and must stay.
TEST(ShellKeyRTEdits, CleanForegroundLowersColAndKey)
{
    ShellKeyRT key;
    fixcoef record = recordOn(kGreen);
    key.translate(&record);
    record.rt_base = 0.05f;
    record.rt_key = 0.3f;
    record.rt_col = 0.5f;
    const pixeli sample = awayFromGreen(0.2);
    EXPECT_EQ(key.cleanFGColor(&sample, 1, &record), 1);
    EXPECT_NEAR(record.rt_col, 0.2f, 1e-4);
    // Exact equality is intended: the two radii must end on the same value, not merely on two
    // close ones.
    EXPECT_EQ(record.rt_key, record.rt_col);
    EXPECT_FLOAT_EQ(record.rt_base, 0.05f);
}

// A jut pushes a radius out to the farthest sample and a dent pulls it in to the nearest, and a
// radius already past that sample stays put.
TEST(ShellKeyRTEdits, MeasuredEditsMoveOneRadiusOneWay)
{
    struct Case {
        const char* name;
        void (ShellKeyRT::*edit)(const pixeli*, int, fixcoef*);
        float base, key, col; // after the edit, from (0.1, 0.3, 0.5) with samples at 0.2 and 0.4
    };
    // With samples at 0.2 and 0.4, jut base goes from 0.1 to 0.4 even though that passes key at
    // 0.3, so these edits do not restore the order. Jut col stays at 0.5, already beyond 0.4, and
    // dent base stays at 0.1, already under 0.2. Dent col is the row where two radii move: col
    // drops to 0.2 and takes key down with it.
    const Case cases[] = {
        { "jut base", &ShellKeyRT::csm_jut_base, 0.4f, 0.3f, 0.5f },
        { "jut key", &ShellKeyRT::csm_jut_in_out, 0.1f, 0.4f, 0.5f },
        { "jut col", &ShellKeyRT::csm_jut_out, 0.1f, 0.3f, 0.5f },
        { "dent base", &ShellKeyRT::csm_dent_base, 0.1f, 0.3f, 0.5f },
        { "dent key", &ShellKeyRT::csm_dent_key, 0.1f, 0.2f, 0.5f },
        { "dent col", &ShellKeyRT::csm_dent_col, 0.1f, 0.2f, 0.2f },
    };
    const pixeli samples[2] = { awayFromGreen(0.2), awayFromGreen(0.4) };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh keyer and record for each case keep one edit's result from feeding the next. No
        // translate call comes first, so the edit has to find the backing through the record it is
        // given.
        ShellKeyRT key;
        fixcoef record = recordOn(kGreen);
        record.rt_base = 0.1f;
        record.rt_key = 0.3f;
        record.rt_col = 0.5f;
        (key.*c.edit)(samples, 2, &record);
        EXPECT_NEAR(record.rt_base, c.base, 1e-4);
        EXPECT_NEAR(record.rt_key, c.key, 1e-4);
        EXPECT_NEAR(record.rt_col, c.col, 1e-4);
    }

    // Clean background only widens the base radius.
    ShellKeyRT key;
    fixcoef record = recordOn(kGreen);
    record.rt_base = 0.3f;
    record.rt_key = 0.4f;
    record.rt_col = 0.5f;
    // At 0.1 the sample is already inside the base radius of 0.3, so the call still reports 1 but
    // leaves base alone.
    const pixeli inside = awayFromGreen(0.1);
    EXPECT_EQ(key.cleanBGColor(&inside, 1, &record), 1);
    EXPECT_FLOAT_EQ(record.rt_base, 0.3f);
}

// A click adds a fixed 0.06 to col: 0.56 after the first, 0.98 after the eighth, and the ninth
// would give 1.04 and is held at 1. The sample's own distance of 0.9 is no limit, since col has
// passed it by the eighth click.
TEST(ShellKeyRTEdits, SpillSpongeStopsAtOne)
{
    ShellKeyRT key;
    fixcoef record = recordOn(kGreen);
    record.rt_base = 0.05f;
    record.rt_key = 0.3f;
    record.rt_col = 0.5f;
    const pixeli sample = awayFromGreen(0.9);
    std::vector<float> cols;
    for (int click = 0; click < 10; ++click) {
        EXPECT_EQ(key.spillSponge(&sample, 1, &record), 1);
        cols.push_back(record.rt_col);
    }
    EXPECT_NEAR(cols[0], 0.56f, 1e-6);
    EXPECT_NEAR(cols[7], 0.98f, 1e-5);
    // Compared exactly, because the limit must give 1 itself and a further click must not move it.
    EXPECT_EQ(cols[8], 1.0f);
    EXPECT_EQ(cols[9], 1.0f);
}

// One click moves one radius by 0.04, whatever the sample's distance. Plus shrinks the radius and
// minus grows it.
TEST(ShellKeyRTEdits, PlusAndMinusClicks)
{
    struct Case {
        const char* name;
        int (ShellKeyBase::*click)(const pixeli*, int, fixcoef*);
        float base, key, col; // from (0.1, 0.3, 0.5)
    };
    const Case cases[] = {
        { "detail plus", &ShellKeyBase::detailPlus, 0.06f, 0.3f, 0.5f },
        { "detail minus", &ShellKeyBase::detailMinus, 0.14f, 0.3f, 0.5f },
        { "matte plus", &ShellKeyBase::mattePlus, 0.1f, 0.26f, 0.5f },
        { "matte minus", &ShellKeyBase::matteMinus, 0.1f, 0.34f, 0.5f },
        { "spill plus", &ShellKeyBase::spillPlus, 0.1f, 0.3f, 0.46f },
        { "spill minus", &ShellKeyBase::spillMinus, 0.1f, 0.3f, 0.54f },
    };
    const pixeli sample = awayFromGreen(0.3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellKeyRT key;
        fixcoef record = recordOn(kGreen);
        record.rt_base = 0.1f;
        record.rt_key = 0.3f;
        record.rt_col = 0.5f;
        const fixcoef before = record;
        // A sample count of 0 must be refused with -1, and the byte comparison that follows shows
        // that no field of the record was touched.
        EXPECT_EQ((key.*c.click)(&sample, 0, &record), -1);
        EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);
        EXPECT_EQ((key.*c.click)(&sample, 1, &record), 1);
        EXPECT_FLOAT_EQ(record.rt_base, c.base);
        EXPECT_FLOAT_EQ(record.rt_key, c.key);
        EXPECT_FLOAT_EQ(record.rt_col, c.col);
    }

    // Detail plus never goes below 0; matte plus below the base is raised
    // back to it, and col follows key up.
    ShellKeyRT key;
    fixcoef record = recordOn(kGreen);
    // Taking 0.04 from a base of 0.02 would give -0.02, so the result is held at 0.
    record.rt_base = 0.02f;
    record.rt_key = 0.02f;
    record.rt_col = 0.02f;
    key.detailPlus(&sample, 1, &record);
    EXPECT_EQ(record.rt_base, 0.0f);
    record.rt_base = 0.1f;
    // Matte plus would bring key to 0.08, under the base of 0.1, so key ends at 0.1. Col still
    // holds 0.02 from the setup above and has to rise to 0.1 as well.
    record.rt_key = 0.12f;
    key.mattePlus(&sample, 1, &record);
    EXPECT_FLOAT_EQ(record.rt_key, 0.1f);
    EXPECT_FLOAT_EQ(record.rt_col, 0.1f);
}

// Both keyers are driven through the base class, but their radii live in different parts of the
// record, so the check at the end depends on which keyer ran.
TEST(ShellKeyEdits, SelectBackgroundResetsTheRadii)
{
    const pixeli sample { 12000, 48000, 9000, 0 };
    ShellKeyRT rt;
    ShellKeyRTPlus rtPlus;
    ShellKeyBase* keys[] = { &rt, &rtPlus };
    for (ShellKeyBase* key : keys) {
        // The record starts on blue with a base of 0.3, so that neither the new centre nor the
        // reset base of 0.05 could be there before the click.
        fixcoef record = recordOn(pixeli { 0, 0, 65535, 0 });
        record.rt_base = 0.3f;
        for (rtplus_entry& e : record.rtplus_shape)
            e.base = 0.3f;
        EXPECT_EQ(key->selectBGColor(&sample, 0, &record), -1);
        EXPECT_EQ(key->selectBGColor(&sample, 1, &record), 1);
        EXPECT_EQ(record.center_r, 12000.0f);
        EXPECT_EQ(record.center_g, 48000.0f);
        EXPECT_EQ(record.center_b, 9000.0f);
        if (key == &rt) {
            EXPECT_FLOAT_EQ(record.rt_base, 0.05f);
        } else {
            for (const rtplus_entry& e : record.rtplus_shape)
                EXPECT_FLOAT_EQ(e.base, 0.05f);
        }
    }
}

TEST(ShellKeyRTPlusEdits, ContributionWeightsFromTheSamplesMean)
{
    ShellKeyRTPlus key;
    fixcoef record = recordOn(kGreen);
    // get_contribute takes no record, so the keyer must be given this one beforehand.
    key.translate(&record);

    // Within 0.2 of the backing colour in brightness and side: the centre alone.
    const pixeli near[2] = { { 14000, 54000, 14000, 0 }, { 16000, 56000, 16000, 0 } };
    key.get_contribute(near, 2);
    EXPECT_EQ(key.contribution(0), 1.0f);
    for (int k = 1; k < 7; ++k)
        EXPECT_EQ(key.contribution(k), 0.0f) << k;

    // Far away: a little of the centre and two neighbouring corners.
    const pixeli far { 40000, 65535, 10000, 0 };
    key.get_contribute(&far, 1);
    EXPECT_FLOAT_EQ(key.contribution(0), 0.3f);
    std::vector<int> corners;
    for (int k = 1; k < 7; ++k) {
        if (key.contribution(k) == 1.0f)
            corners.push_back(k);
        else
            EXPECT_EQ(key.contribution(k), 0.0f) << k;
    }
    ASSERT_EQ(corners.size(), 2u);
    // Corners 1 to 6 form a ring, so 6 and 1 are neighbours too and that pair needs its own test.
    EXPECT_TRUE(corners[1] - corners[0] == 1 || (corners[0] == 1 && corners[1] == 6));

    // A click near the backing moves only the centre entry.
    fixcoef before = record;
    EXPECT_EQ(key.matteMinus(near, 2, &record), 1);
    EXPECT_FLOAT_EQ(record.rtplus_shape[0].key, before.rtplus_shape[0].key + 0.04f);
    for (int k = 1; k < 7; ++k)
        EXPECT_EQ(record.rtplus_shape[k].key, before.rtplus_shape[k].key) << k;
}

// Every shell edit of the hexagon keyer writes all seven edited values back,
// limited to 0..1, also where no sample moved them.
TEST(ShellKeyRTPlusEdits, ShellEditsWriteAllSevenValuesLimited)
{
    using Edit = void (ShellKeyRTPlus::*)(const pixeli*, int, fixcoef*);
    struct Case {
        const char* name;
        Edit edit;
        float rtplus_entry::*value;
    };
    const Case cases[] = {
        { "jut base", &ShellKeyRTPlus::csm_jut_base, &rtplus_entry::base },
        { "jut key", &ShellKeyRTPlus::csm_jut_in_out, &rtplus_entry::key },
        { "jut col", &ShellKeyRTPlus::csm_jut_out, &rtplus_entry::col },
        { "spill sponge", &ShellKeyRTPlus::csm_ljut_out, &rtplus_entry::col },
        { "dent base", &ShellKeyRTPlus::csm_dent_base, &rtplus_entry::base },
        { "dent key", &ShellKeyRTPlus::csm_dent_key, &rtplus_entry::key },
        { "dent col", &ShellKeyRTPlus::csm_dent_col, &rtplus_entry::col },
    };
    // The values lie below, inside and above the range: -0.5 and -1 must come back as 0, 1.5 and 2
    // as 1, and 0.25, 0.75 and 0.5 unchanged. With no samples passed, any change comes from the
    // limiting alone.
    const float start[7] = { -0.5f, 0.25f, 1.5f, 0.75f, 2.0f, 0.5f, -1.0f };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellKeyRTPlus key;
        fixcoef record = recordOn(kGreen);
        for (int k = 0; k < 7; ++k) {
            // The other two values stay out of the way of the restorer.
            record.rtplus_shape[k] = rtplus_entry { -5.0f, 0.0f, 5.0f };
            // A key edit is bracketed by base -5 and col 5. For a base edit key goes up to 5,
            // above the largest start value of 2, and for a col edit down to -5, below the
            // smallest of -1, so keeping the order never alters the value under test.
            if (c.value != &rtplus_entry::key)
                record.rtplus_shape[k].key = c.value == &rtplus_entry::base ? 5.0f : -5.0f;
            record.rtplus_shape[k].*c.value = start[k];
        }
        (key.*c.edit)(nullptr, 0, &record);
        for (int k = 0; k < 7; ++k)
            EXPECT_FLOAT_EQ(record.rtplus_shape[k].*c.value, std::clamp(start[k], 0.0f, 1.0f)) << k;
    }
}

TEST(ShellKeyRTPlusEdits, JutRaisesAndDentLowersTheFieldAtTheSample)
{
    ShellKeyRTPlus key;
    fixcoef record = recordOn(kGreen);
    key.set_center_backing(kGreen.r, kGreen.g, kGreen.b, &record);
    for (rtplus_entry& e : record.rtplus_shape)
        e = rtplus_entry { 0.05f, 0.3f, 0.6f };
    // With key at 0.3 in all seven entries, a sample at 0.45 lies outside the key shell and one at
    // 0.15 inside it, so the first can only call for a raise and the second for a lowering.
    const pixeli beyond = awayFromGreen(0.45);
    const pixeli within = awayFromGreen(0.15);

    fixcoef raised = record;
    key.csm_jut_in_out(&beyond, 1, &raised);
    fixcoef lowered = record;
    key.csm_dent_key(&within, 1, &lowered);
    // Neither moves a field that already lies on the wanted side.
    fixcoef unmoved = record;
    key.csm_jut_in_out(&within, 1, &unmoved);
    key.csm_dent_key(&beyond, 1, &unmoved);
    EXPECT_EQ(std::memcmp(&unmoved, &record, sizeof record), 0);
    // Which entries move depends on the sample's direction, so the test asks that none goes the
    // wrong way and that at least one moves.
    int up = 0, down = 0;
    for (int k = 0; k < 7; ++k) {
        EXPECT_GE(raised.rtplus_shape[k].key, 0.3f) << k;
        EXPECT_LE(lowered.rtplus_shape[k].key, 0.3f) << k;
        up += raised.rtplus_shape[k].key > 0.3f;
        down += lowered.rtplus_shape[k].key < 0.3f;
        // The restorers keep base <= key <= col.
        EXPECT_LE(raised.rtplus_shape[k].base, raised.rtplus_shape[k].key);
        EXPECT_LE(raised.rtplus_shape[k].key, raised.rtplus_shape[k].col);
        EXPECT_LE(lowered.rtplus_shape[k].base, lowered.rtplus_shape[k].key);
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
}

TEST(Hexagon, ConvergenceMovesTheWedgeTowardThePoint)
{
    const double flat[7] = { 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 };
    struct Case {
        const char* name;
        double point[3];
        Hexagon::HexDir direction;
        bool changes;
    };
    // The third coordinate is the wanted height, compared with a flat field at 0.5. A point at
    // 0.5005 counts as already reached, so a gap of 0.0005 must cause no movement.
    const Case cases[] = {
        { "raise to a point above", { 0.4, 0.2, 0.8 }, Hexagon::Raise, true },
        { "lower to a point below", { -0.4, -0.5, 0.2 }, Hexagon::Lower, true },
        { "raise to a point below", { 0.4, 0.2, 0.2 }, Hexagon::Raise, false },
        { "lower to a point above", { 0.4, 0.2, 0.8 }, Hexagon::Lower, false },
        { "a point on the field", { 0.4, 0.2, 0.5005 }, Hexagon::Raise, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hexagon field(flat);
        field.convergence(c.point, c.direction);
        int moved = 0;
        for (int k = 0; k < 7; ++k) {
            EXPECT_GE(field.height(k), 0.0);
            EXPECT_LE(field.height(k), 1.0);
            // Exact comparison works because untouched heights keep the 0.5 they were built with.
            if (field.height(k) != 0.5) {
                ++moved;
                EXPECT_EQ(field.height(k) > 0.5, c.direction == Hexagon::Raise) << k;
            }
        }
        EXPECT_EQ(moved > 0, c.changes);
        // A wedge is the centre and two neighbouring corners, so one point may move at most three
        // of the seven heights.
        EXPECT_LE(moved, 3);
    }
}

} // namespace
