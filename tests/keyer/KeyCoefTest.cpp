/*
 * Checks the tables that describe a key's shell, and the defaults and byte layout of the
 * coefficient record. gen_axtable fills two shared globals, axtable with 66 directions and surax
 * with 128 triangles of indices into it, and the first test holds them against a fixed face table
 * and against geometric rules. The default test runs gen_axtable before initialize_data and starts
 * from a patterned buffer, so that untouched fields can be told from written ones. The layout test
 * needs no tables: it sets a few fields and reads them back as raw bytes.
 */
#include "keyer/KeyCoef.h"
#include "keyer/ShellKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The face table as the subdivision must produce it, faces in code order.
const int32_t kFaces[128][3] = {
    { 39, 37, 4 }, { 37, 35, 4 }, { 1, 20, 22 }, { 1, 18, 20 }, { 41, 39, 4 }, { 35, 41, 4 }, { 1, 22, 24 }, { 1, 24, 18 },
    { 38, 59, 16 }, { 36, 56, 15 }, { 7, 21, 47 }, { 6, 19, 44 }, { 40, 62, 17 }, { 34, 65, 14 }, { 8, 23, 50 }, { 9, 25, 53 },
    { 57, 36, 15 }, { 54, 34, 14 }, { 8, 45, 23 }, { 7, 42, 21 }, { 60, 38, 16 }, { 63, 40, 17 }, { 9, 48, 25 }, { 6, 51, 19 },
    { 11, 57, 59 }, { 10, 54, 56 }, { 45, 47, 11 }, { 42, 44, 10 }, { 12, 60, 62 }, { 13, 63, 65 }, { 48, 50, 12 }, { 51, 53, 13 },
    { 16, 58, 39 }, { 15, 55, 37 }, { 20, 7, 46 }, { 18, 6, 43 }, { 17, 61, 41 }, { 14, 64, 35 }, { 22, 8, 49 }, { 24, 9, 52 },
    { 3, 29, 38 }, { 5, 27, 36 }, { 21, 5, 28 }, { 19, 0, 26 }, { 2, 31, 40 }, { 0, 33, 34 }, { 23, 3, 30 }, { 25, 2, 32 },
    { 11, 28, 57 }, { 10, 26, 54 }, { 45, 11, 29 }, { 42, 10, 27 }, { 12, 30, 60 }, { 13, 32, 63 }, { 48, 12, 31 }, { 51, 13, 33 },
    { 57, 15, 58 }, { 54, 14, 55 }, { 8, 46, 45 }, { 7, 43, 42 }, { 60, 16, 61 }, { 63, 17, 64 }, { 9, 49, 48 }, { 6, 52, 51 },
    { 58, 15, 37 }, { 55, 14, 35 }, { 22, 46, 8 }, { 20, 43, 7 }, { 61, 16, 39 }, { 64, 17, 41 }, { 24, 49, 9 }, { 18, 52, 6 },
    { 29, 11, 59 }, { 27, 10, 56 }, { 47, 28, 11 }, { 44, 26, 10 }, { 31, 12, 62 }, { 33, 13, 65 }, { 50, 30, 12 }, { 53, 32, 13 },
    { 28, 5, 36 }, { 26, 0, 34 }, { 23, 29, 3 }, { 21, 27, 5 }, { 30, 3, 38 }, { 32, 2, 40 }, { 25, 31, 2 }, { 19, 33, 0 },
    { 59, 58, 16 }, { 56, 55, 15 }, { 46, 7, 47 }, { 43, 6, 44 }, { 62, 61, 17 }, { 65, 64, 14 }, { 49, 8, 50 }, { 52, 9, 53 },
    { 58, 37, 39 }, { 55, 35, 37 }, { 22, 20, 46 }, { 20, 18, 43 }, { 61, 39, 41 }, { 64, 41, 35 }, { 24, 22, 49 }, { 18, 24, 52 },
    { 29, 59, 38 }, { 27, 56, 36 }, { 47, 21, 28 }, { 44, 19, 26 }, { 31, 62, 40 }, { 33, 65, 34 }, { 50, 23, 30 }, { 53, 25, 32 },
    { 28, 36, 57 }, { 26, 34, 54 }, { 23, 45, 29 }, { 21, 42, 27 }, { 30, 38, 60 }, { 32, 40, 63 }, { 25, 48, 31 }, { 19, 51, 33 },
    { 59, 57, 58 }, { 56, 54, 55 }, { 46, 47, 45 }, { 43, 44, 42 }, { 62, 60, 61 }, { 65, 63, 64 }, { 49, 50, 48 }, { 52, 53, 51 },
};

