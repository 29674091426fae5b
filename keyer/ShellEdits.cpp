/*
 * Moves the inner, middle and outer shells of a keying record, each held as 66 radii along fixed
 * axes around the backing colour, so that sampled colours fall inside or outside one of them. A
 * sample is mapped to a triangular face and to weights over its three vertices and tested for its
 * side of that face; a bisection then finds radii that bring the face to the colour. Single-colour
 * steps skip the search and scale the three radii by weight. Distances are measured from the
 * record's backing colour, so that must be set first; selecting a new one resets all three shells.
 */
#include "keyer/ShellEdits.h"

#include "keyer/KeyMath.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellKey.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct Vec {
    float x, y, z;
};

Vec operator-(Vec a, Vec b) { return Vec { a.x - b.x, a.y - b.y, a.z - b.z }; }
Vec operator*(Vec a, float s) { return Vec { a.x * s, a.y * s, a.z * s }; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return Vec { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
// Lengths are taken in double.
double length(Vec a) { return std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z); }

Vec axis(int index) { return Vec { axtable[index][0], axtable[index][1], axtable[index][2] }; }
Vec backing(const fixcoef* record) { return Vec { record->center_r, record->center_g, record->center_b }; }
Vec colourOf(const pixeli* p) { return Vec { float(p->r), float(p->g), float(p->b) }; }

// A colour's integer difference to the backing colour. A stored record may
// carry a backing colour far outside 0..65535; the difference is held where
// the face lookup's sums cannot overflow (the face depends only on ratios).
int channelDiff(uint16_t value, float centre)
{
    // Held to 2^28 either way, two magnitudes added in the face lookup reach at most 2^29, which
    // fits an int.
    const int64_t d = int64_t(value) - trunc64(centre);
    return int(std::clamp<int64_t>(d, -(int64_t(1) << 28), int64_t(1) << 28));
}

// The keyer class edit of a sample or step edit, on the shared object of each
// class the record selects.
using ClassEdit = int (ShellKeyBase::*)(const pixeli*, int, fixcoef*);

// The two flags are tested independently: with both set both shared objects receive the edit, with
// neither set only the record's own radii change.
void classEdits(ClassEdit edit, const pixeli* samples, int count, fixcoef* record)
{
    if (record->flag & kKeyFlagRTPlus)
        (shared_keyRtPlus()->*edit)(samples, count, record);
    if (record->flag & kKeyFlagRT)
        (shared_keyRt()->*edit)(samples, count, record);
}

enum Shell { kInner, kMiddle, kOuter };

float* shellRadii(Shell shell, fixcoef* record)
{
    return shell == kInner ? record->l_in : (shell == kMiddle ? record->l_mid : record->l_out);
}

struct SampleEditRule {
    Shell shell;
    bool grow; // swell the face over the colour (else push it inside)
    ClassEdit classEdit;
};

// In the row keyers' terms, a colour inside the inner shell is backing, one outside the middle
// shell gets a full matte, and one outside the outer shell is kept unchanged. So background
// samples swell the inner shell over themselves, while matte and foreground samples push the
// middle or outer shell in until they lie outside it.
const SampleEditRule kCleanBackground { kInner, true, &ShellKeyBase::cleanBGColor };
const SampleEditRule kSpillSponge { kOuter, true, &ShellKeyBase::spillSponge };
const SampleEditRule kMatteSponge { kMiddle, false, &ShellKeyBase::matteSponge };
const SampleEditRule kCleanForeground { kOuter, false, &ShellKeyBase::cleanFGColor };

// The colour 10 % further from the backing colour, limited to 0..65535.
uint16_t pushedChannel(uint16_t value, float centre)
{
    // With a centre of 10000, a value of 20000 becomes 21000, and a value of 0 becomes -1000 and
    // is held at 0.
    const double v = double(centre) + double(float(value) - centre) * 1.1;
    if (v > 65535.0)
        return 65535;
    if (v < 0.0)
        return 0;
    return uint16_t(v);
}

void sampleEdit(const SampleEditRule& rule, pixeli* samples, int a, int b, fixcoef* record, bool pushOut)
{
    // The product is taken in 64 bits because two large int sizes could overflow before the limit
    // is checked.
    const int64_t cells = int64_t(a) * int64_t(b);
    if (a <= 0 || b <= 0 || cells > INT32_MAX)
        return;
    int n = int(cells);
    pixeli* list = medianFilter(samples, a, b, record, &n);
    // The keyer classes get the samples, median filtered if the flag asks for it, before any push
    // outward below changes them.
    classEdits(rule.classEdit, list, n, record);

    float* shell = shellRadii(rule.shell, record);
    for (int i = 0; i < n; ++i) {
        pixeli* colour = &list[i];
        // The push is written back into the list, so when no filtered copy was made the caller's
        // own samples are altered.
        if (pushOut) {
            colour->r = pushedChannel(colour->r, record->center_r);
            colour->g = pushedChannel(colour->g, record->center_g);
            colour->b = pushedChannel(colour->b, record->center_b);
        }
        int vertices[3];
        const int32_t* face = surax[getsegment(colour, record)];
        float T[3];
        for (int k = 0; k < 3; ++k) {
            vertices[k] = face[k];
            T[k] = shell[face[k]];
        }
        const int side = iocondition(T, vertices, colour, record);
        // A colour already on the wanted side needs no move: inside (-1) for a growing edit,
        // outside (1) for a pushing one.
        if (rule.grow ? side < 0 : side > 0)
            continue;
        float weights[3];
        if (getcontrib(colour, vertices, weights, record) < 1)
            continue;
        const int moved = rule.grow ? swell_plane(colour, vertices, weights, T, record)
                                    : push_plane(colour, vertices, weights, T, record);
        if (moved < 1)
            continue;
        for (int k = 0; k < 3; ++k) {
            float& r = shell[vertices[k]];
            // Taking the larger or smaller radius keeps the edit one-way, so a later sample on a
            // shared vertex cannot undo what an earlier one achieved.
            r = rule.grow ? std::max(r, T[k]) : std::min(r, T[k]);
        }
    }
    // The filter hands back the caller's array when it did not filter; only a buffer of its own is
    // released here.
    if (list != samples)
        key_release(list);
}

// Returns the result of getcontrib; when that is negative no radius changes, though the keyer
// classes have already had the edit.
int stepEdit(Shell which, double step, ClassEdit edit, pixeli colour, fixcoef* record)
{
    classEdits(edit, &colour, 1, record);
    int vertices[3];
    float weights[3];
    const int r = getcontrib(&colour, vertices, weights, record);
    if (r < 0)
        return r;
    float* shell = shellRadii(which, record);
    // Each vertex moves in proportion to its weight: with step -0.0654 a radius of 10000 becomes
    // 9346 at weight 1 and 9673 at weight 0.5.
    for (int k = 0; k < 3; ++k)
        shell[vertices[k]] = float(double(shell[vertices[k]]) * (1.0 + step * double(weights[k])));
    return r;
}

// Search for the scale at which the face through the three trial radii
// meets the colour.
template<typename Trial>
int searchPlane(const pixeli* colour, const int vertices[3], const float weights[3], float radii[3],
    fixcoef* record, int rounds, bool growWhenOutside, double shortcut, Trial trial)
{
    // A colour practically on one axis needs no search: that radius alone is set from the colour's
    // distance. At distance 10000 swelling gives 10100 and pushing 9900, just past the colour on
    // the wanted side.
    for (int k = 0; k < 3; ++k) {
        if (double(weights[k]) > 0.999) {
            const Vec d = colourOf(colour) - backing(record);
            radii[k] = float(shortcut * double(std::sqrt(dot(d, d))));
            return 1;
        }
    }
    // The scale starts at its maximum, 3 x 65535, and moves by a step that halves each round. If
    // the first test asks for more, the scale leaves its range and the search fails with the radii
    // untouched: even the extreme face does not reach past the colour. Later rounds stay within
    // range.
    float s = 196605.0f;
    float h = 196605.0f;
    for (int round = 0; round < rounds; ++round) {
        float T[3];
        for (int k = 0; k < 3; ++k)
            T[k] = trial(s, k);
        const int io = iocondition(T, vertices, colour, record);
        h *= 0.5f;
        s += (io == 1) == growWhenOutside ? h : -h;
        if (s > 196605.0f || s < 0.0f)
            return -1;
    }
    // The last scale is not tested again, so the face ends within the final step of the colour, on
    // either side of it.
    for (int k = 0; k < 3; ++k)
        radii[k] = trial(s, k);
    return 1;
}

// The hexcone hue in sextants, 0..6 (0 for grey and black).
float hueSextants(float r, float g, float b)
{
    // Only ratios of differences count, so the scale of the inputs does not matter. With red
    // leading and blue above green the value is negative and wraps: (1, 0, 0.5) gives -0.5, then
    // 5.5.
    const float hi = std::max({ r, g, b });
    const float lo = std::min({ r, g, b });
    if (!(hi > lo))
        return 0.0f;
    const float span = hi - lo;
    float h = 0;
    if (hi == r)
        h = (g - b) / span;
    else if (hi == g)
        h = 2.0f + (b - r) / span;
    else
        h = 4.0f + (r - g) / span;
    if (h < 0.0f)
        h += 6.0f;
    return h;
}

// The synthetic foreground before its hue shift: two blocks of 50 x 100
// colours, bluish and greenish, white where the ramps cross.
void fillFakeBlocks(pixeli* out)
{
    const float u = -(65535.0f * 0.1f);
    for (int block = 0; block < 2; ++block) {
        for (int i = 25; i <= 74; ++i) {
            for (int j = 50; j <= 149; ++j) {
                const float v = float(i < 50 ? i : 74 - i) * 1337.449f;
                const float w = float(j < 100 ? j : 149 - j) * 661.9697f;
                pixeli& p = out[block * 5000 + (i - 25) * 100 + (j - 50)];
                if (v >= w) {
                    // Red lies 6553.5 below the smaller ramp and stops at 0, so it is never the
                    // largest channel. That keeps the hues of the first block between 3 and 4
                    // sextants and of the second between 2 and 3, all around cyan at 3.
                    const float red = w + u;
                    p.r = red < 0.0f ? 0 : uint16_t(red);
                    p.g = uint16_t(block == 0 ? w : v);
                    p.b = uint16_t(block == 0 ? v : w);
                } else {
                    p.r = p.g = p.b = 65535;
                }
                p.a = 0;
            }
        }
    }
}

// Turns every colour's hue by `shift` sextants, keeping value and saturation.
void shiftHues(pixeli* out, int count, float shift)
{
    for (int i = 0; i < count; ++i) {
        pixeli& p = out[i];
        const float r = float(p.r) / 65535.0f, g = float(p.g) / 65535.0f, b = float(p.b) / 65535.0f;
        const float V = std::max({ r, g, b });
        const float lo = std::min({ r, g, b });
        const float S = V > 0.0f ? (V - lo) / V : 0.0f;
        float rgb[3] = { V, V, V };
        // Greys have no hue to turn and keep V in all three channels.
        if (!(S < 0.00001f)) {
            // Both terms lie in 0..6, so the sum may need wrapping: cyan at 3 shifted by 4 gives
            // 7, then 1, which is yellow.
            float H = shift + hueSextants(r, g, b);
            while (H >= 6.0f)
                H -= 6.0f;
            const int sector = std::clamp(int(H), 0, 5);
            const float f = H - float(sector);
            const float s = std::min(S, 1.0f);
            const float p0 = V * (1.0f - s);
            const float q = V * (1.0f - s * f);
            const float t = V * (1.0f - s * (1.0f - f));
            switch (sector) {
            case 0: rgb[0] = V, rgb[1] = t, rgb[2] = p0; break;
            case 1: rgb[0] = q, rgb[1] = V, rgb[2] = p0; break;
            case 2: rgb[0] = p0, rgb[1] = V, rgb[2] = t; break;
            case 3: rgb[0] = p0, rgb[1] = q, rgb[2] = V; break;
            case 4: rgb[0] = t, rgb[1] = p0, rgb[2] = V; break;
            default: rgb[0] = V, rgb[1] = p0, rgb[2] = q; break;
            }
        }
        p.r = uint16_t(65535.0f * rgb[0]);
        p.g = uint16_t(65535.0f * rgb[1]);
        p.b = uint16_t(65535.0f * rgb[2]);
    }
}

} // namespace

