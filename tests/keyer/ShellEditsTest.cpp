/*
 * Tests the shell geometry and the edits built on it. A key holds a backing colour and three
 * shells around it, inner, middle and outer, each stored as 66 radii along the directions in
 * axtable; surax names the three directions that span each face. The tests build a fixcoef, run an
 * engine call on it, then compare its radii with hand-worked values or with geometry recomputed
 * here in double precision. The direction table has to exist before any face is looked up, and the
 * failing allocator must be installed only after the key is built.
 */
#include "keyer/KeyCoef.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellEdits.h"
#include "keyer/ShellKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Builds a key whose three shells are spheres, so a test can tell from a single number per shell
// which radii an edit has moved. The radii lose any fraction in the conversion to int.
fixcoef keyOn(pixeli backing, float inner, float middle, float outer, int32_t flag = 0)
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    setcentercolor(&backing, &record);
    makesphereshape(int(inner), 0, &record);
    makesphereshape(int(middle), 1, &record);
    makesphereshape(int(outer), 2, &record);
    // Set last, so the record carries exactly the caller's bits, whatever the earlier calls left
    // in the field.
    record.flag = flag;
    return record;
}

// Where the face through `radii` crosses the ray from the backing colour
// through `colour`, in units of the colour's distance (1: on the face).
double faceRatio(const float radii[3], const int vertices[3], pixeli colour, const fixcoef& record)
{
    // The face's plane is n . (X - K) = toFace, and the ray is K + t c, which gives t = toFace /
    // (n . c). A face at twice the colour's distance gives 2, one at half of it 0.5. The winding
    // of the vertices does not matter, since n stands in both numerator and denominator. The
    // colour must differ from the backing, or the division is by zero.
    const double K[3] = { record.center_r, record.center_g, record.center_b };
    double P[3][3];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            P[k][c] = K[c] + double(radii[k]) * axtable[vertices[k]][c];
    const double e1[3] = { P[2][0] - P[0][0], P[2][1] - P[0][1], P[2][2] - P[0][2] };
    const double e2[3] = { P[1][0] - P[0][0], P[1][1] - P[0][1], P[1][2] - P[0][2] };
    const double n[3] = { e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0] };
    const double c[3] = { colour.r - K[0], colour.g - K[1], colour.b - K[2] };
    const double toFace = n[0] * (P[0][0] - K[0]) + n[1] * (P[0][1] - K[1]) + n[2] * (P[0][2] - K[2]);
    return toFace / (n[0] * c[0] + n[1] * c[1] + n[2] * c[2]);
}

// Compares every byte, the centre colour and the flag included, so two records can match only if
// they were built with the same flag bits.
bool sameRecord(const fixcoef& a, const fixcoef& b) { return std::memcmp(&a, &b, sizeof(fixcoef)) == 0; }

// While alive, every allocation of the engine's allocator pair fails.
class FailingAllocations {
public:
    FailingAllocations()
    {
        // Done before the swap, so the direction table is built while the normal callbacks are
        // still installed.
        gen_axtable();
        gKeyCB = &m_failing;
    }
    // Puts back the default callbacks, not those found at construction, so objects of this class
    // must not be nested. It also keeps gKeyCB from pointing at m_failing once the object is gone.
    ~FailingAllocations() { gKeyCB = &key_def_cb; }

private:
    static void* fail(size_t) { return nullptr; }
    key_callbacks m_failing { fail, std::free };
};

TEST(ShellGeometry, FaceOfAColourAndItsVertices)
{
    fixcoef record = keyOn(pixeli { 0, 0, 0, 0 }, 1000, 2000, 3000);
    const pixeli red { 1000, 0, 0, 0 };
    // From a black backing this colour lies straight along direction 0, which is the second corner
    // of face 81. Later tests rely on that corner taking the whole weight.
    EXPECT_EQ(getsegment(&red, &record), 81);
    EXPECT_EQ(surax[81][0], 26);
    EXPECT_EQ(surax[81][1], 0);
    EXPECT_EQ(surax[81][2], 34);

    // The alternative lookup has no tables: the bit changes nothing and stays.
    record.flag = kKeyFlagAltLookup;
    EXPECT_EQ(getsegment(&red, &record), 81);
    jut_in(const_cast<pixeli*>(&red), 1, 1, &record);
    EXPECT_EQ(record.flag, kKeyFlagAltLookup);
}