// The counts follow from splitting an octahedron's 8 faces into four, twice: 8, 32, then 128
// faces, and 6 corners plus 12 and 48 edge midpoints make 66 vertices.
TEST(ShellGeometry, AxisDirectionsAndFacesMatchTheSubdivision)
{
    gen_axtable();
    ASSERT_NE(key_def_cb.allocate, nullptr);
    EXPECT_EQ(gKeyCB, &key_def_cb);

    struct Vertex {
        int index;
        float x, y, z;
    };
    // Midpoints are taken on the flat faces and scaled to length 1 only at the end. Vertex 18 lies
    // between (0, 1, 0) and (0.5, 0.5, 0), which gives (0.25, 0.75, 0) and, once scaled,
    // (0.316228, 0.948683, 0). Scaling after each split would give about (0.383, 0.924, 0)
    // instead.
    const Vertex checks[] = {
        { 0, 1, 0, 0 },
        { 5, 0, 0, -1 },
        { 6, 0.707107f, 0.707107f, 0 },
        { 18, 0.316228f, 0.948683f, 0 },
        { 42, 0.408248f, 0.408248f, -0.816497f },
    };
    for (const Vertex& v : checks) {
        SCOPED_TRACE(v.index);
        EXPECT_NEAR(axtable[v.index][0], v.x, 1e-6);
        EXPECT_NEAR(axtable[v.index][1], v.y, 1e-6);
        EXPECT_NEAR(axtable[v.index][2], v.z, 1e-6);
    }
    for (int i = 0; i < 66; ++i) {
        // Unit length is what makes a shell radius times a direction a true distance from the
        // backing colour.
        const float* a = axtable[i];
        EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 1.0, 1e-6) << i;
    }

    for (int f = 0; f < 128; ++f) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(surax[f][k], kFaces[f][k]) << "face " << f << " vertex " << k;
            // Every vertex lies in (or on the border of) the face's octant.
            const float* a = axtable[surax[f][k]];
            // The low three bits of the face number give the signs of x, y and z. Face 5, binary
            // 101, wants x and z not negative and y not positive. A zero component passes both
            // comparisons, so border vertices may belong to faces on either side.
            for (int c = 0; c < 3; ++c) {
                if (f & (1 << c))
                    EXPECT_GE(a[c], 0.0f) << f;
                else
                    EXPECT_LE(a[c], 0.0f) << f;
            }
        }
    }

    // A second call must reproduce both tables bit for bit, since callers run gen_axtable again
    // whenever they set up a record.
    float axFirst[66][3];
    int32_t faceFirst[128][3];
    std::memcpy(axFirst, axtable, sizeof axFirst);
    std::memcpy(faceFirst, surax, sizeof faceFirst);
    gen_axtable();
    EXPECT_EQ(std::memcmp(axFirst, axtable, sizeof axFirst), 0);
    EXPECT_EQ(std::memcmp(faceFirst, surax, sizeof faceFirst), 0);
}