// Returns a row index 0..127 into surax. A colour equal to the backing has no direction but still
// gets a valid face, 120.
int getsegment(const pixeli* colour, fixcoef* record)
{
    // The alternative lookup of flag 0x8000 has no tables to work from; the
    // bit is kept in the record but the ordinary lookup serves.
    return face_of(channelDiff(colour->r, record->center_r), channelDiff(colour->g, record->center_g),
        channelDiff(colour->b, record->center_b));
}

// Expresses the direction from the backing colour to the colour as a weighted mix of its face's
// three axes. Returns 1 on success or a negative code; the weights are set only on success, and
// the vertices are left alone when the colour is less than one unit from the backing.
int getcontrib(const pixeli* colour, int vertices[3], float weights[3], fixcoef* record)
{
    const Vec d = colourOf(colour) - backing(record);
    const double len = length(d);
    if (len < 1.0)
        return -1;
    const int32_t* face = surax[getsegment(colour, record)];
    for (int k = 0; k < 3; ++k)
        vertices[k] = face[k];
    const Vec A0 = axis(face[0]), A1 = axis(face[1]), A2 = axis(face[2]);
    const float flen = float(len);
    const Vec u { d.x / flen, d.y / flen, d.z / flen };

    // On a vertex: all weight there.
    const Vec* corner[3] = { &A1, &A2, &A0 };
    // Corners are tested in the order 1, 2, 0. This must come before the construction below, since
    // a direction along A0 makes F vanish and would end as an error.
    const int cornerIndex[3] = { 1, 2, 0 };
    for (int c = 0; c < 3; ++c) {
        if (length(cross(*corner[c], u)) < 1e-4) {
            for (int k = 0; k < 3; ++k)
                weights[k] = k == cornerIndex[c] ? 1.0f : 0.0f;
            return 1;
        }
    }

    // The plane through A0 and u meets the edge A1 A2 at P; u lies on the
    // segment from A0 to P.
    const Vec F = cross(A0, u);
    const float J = dot(A1 - A2, F);
    if (std::fabs(J) < 1e-4f) {
        NSLog("Error : Axis mis-definision (1)");
        return -2;
    }
    // F is normal to the plane of A0 and u, so P on the edge must satisfy P.F = 0, which gives t
    // as the share of A2 in P.
    const float t = dot(A1, F) / J;
    if (t > 1.0f || t < 0.0f)
        return -3;
    const Vec G = cross(u, F);
    if (length(G) < 1e-5) {
        NSLog("Error : Axis mis-definision (2)");
        return -4;
    }
    const Vec P = A1 - (A1 - A2) * t;
    const float q = dot(A0 - P, G);
    if (std::fabs(q) < 1e-5f) {
        NSLog("Error : Axis mis-definision (3)");
        return -5;
    }
    // G is perpendicular to u within that same plane, so m is the fraction of the way from A0 to P
    // at which the point lies along u.
    const float m = std::clamp(dot(A0, G) / q, 0.0f, 1.0f);
    // The weights add up to 1: t = 0.25 and m = 0.8 give 0.2, 0.6 and 0.2.
    weights[0] = 1.0f - m;
    weights[1] = (1.0f - t) * m;
    weights[2] = t * m;
    return 1;
}