// The coefficients (a, b, c) of u = a A0 + b A1 + c A2 for a face's three
// axis directions: all >= 0 when u lies in the face's cone.
std::array<double, 3> coneCoefficients(const int32_t face[3], const double u[3])
{
    // Solves the 3 x 3 system by Cramer's rule, with the face's directions as the columns of M.
    // For u equal to A0, replacing column 0 gives M again and a coefficient of 1, while replacing
    // column 1 or 2 leaves two equal columns and gives 0, so the result is (1, 0, 0).
    double M[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            M[row][col] = axtable[face[col]][row];
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double whole = det(M);
    std::array<double, 3> out {};
    for (int col = 0; col < 3; ++col) {
        double N[3][3];
        // Copied afresh for each coefficient, because only one column at a time may hold u.
        std::memcpy(N, M, sizeof N);
        for (int row = 0; row < 3; ++row)
            N[row][col] = u[row];
        out[size_t(col)] = det(N) / whole;
    }
    return out;
}

// For any colour, the face found holds the colour's direction from the
// backing colour, and the face weights put the face's vertex directions
// together into that direction. A direction on a face's edge may fall just
// outside it in single precision (-3).
TEST(ShellGeometry, WeightsReproduceTheDirectionInsideItsFace)
{
    gen_axtable();
    // A fixed seed makes a failing trial number reproducible from run to run with the same
    // standard library.
    std::mt19937 random(16);
    std::uniform_int_distribution<int> channel(0, 65535);
    int reproduced = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const pixeli backing { uint16_t(channel(random)), uint16_t(channel(random)), uint16_t(channel(random)), 0 };
        fixcoef record = keyOn(backing, 1000, 2000, 3000);
        const pixeli colour { uint16_t(channel(random)), uint16_t(channel(random)), uint16_t(channel(random)), 0 };
        const double d[3] = { double(colour.r) - backing.r, double(colour.g) - backing.g, double(colour.b) - backing.b };
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Channels are whole numbers, so two different colours are at least 1 apart. This skips
        // just the colour equal to the backing, which has no direction and would divide by zero
        // below.
        if (len < 1)
            continue;
        const double u[3] = { d[0] / len, d[1] / len, d[2] / len };
        const int face = getsegment(&colour, &record);
        // Worked out apart from getcontrib, so the face lookup is checked even in trials where no
        // weights come back. The small negative limit allows for directions that lie on an edge
        // shared by two faces.
        const auto cone = coneCoefficients(surax[face], u);
        for (double c : cone)
            EXPECT_GE(c, -1e-5) << trial;

        int vertices[3];
        float weights[3];
        const int result = getcontrib(&colour, vertices, weights, &record);
        if (result == -3) {
            // A refusal is accepted only at an edge: the smallest coefficient has to be
            // practically zero. A -3 for a direction well inside its face fails here.
            EXPECT_LT(std::min({ cone[0], cone[1], cone[2] }), 1e-5) << trial;
            continue;
        }
        ASSERT_EQ(result, 1) << trial;
        ++reproduced;
        double sum = 0;
        double mixed[3] = { 0, 0, 0 };
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(vertices[k], surax[face][k]);
            EXPECT_GE(weights[k], 0.0f);
            EXPECT_LE(weights[k], 1.0f);
            sum += weights[k];
            for (int c = 0; c < 3; ++c)
                mixed[c] += weights[k] * axtable[vertices[k]][c];
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        // Weights that sum to 1 put the mix on the flat triangle between the three directions, so
        // its length is not that of u. Only the direction is compared, after dividing by this
        // length.
        const double mixedLen = std::sqrt(mixed[0] * mixed[0] + mixed[1] * mixed[1] + mixed[2] * mixed[2]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mixed[c] / mixedLen, u[c], 2e-4) << trial << " channel " << c;
    }
    // Guards against a test that passes by skipping: of 4000 trials, at most 99 may end early
    // through an equal colour or a -3.
    EXPECT_GT(reproduced, 3900);
}