TEST(CoefficientRecord, InitializeDataSetsTheEngineDefaults)
{
    gen_axtable();
    // The fill pattern marks each byte that initialize_data leaves alone. The record is a view
    // into this vector and lives only as long as it does.
    std::vector<unsigned char> bytes(sizeof(fixcoef), 0xA5);
    auto* record = reinterpret_cast<fixcoef*>(bytes.data());
    initialize_data(record);

    EXPECT_EQ(record->center_r, 0.0f);
    EXPECT_EQ(record->center_g, 0.0f);
    EXPECT_EQ(record->center_b, 0.0f);
    EXPECT_EQ(record->flag, 0);
    EXPECT_EQ(record->FGdefocuslevel, 0);
    EXPECT_EQ(record->BGdefocuslevel, 5);
    for (int i = 0; i < 66; ++i) {
        EXPECT_EQ(record->l_in[i], 0.0f);
        EXPECT_EQ(record->l_mid[i], 0.0f);
        EXPECT_EQ(record->l_out[i], 0.0f);
    }
    EXPECT_FLOAT_EQ(record->rt_base, 0.05f);
    EXPECT_FLOAT_EQ(record->rt_key, 1.732f);
    EXPECT_FLOAT_EQ(record->rt_col, 1.732f);
    EXPECT_FLOAT_EQ(record->rtplus_shape[0].base, 0.05f);
    EXPECT_FLOAT_EQ(record->rtplus_shape[0].key, 1.732f);
    EXPECT_FLOAT_EQ(record->rtplus_shape[0].col, 1.732f);
    // Shape 0 starts with the same span as the plain RT key; the six others get half its key and
    // col values, 0.866 against 1.732.
    for (int e = 1; e < 7; ++e) {
        EXPECT_FLOAT_EQ(record->rtplus_shape[e].base, 0.05f) << e;
        EXPECT_FLOAT_EQ(record->rtplus_shape[e].key, 0.866f) << e;
        EXPECT_FLOAT_EQ(record->rtplus_shape[e].col, 0.866f) << e;
    }
    EXPECT_EQ(record->mask_shapes, 0);
    EXPECT_EQ(record->mask_shapes2, 0);
    EXPECT_EQ(record->pass_keyer, 0);
    EXPECT_EQ(record->grain_level, 0);
    EXPECT_EQ(record->grain_tolerance, 0.0f);
    EXPECT_EQ(record->simrender_a, 12);
    EXPECT_EQ(record->simrender_b, 2550);
    EXPECT_EQ(record->g1xs, -1);
    EXPECT_EQ(record->g1ye, -1);
    EXPECT_EQ(record->g2xs, -1);
    EXPECT_EQ(record->g2ys, -1);
    EXPECT_EQ(record->g2xe, 999999);
    EXPECT_EQ(record->g2ye, 999999);
    EXPECT_EQ(record->f1xe, -1);
    EXPECT_EQ(record->lumfg, 1.0f);
    EXPECT_EQ(record->redgambg, 1.0f);
    EXPECT_EQ(record->redpedbg, 0.0f);

    // Fields outside the defaults keep what the record held.
    EXPECT_EQ(static_cast<unsigned char>(record->maskfilename[0]), 0xA5);
    // Only the colour of trans is reset. Its 16-bit alpha still holds two pattern bytes, so a
    // caller that needs a given alpha has to set it.
    EXPECT_EQ(record->trans.a, 0xA5A5);
    EXPECT_EQ(record->trans.r, 0);

    // Both keyer singletons exist after the first initialisation.
    EXPECT_NE(g_keyRt, nullptr);
    EXPECT_NE(g_keyRtPlus, nullptr);
}

// Offsets are written as plain numbers, so inserting, resizing or reordering a field ahead of them
// fails here rather than when a stored record is read.
TEST(CoefficientRecord, RecordBytesAtTheirStoredOffsets)
{
    fixcoef record {};
    record.center_g = 65535.0f;
    record.flag = 0x10010;
    record.trans = pixeli { 1, 2, 3, 4 };
    record.simrender_b = 2550;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    const unsigned char green[4] = { 0x00, 0xFF, 0x7F, 0x47 }; // 65535.0f, little-endian
    EXPECT_EQ(std::memcmp(bytes + 4, green, 4), 0);
    // The flag 0x10010 is stored low byte first as 10 00 01 00, which puts 0x10 at offset 12 and
    // 0x01 at offset 14.
    EXPECT_EQ(bytes[12], 0x10);
    EXPECT_EQ(bytes[14], 0x01);
    // trans holds four 16-bit channels from offset 536, so its alpha starts six bytes later, at
    // 542.
    EXPECT_EQ(bytes[536], 1);
    EXPECT_EQ(bytes[542], 4);
    // 2550 is 0x09F6, so the low byte F6 comes first.
    EXPECT_EQ(bytes[10860], 0xF6);
    EXPECT_EQ(bytes[10861], 0x09);
}

} // namespace