// Tells whether the colour lies inside (-1) the plane through the three shell points, or on or
// beyond it (1).
int iocondition(const float radii[3], const int vertices[3], const pixeli* colour, fixcoef* record)
{
    const Vec K = backing(record);
    Vec P[3];
    for (int k = 0; k < 3; ++k) {
        const Vec a = axis(vertices[k]);
        P[k] = Vec { K.x + radii[k] * a.x, K.y + radii[k] * a.y, K.z + radii[k] * a.z };
    }
    const Vec n = cross(P[2] - P[0], P[1] - P[0]);
    const float B = dot(n, colourOf(colour) - K);
    // The ratio is the plane's distance along the colour's ray over the colour's own distance: a
    // plane at 20000 and a colour at 10000 give 2, inside. The normal's sign cancels out, and a
    // ray parallel to the plane counts as outside.
    if (B != 0.0f && dot(n, P[0] - K) / B > 1.0f)
        return -1;
    return 1;
}

int push_plane(const pixeli* colour, const int vertices[3], const float weights[3], float radii[3], fixcoef* record)
{
    const float start[3] = { radii[0], radii[1], radii[2] };
    // Here a larger scale means smaller radii, hence the reversed search direction. At weight 1/3
    // the full scale brings a radius down to 1. No radius exceeds its starting value, and a vertex
    // of zero weight keeps its own, which also avoids dividing by zero.
    return searchPlane(colour, vertices, weights, radii, record, 21, false, 0.99, [&](float s, int k) {
        return weights[k] > 0.0f ? std::min(65535.0f / (weights[k] * s), start[k]) : start[k];
    });
}