TEST(ShellGeometry, InsideTestAgainstOneFace)
{
    fixcoef record = keyOn(pixeli { 0, 0, 0, 0 }, 1000, 2000, 3000);
    const int vertices[3] = { surax[81][0], surax[81][1], surax[81][2] };
    // The colours tested lie along direction 0, a corner of this face, so the face is met at
    // exactly 5000: 4000 is within it and 6000 beyond it.
    const float radii[3] = { 5000, 5000, 5000 };
    const pixeli inside { 4000, 0, 0, 0 };
    const pixeli outside { 6000, 0, 0, 0 };
    const pixeli backing { 0, 0, 0, 0 };
    EXPECT_EQ(iocondition(radii, vertices, &inside, &record), -1);
    EXPECT_EQ(iocondition(radii, vertices, &outside, &record), 1);
    // The backing colour sits at distance 0 yet gives 1, the same as a colour beyond the face.
    // Code that reads 1 as "outside" has to handle this colour separately.
    EXPECT_EQ(iocondition(radii, vertices, &backing, &record), 1);
}

TEST(ShellGeometry, PlaneMovesPassThroughTheColour)
{
    fixcoef record = keyOn(pixeli { 0, 0, 0, 0 }, 1000, 2000, 3000);
    const pixeli colour { 20000, 9000, 3000, 0 };
    int vertices[3];
    float weights[3];
    ASSERT_EQ(getcontrib(&colour, vertices, weights, &record), 1);
    // Keeps the colour off the corners, so the calls below move a whole face and do not take the
    // single-radius path tested at the end.
    ASSERT_LT(std::max({ weights[0], weights[1], weights[2] }), 0.999f);

    // Pushing from outside the colour, or swelling from inside it, brings the
    // face onto the colour: pushed radii only shrink, swelled ones only grow.
    float pushed[3] = { 40000, 40000, 40000 };
    // The colour is about 22136 from black, so a face at 40000 starts well beyond it and one at
    // 100 well within it. Push and swell thus approach the same colour from opposite sides.
    ASSERT_EQ(iocondition(pushed, vertices, &colour, &record), -1);
    EXPECT_EQ(push_plane(&colour, vertices, weights, pushed, &record), 1);
    EXPECT_NEAR(faceRatio(pushed, vertices, colour, record), 1.0, 1e-2);
    for (float r : pushed)
        EXPECT_LE(r, 40000.0f);

    float swelled[3] = { 100, 100, 100 };
    EXPECT_EQ(swell_plane(&colour, vertices, weights, swelled, &record), 1);
    // The tolerance here is a hundred times tighter than for the push, which lands on the colour
    // less exactly.
    EXPECT_NEAR(faceRatio(swelled, vertices, colour, record), 1.0, 1e-4);
    for (float r : swelled)
        EXPECT_GE(r, 100.0f);

    // Too far to swell a face around: the white corner seen from black.
    const pixeli white { 65535, 65535, 65535, 0 };
    ASSERT_EQ(getcontrib(&white, vertices, weights, &record), 1);
    float small[3] = { 100, 100, 100 };
    // White is about 113510 from black. The refused call returns -1 and must leave the radius as
    // it was.
    EXPECT_EQ(swell_plane(&white, vertices, weights, small, &record), -1);
    EXPECT_EQ(small[0], 100.0f);

    // On a vertex the radius is set from the colour's distance.
    const pixeli onAxis { 1000, 0, 0, 0 };
    ASSERT_EQ(getcontrib(&onAxis, vertices, weights, &record), 1);
    ASSERT_EQ(weights[1], 1.0f);
    float radii[3] = { 5000, 5000, 5000 };
    EXPECT_EQ(push_plane(&onAxis, vertices, weights, radii, &record), 1);
    // The push sets 0.99 of the distance 1000, just short of the colour, and the swell 1.01 of it,
    // just past. The swell starts from the 990 left by the push, but its result comes from the
    // distance: 990 x 1.01 would be only 999.9.
    EXPECT_FLOAT_EQ(radii[1], 990.0f);
    EXPECT_EQ(swell_plane(&onAxis, vertices, weights, radii, &record), 1);
    EXPECT_FLOAT_EQ(radii[1], 1010.0f);
}

using SampleEdit = void (*)(pixeli*, int, int, fixcoef*);
using StepEdit = int (*)(pixeli, fixcoef*);

TEST(ShellEdits, TheBackingColourItselfChangesNothing)
{
    // A colour equal to the backing has no direction and so no face to move. Each edit gets its
    // own copy of the key, so that a change made by one cannot hide or cause a failure in the
    // next.
    const pixeli backing { 10000, 50000, 10000, 0 };
    const fixcoef key = keyOn(backing, 5000, 15000, 30000);
    const SampleEdit sampleEdits[] = { jut_in, jut_out, dnt_mid, dnt_out };
    for (SampleEdit edit : sampleEdits) {
        fixcoef record = key;
        pixeli sample = backing;
        edit(&sample, 1, 1, &record);
        EXPECT_TRUE(sameRecord(record, key));
    }
    const StepEdit stepEdits[] = { ldnt_out, ldnt_mid, ldnt_in, ljut_in, ljut_mid, ljut_out };
    for (StepEdit edit : stepEdits) {
        fixcoef record = key;
        // The step edits report this case with -1; where they do find a face, the tests below
        // expect 0 or more.
        EXPECT_EQ(edit(backing, &record), -1);
        EXPECT_TRUE(sameRecord(record, key));
    }
}