int swell_plane(const pixeli* colour, const int vertices[3], const float weights[3], float radii[3], fixcoef* record)
{
    const float start[3] = { radii[0], radii[1], radii[2] };
    // Radii grow with the scale but never fall below their start: at scale 40000 and weight 0.5
    // the trial is 20000, so a radius of 25000 stays.
    return searchPlane(colour, vertices, weights, radii, record, 18, true, 1.01,
        [&](float s, int k) { return std::max(s * weights[k], start[k]); });
}

// Returns either the input array with the count untouched, or a new buffer the caller must release
// with the count updated. The border is dropped, so 5 x 4 samples give 3 x 2.
pixeli* medianFilter(pixeli* samples, int a, int b, fixcoef* record, int* count)
{
    if (!(record->flag & kKeyFlagMedianSamples) || a <= 2 || b <= 2)
        return samples;
    const int w = a - 2;
    const int h = b - 2;
    auto* out = static_cast<pixeli*>(key_allocate(size_t(w) * size_t(h), sizeof(pixeli)));
    if (out == nullptr)
        return samples;
    for (int y = 1; y <= h; ++y) {
        for (int x = 1; x <= w; ++x) {
            // The median routine reorders its nine pixels and overwrites their a channel, so it
            // works on a copy.
            pixeli nine[9];
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    nine[row * 3 + col] = samples[size_t(y - 1 + row) * size_t(a) + size_t(x - 1 + col)];
            out[size_t(y - 1) * size_t(w) + size_t(x - 1)] = eval_median_pixel(nine);
        }
    }
    *count = w * h;
    return out;
}