// Each sample edit moves only its own shell, in its own direction, and leaves
// the sample on the wanted side of that shell.
TEST(ShellEdits, SampleEditsMoveTheirShellPastTheSample)
{
    // The sample is about 21909 from the backing. Shells to be grown start at 2000 to 4000, well
    // within that distance, and shells to be shrunk at 60000 to 62000, well beyond it, so each
    // edit has to move its shell.
    const pixeli backing { 10000, 50000, 10000, 0 };
    const pixeli sample { 30000, 42000, 14000, 0 };
    struct Case {
        const char* name;
        SampleEdit edit;
        int shell; // 0 inner, 1 middle, 2 outer
        bool grow;
    };
    const Case cases[] = {
        { "clean background", jut_in, 0, true },
        { "spill sponge", jut_out, 2, true },
        { "matte sponge", dnt_mid, 1, false },
        { "clean foreground", dnt_out, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixcoef record = c.grow ? keyOn(backing, 2000, 3000, 4000) : keyOn(backing, 60000, 61000, 62000);
        const fixcoef before = record;
        // The edit may rewrite its sample, so it works on a copy. Spill sponge pushes it outward,
        // here to (32000, 41200, 14400), and the face is then measured against this pushed colour;
        // against the first one the ratio would be about 1.1.
        pixeli list = sample;
        c.edit(&list, 1, 1, &record);
        const float* shells[3] = { record.l_in, record.l_mid, record.l_out };
        const float* old[3] = { before.l_in, before.l_mid, before.l_out };
        int changed = 0;
        for (int s = 0; s < 3; ++s) {
            for (int k = 0; k < 66; ++k) {
                if (s != c.shell) {
                    EXPECT_EQ(shells[s][k], old[s][k]);
                } else if (shells[s][k] != old[s][k]) {
                    ++changed;
                    EXPECT_EQ(shells[s][k] > old[s][k], c.grow) << k;
                }
            }
        }
        EXPECT_GE(changed, 1);
        // One sample lies in one face, so no more than that face's three corner radii may move.
        EXPECT_LE(changed, 3);
        // The sample now lies on the moved face (to the search's resolution).
        const int face = getsegment(&list, &record);
        const int vertices[3] = { surax[face][0], surax[face][1], surax[face][2] };
        const float radii[3] = { shells[c.shell][vertices[0]], shells[c.shell][vertices[1]],
            shells[c.shell][vertices[2]] };
        EXPECT_NEAR(faceRatio(radii, vertices, list, record), 1.0, 1e-2);
    }
}

TEST(ShellEdits, SpillMinusThenPlusAtFullWeight)
{
    fixcoef record = keyOn(pixeli { 0, 0, 0, 0 }, 5000, 15000, 30000);
    const pixeli red { 1000, 0, 0, 0 };
    // Red lies on direction 0, so the whole step goes to radius 0 and the other corners of the
    // face get none. The step up multiplies by 1.07 and the step down by 0.9346, which leaves
    // 1.000022: the two steps nearly cancel but do not restore the radius exactly.
    EXPECT_GE(ljut_out(red, &record), 0);
    EXPECT_FLOAT_EQ(record.l_out[0], 30000.0f * 1.07f);
    EXPECT_GE(ldnt_out(red, &record), 0);
    EXPECT_NEAR(record.l_out[0] / 30000.0, 1.000022, 1e-6);
    for (int k = 1; k < 66; ++k)
        EXPECT_EQ(record.l_out[k], 30000.0f) << k;
    for (int k = 0; k < 66; ++k) {
        EXPECT_EQ(record.l_in[k], 5000.0f);
        EXPECT_EQ(record.l_mid[k], 15000.0f);
    }
}

TEST(ShellEdits, StepEditsScaleTheirShellAtTheColoursFace)
{
    struct Case {
        const char* name;
        StepEdit edit;
        int shell;
        double factor;
    };
    // The factors are fixed and do not depend on how far away the colour is: at distance 1000 it
    // lies within all three shells and serves only to pick a direction. "Plus" takes the outer
    // radius from 30000 to 28038, "minus" takes it to 32100.
    const Case cases[] = {
        { "spill plus", ldnt_out, 2, 1 - 0.0654 },
        { "matte plus", ldnt_mid, 1, 1 - 0.0654 },
        { "detail plus", ldnt_in, 0, 1 - 0.0654 },
        { "detail minus", ljut_in, 0, 1.07 },
        { "matte minus", ljut_mid, 1, 1.07 },
        { "spill minus", ljut_out, 2, 1.07 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixcoef record = keyOn(pixeli { 0, 0, 0, 0 }, 5000, 15000, 30000);
        // Pure green from black lies on direction 1, so radius 1 of the edited shell takes the
        // full factor and can be checked alone.
        EXPECT_GE(c.edit(pixeli { 0, 1000, 0, 0 }, &record), 0);
        const float* shells[3] = { record.l_in, record.l_mid, record.l_out };
        const float start[3] = { 5000, 15000, 30000 };
        for (int s = 0; s < 3; ++s)
            EXPECT_FLOAT_EQ(shells[s][1], s == c.shell ? float(start[s] * c.factor) : start[s]);
    }
}

TEST(ShellEdits, SpillSpongePushesTheListedColoursOut)
{
    const pixeli backing { 10000, 50000, 10000, 0 };
    fixcoef record = keyOn(backing, 2000, 3000, 4000);
    std::vector<pixeli> list = { { 20000, 45000, 12000, 7 }, { 65000, 30000, 0, 7 }, { 0, 65535, 30000, 7 },
        { 10000, 50000, 10000, 7 }, { 40000, 10000, 60000, 7 } };
    const std::vector<pixeli> before = list;
    jut_out(list.data(), int(list.size()), 1, &record);
    // Each channel moves to 1.1 times its difference from the backing, is cut to a whole number
    // and then limited. For the second colour, red goes 10000 + 60500 = 70500 and stops at 65535,
    // green goes to 28000, and blue reaches -1000 and stops at 0. The backing colour itself stays
    // put, and alpha is not touched.
    auto pushed = [](int v, int k) { return std::clamp(int(k + (v - k) * 1.1), 0, 65535); };
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].r, pushed(before[i].r, backing.r));
        EXPECT_EQ(list[i].g, pushed(before[i].g, backing.g));
        EXPECT_EQ(list[i].b, pushed(before[i].b, backing.b));
        EXPECT_EQ(list[i].a, 7);
    }
}

// With the median bit, a 3 x 3 rectangle reaches the edit as its one median
// colour.
TEST(ShellEdits, MedianOfASampleRectangle)
{
    const pixeli backing { 10000, 50000, 10000, 0 };
    std::vector<pixeli> rect = { { 30000, 42000, 14000, 0 }, { 40000, 30000, 20000, 0 }, { 20000, 45000, 12000, 0 },
        { 60000, 20000, 5000, 0 }, { 25000, 44000, 13000, 0 }, { 50000, 50000, 50000, 0 },
        { 35000, 40000, 16000, 0 }, { 12000, 49000, 11000, 0 }, { 65000, 65000, 0, 0 } };
    std::vector<pixeli> nine = rect;
    const pixeli median = eval_median_pixel(nine.data());

    fixcoef filtered = keyOn(backing, 2000, 3000, 4000, kKeyFlagMedianSamples);
    std::vector<pixeli> samples = rect;
    jut_in(samples.data(), 3, 3, &filtered);

    // Carries the median bit too, because the comparison covers the flag. The bit has no effect on
    // a 1 x 1 sample.
    fixcoef single = keyOn(backing, 2000, 3000, 4000, kKeyFlagMedianSamples);
    pixeli one = median;
    jut_in(&one, 1, 1, &single);
    EXPECT_TRUE(sameRecord(filtered, single));

    fixcoef unfiltered = keyOn(backing, 2000, 3000, 4000);
    samples = rect;
    jut_in(samples.data(), 3, 3, &unfiltered);
    EXPECT_FALSE(sameRecord(unfiltered, single));

    // Without the bit, or with a side of 2 or less, the samples pass as they are.
    int count = 9;
    // The first call lacks the bit and the second has it but is only 1 high, so each shows one of
    // the two conditions by itself.
    EXPECT_EQ(medianFilter(samples.data(), 3, 3, &unfiltered, &count), samples.data());
    EXPECT_EQ(medianFilter(samples.data(), 9, 1, &filtered, &count), samples.data());
    EXPECT_EQ(count, 9);
}

TEST(ShellEdits, MedianFilterWithoutMemoryPassesTheSamples)
{
    const pixeli backing { 10000, 50000, 10000, 0 };
    fixcoef record = keyOn(backing, 2000, 3000, 4000, kKeyFlagMedianSamples);
    std::vector<pixeli> samples(16, pixeli { 30000, 42000, 14000, 0 });
    // Declared after the key, so only the filter meets the failing allocator. The vector is not
    // affected, as it uses the standard allocator.
    FailingAllocations failing;
    int count = 16;
    // A 4 x 4 rectangle with the bit set would be filtered. Getting the caller's own pointer back
    // with the count still 16 shows that the edit can go on with the unfiltered samples.
    EXPECT_EQ(medianFilter(samples.data(), 4, 4, &record, &count), samples.data());
    EXPECT_EQ(count, 16);
}

TEST(SelectBacking, GreyDarkOrLightBackingsGetPlainShells)
{
    const pixeli backings[] = {
        { 30000, 30000, 30000, 0 }, // grey
        { 30000, 32000, 31000, 0 }, // saturation below 0.1
        { 3000, 1500, 1500, 0 },    // dark, saturation below 0.6
        { 63000, 62000, 40000, 0 }, // light, saturation below 0.6
        { 0, 0, 0, 0 },
    };
    for (const pixeli& backing : backings) {
        SCOPED_TRACE(testing::Message() << backing.r << "," << backing.g << "," << backing.b);
        // Starts from another centre and other radii, so values left over from the old key cannot
        // satisfy the checks below.
        fixcoef record = keyOn(pixeli { 1, 2, 3, 0 }, 100, 200, 300);
        shellkey_select_bg(&backing, &record);
        EXPECT_EQ(record.center_r, float(backing.r));
        EXPECT_EQ(record.center_g, float(backing.g));
        EXPECT_EQ(record.center_b, float(backing.b));
        for (int k = 0; k < 66; ++k) {
            EXPECT_EQ(record.l_in[k], 1.0f);
            EXPECT_EQ(record.l_mid[k], 32640.0f);
            EXPECT_EQ(record.l_out[k], 32640.0f);
        }
    }
}