void jut_in(pixeli* samples, int a, int b, fixcoef* record)
{
    sampleEdit(kCleanBackground, samples, a, b, record, false);
}

void jut_out(pixeli* samples, int a, int b, fixcoef* record) { sampleEdit(kSpillSponge, samples, a, b, record, true); }

void dnt_mid(pixeli* samples, int a, int b, fixcoef* record) { sampleEdit(kMatteSponge, samples, a, b, record, false); }

void dnt_out(pixeli* samples, int a, int b, fixcoef* record)
{
    sampleEdit(kCleanForeground, samples, a, b, record, false);
}

// Plus steps shrink by 6.54 %, minus steps grow by 7 % (at full weight).
int ldnt_out(pixeli colour, fixcoef* record) { return stepEdit(kOuter, -0.0654, &ShellKeyBase::spillPlus, colour, record); }
int ldnt_mid(pixeli colour, fixcoef* record) { return stepEdit(kMiddle, -0.0654, &ShellKeyBase::mattePlus, colour, record); }
int ldnt_in(pixeli colour, fixcoef* record) { return stepEdit(kInner, -0.0654, &ShellKeyBase::detailPlus, colour, record); }
int ljut_in(pixeli colour, fixcoef* record) { return stepEdit(kInner, 0.07, &ShellKeyBase::detailMinus, colour, record); }
int ljut_mid(pixeli colour, fixcoef* record) { return stepEdit(kMiddle, 0.07, &ShellKeyBase::matteMinus, colour, record); }
int ljut_out(pixeli colour, fixcoef* record) { return stepEdit(kOuter, 0.07, &ShellKeyBase::spillMinus, colour, record); }