TEST(SelectBacking, SyntheticForegroundDentsTheOuterShell)
{
    const pixeli backing { 0, 50000, 0, 0 };
    fixcoef record = keyOn(pixeli { 1, 2, 3, 0 }, 100, 200, 300);
    shellkey_select_bg(&backing, &record);
    int dented = 0;
    for (int k = 0; k < 66; ++k) {
        // The shells must stay nested in every direction. An outer radius that was not dented
        // keeps 130560, which is more than the greatest distance between two 16-bit colours, about
        // 113510.
        EXPECT_LE(record.l_in[k], record.l_mid[k]) << k;
        EXPECT_LE(record.l_mid[k], record.l_out[k]) << k;
        EXPECT_LE(record.l_out[k], 130560.0f) << k;
        dented += record.l_out[k] < 130560.0f;
    }
    EXPECT_GT(dented, 0);
    // Some directions must remain undented, or the synthetic colours would have pulled in the
    // whole shell.
    EXPECT_LT(dented, 66);

    // The synthetic colours lie at hues on either side of the backing's, none
    // of them green.
    pixeli* list = nullptr;
    // An assertion that stops the test, because the loop reads all 10000 entries through the
    // returned pointer.
    ASSERT_EQ(generate_fakefg(&list, &record), 10000);
    int whites = 0;
    for (int i = 0; i < 10000; ++i) {
        const pixeli& p = list[i];
        if (p.r == 65535 && p.g == 65535 && p.b == 65535) {
            ++whites;
            continue;
        }
        EXPECT_FALSE(p.g > p.r && p.g > p.b) << i;
    }
    EXPECT_GT(whites, 0);
    EXPECT_LT(whites, 10000);
    // The list belongs to the caller and goes back through the engine's own release function.
    key_release(list);
}

TEST(SelectBacking, WithoutMemoryFallsBackToPlainShells)
{
    const pixeli backing { 0, 50000, 0, 0 };
    fixcoef record = keyOn(pixeli { 1, 2, 3, 0 }, 100, 200, 300);
    FailingAllocations failing;
    // Starts as a non-null address that is never read through, so the null check below proves that
    // the failing call itself cleared the pointer.
    pixeli* list = reinterpret_cast<pixeli*>(&record);
    EXPECT_EQ(generate_fakefg(&list, &record), 0);
    EXPECT_EQ(list, nullptr);
    // The same backing as in the dent test, so the lack of memory alone accounts for the plain
    // radii. They equal those given to a grey backing.
    shellkey_select_bg(&backing, &record);
    for (int k = 0; k < 66; ++k) {
        EXPECT_EQ(record.l_in[k], 1.0f);
        EXPECT_EQ(record.l_mid[k], 32640.0f);
        EXPECT_EQ(record.l_out[k], 32640.0f);
    }
}

// With a keyer class selected, the engine's edits run the class's own edit.
TEST(ShellEdits, KeyerClassEditsFollowTheFlag)
{
    const pixeli backing { 10000, 50000, 10000, 0 };
    fixcoef record = keyOn(backing, 2000, 3000, 4000, kKeyFlagRT);
    shellkey_select_bg(&backing, &record);
    EXPECT_FLOAT_EQ(record.rt_base, 0.05f);
    // Set after the selection, which writes the class's starting radii, so the expected 0.56
    // follows from this 0.5.
    record.rt_col = 0.5f;
    pixeli sample { 30000, 42000, 14000, 0 };
    jut_out(&sample, 1, 1, &record);
    EXPECT_FLOAT_EQ(record.rt_col, 0.56f);
    record.rt_key = 0.3f;
    EXPECT_GE(ldnt_mid(sample, &record), 0);
    EXPECT_FLOAT_EQ(record.rt_key, 0.26f);

    // With the class bit cleared, the same call must leave the class's radius alone, though the
    // record still holds the radii set up for it.
    record.flag = 0;
    record.rt_col = 0.5f;
    jut_out(&sample, 1, 1, &record);
    EXPECT_FLOAT_EQ(record.rt_col, 0.5f);
}

} // namespace