// Makes synthetic subject colours for the backing colour and returns how many. A result of 0 can
// still leave a buffer in `out`, which the caller has to release.
int generate_fakefg(pixeli** out, fixcoef* record)
{
    constexpr int kCount = 10000;
    *out = static_cast<pixeli*>(key_allocate(kCount, sizeof(pixeli)));
    if (*out == nullptr)
        return 0;
    const float r = record->center_r / 65535.0f;
    const float g = record->center_g / 65535.0f;
    const float b = record->center_b / 65535.0f;
    const float v = std::max({ r, g, b });
    const float lo = std::min({ r, g, b });
    const float s = v > 0.0f ? (v - lo) / v : 0.0f;
    // A backing this grey, or fairly grey and also very dark or bright, has no dependable hue to
    // oppose. Saturation 0.5 passes at value 0.5 but not at 0.95.
    if (s < 0.1f || (s < 0.6f && (v < 0.07f || v > 0.93f)))
        return 0;
    fillFakeBlocks(*out);
    // The blocks lie within one sextant of hue 3, so adding the backing's hue places them around
    // its opposite.
    shiftHues(*out, kCount, hueSextants(r, g, b));
    return kCount;
}

void shellkey_select_bg(const pixeli* colour, fixcoef* record)
{
    record->center_r = float(colour->r);
    record->center_g = float(colour->g);
    record->center_b = float(colour->b);
    for (int k = 0; k < 66; ++k) {
        record->l_in[k] = 1.0f;
        record->l_mid[k] = 130560.0f;
        record->l_out[k] = 130560.0f;
    }
    pixeli* list = nullptr;
    const int n = generate_fakefg(&list, record);
    if (n > 0) {
        // With a height of 1 the list is never median filtered; each synthetic colour pushes the
        // outer shell in from its wide start.
        dnt_out(list, n, 1, record);
    } else {
        for (int k = 0; k < 66; ++k) {
            // Without synthetic colours both shells become plain spheres at a quarter of the
            // starting radius.
            record->l_mid[k] = 32640.0f;
            record->l_out[k] = 32640.0f;
        }
    }
    key_release(list);
    for (int k = 0; k < 66; ++k) {
        // Only the outer shell was pushed in, so the middle is cut to it and then the inner to the
        // middle; this order restores inner <= middle <= outer.
        if (record->l_mid[k] > record->l_out[k])
            record->l_mid[k] = record->l_out[k];
        if (record->l_mid[k] < record->l_in[k])
            record->l_in[k] = record->l_mid[k];
    }
    classEdits(&ShellKeyBase::selectBGColor, colour, 1, record);
}
