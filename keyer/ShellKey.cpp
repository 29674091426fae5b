/*
 * Keys pixels by their distance from a backing colour, and edits the radii that shape the matte
 * and the colour correction. One keyer works with a single base, key and col radius; the other
 * holds seven such triples on a hexagon around the backing and blends them by the pixel's
 * direction. set_center_backing writes the centre and fresh radii into the record, translate turns
 * the record into member coefficients, and the pixel methods read both. The shaping methods change
 * radii in the record without refreshing the coefficients afterwards, so translate has to run
 * between an edit and the next keyed pixel.
 */
#include "keyer/ShellKey.h"

#include "keyer/Hexagon.h"
#include "keyer/KeyMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

ShellKeyRTPlus* g_keyRtPlus = nullptr;
ShellKeyRT* g_keyRt = nullptr;

// Built on first use, then shared by its callers. The object carries the coefficients of the
// record translated last, so a caller that switches records has to translate the new one before
// keying with it.
ShellKeyRTPlus* shared_keyRtPlus()
{
    if (g_keyRtPlus == nullptr)
        g_keyRtPlus = new ShellKeyRTPlus;
    return g_keyRtPlus;
}

ShellKeyRT* shared_keyRt()
{
    if (g_keyRt == nullptr)
        g_keyRt = new ShellKeyRT;
    return g_keyRt;
}

namespace {

// The chroma basis: U = e1 . (r', g', b'), V = e2 . (r', g', b').
constexpr float kE1R = -0.8164966f;
// The weights of each basis vector sum to zero and its length is 1, so a grey pixel gets U = V = 0
// and the length of (U, V) is a true distance from the grey axis.
constexpr float kE1G = 0.4082483f;
constexpr float kE2 = 0.7071068f;
constexpr float kInvSqrt3 = 0.5773503f;

struct Chroma {
    float r, g, b; // backing as 0..1 fractions
    // d is the length of (u, v), the backing's distance from the grey axis. Pure green gives u =
    // 0.408, v = -0.707 and d = 0.816.
    float u, v, d;
};

Chroma backingChroma(const fixcoef* record)
{
    Chroma c;
    c.r = record->center_r / 65535.0f;
    c.g = record->center_g / 65535.0f;
    c.b = record->center_b / 65535.0f;
    c.u = kE1R * c.r + kE1G * c.g + kE1G * c.b;
    c.v = -kE2 * c.g + kE2 * c.b;
    c.d = std::sqrt(c.u * c.u + c.v * c.v);
    return c;
}

bool isBlack(const fixcoef* record)
{
    // An exact test: a centre of (1, 0, 0) is not black here and is keyed as an ordinary dark
    // backing.
    return record->center_r == 0.0f && record->center_g == 0.0f && record->center_b == 0.0f;
}

template<typename Pixel>
bool withinTolerance(const Pixel& p, const fixcoef* record, float t)
{
    // The comparison is strict and must hold on all three channels. A tolerance of 0 therefore
    // matches nothing, and a tolerance of 1 on 16-bit pixels with a whole-numbered centre matches
    // just the exact backing colour.
    return t > std::fabs(float(p.r) - record->center_r) && t > std::fabs(float(p.g) - record->center_g)
        && t > std::fabs(float(p.b) - record->center_b);
}

bool keysOverTrans(const fixcoef* record)
{
    // Either flag makes keyPixel blend toward the record's own trans colour, even when the caller
    // passes replacement pixels.
    return (record->flag & (kKeyFlagNoReplacement | kKeyFlagFixedReplacement)) != 0;
}

} // namespace

void ShellKeyBase::initialize(fixcoef* record)
{
    set_center_backing(record->center_r, record->center_g, record->center_b, record);
    translate(record);
}

// Sorts the backing into coloured (0), dark neutral (1) or light neutral (2). Below a chroma of
// 0.05 the direction to the grey axis is too short to be a usable measure, so green alone decides
// between dark and light. ShellKeyRTPlus::translate later replaces the kind with 3 for pure black,
// and a new call here undoes that.
void ShellKeyBase::regist_bw(fixcoef* record)
{
    const Chroma c = backingChroma(record);
    if (c.d > 0.05f)
        m_backingKind = 0;
    else
        m_backingKind = c.g < 0.5f ? 1 : 2;
}

void ShellKeyBase::float_to_fix(float& out, float x, bool fixed)
{
    if (!fixed) {
        out = x;
        return;
    }
    // The fixed form scales by 65536, drops the fraction and caps the magnitude at 4096 * 65536 =
    // 268435456. translate asks for it when the divisor is practically zero, so an infinite slope
    // becomes a large finite number; 1.5 would become 98304.
    const float s = x < 0.0f ? -1.0f : 1.0f;
    const float magnitude = std::fabs(x);
    const float value = magnitude > 4096.0f ? 268435456.0f : magnitude * 65536.0f;
    out = float(trunc64(s * value));
}

// ---- ShellKeyRT

void ShellKeyRT::set_center_backing(float r, float g, float b, fixcoef* record)
{
    record->center_r = r;
    record->center_g = g;
    record->center_b = b;
    regist_bw(record);
    const Chroma c = backingChroma(record);
    record->rt_base = 0.05f;
    float radius = c.d;
    // A neutral backing has next to no chroma, so its radius is measured along the grey diagonal,
    // whose length is sqrt(3), to the opposite end. A dark backing with g = 0.1 gets 0.9 * 1.732 =
    // 1.559. A coloured backing keeps d, which is above 0.05, so the fresh key radius exceeds the
    // base.
    if (m_backingKind == 1)
        radius = (1.0f - c.g) * 1.732f;
    else if (m_backingKind == 2)
        radius = c.g * 1.732f;
    record->rt_key = radius;
    record->rt_col = radius;
}

void ShellKeyRT::translate(fixcoef* record)
{
    regist_bw(record);
    const Chroma c = backingChroma(record);
    m_lumScale = kInvSqrt3;
    m_lumOffset = -(c.r + c.g + c.b) * kInvSqrt3;
    // (cu, cv) is the unit direction from the backing toward the grey axis. awayRow projects a
    // pixel onto it and gives -d for the backing itself, so adding d yields 0 at the backing and d
    // at any grey. sideRow is the perpendicular direction and is also 0 at the backing. Without
    // usable chroma the rows are zeroed rather than divided by a tiny d.
    if (std::fabs(c.d) >= 0.00001f) {
        const float cu = -c.u / c.d;
        const float cv = -c.v / c.d;
        m_sideRow[0] = kE1R * cv;
        m_sideRow[1] = kE1G * cv + kE2 * cu;
        m_sideRow[2] = kE1G * cv - kE2 * cu;
        m_awayRow[0] = kE1R * cu;
        m_awayRow[1] = kE1G * cu - kE2 * cv;
        m_awayRow[2] = kE1G * cu + kE2 * cv;
    } else {
        for (int i = 0; i < 3; ++i) {
            m_sideRow[i] = 0;
            m_awayRow[i] = 0;
        }
    }
    m_chroma = c.d;

    const float base = record->rt_base;
    const float key = record->rt_key;
    const float col = record->rt_col;
    const float dk = key - base;
    // Slope and offset describe the ramp (G - base) / (key - base), which is 0 at the base radius
    // and 1 at the key radius. For pure green with fresh radii, base is 0.05 and key 0.816, so the
    // slope is 1.305 and the matte reaches one half at G = 0.433. The col pair is the same kind of
    // ramp for the colour correction.
    float keySlope = 0;
    float keyOffset = 0;
    float_to_fix(keySlope, 1.0f / dk, std::fabs(dk) <= 0.0000001f);
    float_to_fix(keyOffset, -base / dk, std::fabs(dk) <= 0.0000001f);
    const float dc = col - base;
    float colSlope = 0;
    float colOffset = 0;
    float_to_fix(colSlope, 1.0f / dc, std::fabs(dc) <= 0.0000001f);
    float_to_fix(colOffset, -base / dc, std::fabs(dc) <= 0.0000001f);

    for (int i = 0; i < 3; ++i)
        m_pixAway[i] = m_awayRow[i];
    // Pixels arrive as 0..65535 while the radii are fractions. Slopes and direction rows have no
    // unit and stay as they are; the constant terms have to be scaled.
    m_pixD = 65535.0f * c.d;
    m_keySlope = keySlope;
    m_keyOffset = 65535.0f * keyOffset;
    m_colSlope = colSlope;
    m_colOffset = 65535.0f * colOffset;
    // The trans colour is baked in here as a difference from the centre, so a change to
    // record->trans takes effect after the next translate. ShellKeyRTPlus reads it for each pixel
    // instead.
    m_transDiff[0] = (float(record->trans.r) - record->center_r) / 65535.0f;
    m_transDiff[1] = (float(record->trans.g) - record->center_g) / 65535.0f;
    m_transDiff[2] = (float(record->trans.b) - record->center_b) / 65535.0f;

    // For a pure black centre both ramps become constant at 65535, which gives full matte to
    // pixels that pass the tolerance test and leaves the colour shift at 1/65535 of its size or
    // less.
    if (isBlack(record)) {
        for (float& t : m_transDiff)
            t = 0;
        m_keySlope = 0;
        m_keyOffset = 65535.0f;
        m_colSlope = 0;
        m_colOffset = 65535.0f;
    }
}

void ShellKeyRT::pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, pixeli* out,
    const fixcoef* record, int count) const
{
    rows(fg, work, repl, nullptr, out, record, count);
}

void ShellKeyRT::pixelproc_mask(const pixeli* fg, const pixeli* work, const pixeli* repl, const pixeli* mask,
    pixeli* out, const fixcoef* record, int count) const
{
    rows(fg, work, repl, mask, out, record, count);
}

void ShellKeyRT::pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, pixeli* out,
    const fixcoef* record) const
{
    rows(fg, work, repl, nullptr, out, record, 1);
}

namespace {

// The float forms limit the colours, never the matte, to 0..65535.
void limitColours(pixelf& pixel)
{
    pixel.r = clampChannel(pixel.r);
    pixel.g = clampChannel(pixel.g);
    pixel.b = clampChannel(pixel.b);
}

} // namespace

// Delivers colours that may lie outside 0..65535, for callers that want the unclipped result; the
// pixelf form of pixelproc limits them afterwards. A pixel that keyPixel rejects becomes zero in
// all four channels.
void ShellKeyRT::super_pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
    const fixcoef* record) const
{
    float rgb[3];
    float matte = 0;
    if (!keyPixel(*fg, *work, work != fg, repl, record, rgb, matte)) {
        *out = pixelf { 0, 0, 0, 0 };
        return;
    }
    *out = pixelf { rgb[0], rgb[1], rgb[2], matte };
}

void ShellKeyRT::pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
    const fixcoef* record) const
{
    super_pixelproc(fg, work, repl, out, record);
    limitColours(*out);
}

// Answers false when the pixel belongs to the backing; rgb and matte are then not to be used. G is
// the distance from the backing, H the matte from the key ramp, and the col ramp sets how much of
// the backing is exchanged in the foreground.
template<typename Pixel>
bool ShellKeyRT::keyPixel(const Pixel& f, const Pixel& w, bool separateWork, const Pixel* repl,
    const fixcoef* record, float rgb[3], float& matte) const
{
    float G = 0;
    float H = 0;
    auto evaluate = [&](const Pixel& p, float t) {
        G = m_pixAway[0] * float(p.r) + m_pixAway[1] * float(p.g) + m_pixAway[2] * float(p.b) + m_pixD;
        H = clampChannel(m_keySlope * G + m_keyOffset);
        return !(withinTolerance(p, record, t) || H == 0.0f);
    };
    // The work pixel is tested first with the record's tolerance. When work is a separate image
    // the foreground must pass too, and that second call overwrites G and H, so matte and colour
    // come from the foreground while the work pixel can just reject.
    bool keyed = evaluate(w, record->tol16);
    if (keyed && separateWork)
        keyed = evaluate(f, 1.0f);
    if (!keyed)
        return false;
    // The weight runs opposite to the col ramp: 1 at the base radius, where the whole backing is
    // exchanged, and 0 beyond the col radius, where the foreground stays untouched. Halfway
    // between them the ramp gives 32767.5, W is 32768.5 and the weight about 0.5.
    const float W = 65536.0f - (m_colSlope * G + m_colOffset);
    const float weight = W < 0.0f ? 0.0f : (W > 65535.0f ? 1.0f : W / 65535.0f);
    float shift[3];
    if (keysOverTrans(record) || repl == nullptr) {
        for (int c = 0; c < 3; ++c)
            shift[c] = m_transDiff[c] * 65535.0f;
    } else {
        // Adding (replacement - centre) * weight removes that share of the backing and puts the
        // same share of the replacement in its place.
        shift[0] = float(repl->r) - record->center_r;
        shift[1] = float(repl->g) - record->center_g;
        shift[2] = float(repl->b) - record->center_b;
    }
    rgb[0] = float(f.r) + shift[0] * weight;
    rgb[1] = float(f.g) + shift[1] * weight;
    rgb[2] = float(f.b) + shift[2] * weight;
    matte = H;
    return true;
}

void ShellKeyRT::rows(const pixeli* fg, const pixeli* work, const pixeli* repl, const pixeli* mask, pixeli* out,
    const fixcoef* record, int count) const
{
    // Pointer identity, not pixel content, decides whether the foreground gets its own test, so
    // callers without a separate work image pass the same pointer twice.
    const bool separateWork = work != fg;
    for (int i = 0; i < count; ++i) {
        float rgb[3];
        float H = 0;
        if (!keyPixel(fg[i], work[i], separateWork, repl != nullptr ? &repl[i] : nullptr, record, rgb, H)) {
            out[i] = pixeli { 0, 0, 0, 0 };
            continue;
        }
        pixeli o;
        o.r = clamp16(rgb[0]);
        o.g = clamp16(rgb[1]);
        o.b = clamp16(rgb[2]);
        // The matte is cut to a whole number before and after masking. The mask works inverted and
        // through its green channel: a matte of 40000 stays 40000 under mask 0, becomes 19999
        // under 32768 and 0 under 65535. The colours are not scaled by it.
        float matte = float(uint16_t(H));
        if (mask != nullptr)
            matte = float(uint16_t(matte * ((65535.0f - float(mask[i].g)) / 65535.0f)));
        o.a = uint16_t(matte);
        out[i] = o;
    }
}

// Blends the radii between two records, x = 0 giving a and x = 1 giving b. The centre and the
// other fields of dst are left alone, and dst needs a translate before it is used for keying.
void ShellKeyRT::weightave(fixcoef* dst, const fixcoef* a, const fixcoef* b, float x)
{
    dst->rt_base = (1.0f - x) * a->rt_base + x * b->rt_base;
    dst->rt_key = (1.0f - x) * a->rt_key + x * b->rt_key;
    dst->rt_col = (1.0f - x) * a->rt_col + x * b->rt_col;
}

// ---- ShellKeyRTPlus

void ShellKeyRTPlus::set_center_backing(float r, float g, float b, fixcoef* record)
{
    record->center_r = r;
    record->center_g = g;
    record->center_b = b;
    regist_bw(record);
    const Chroma c = backingChroma(record);
    float centre = c.d;
    float corner = c.d;
    // For a neutral backing the hexagon's centre entry spans the grey diagonal to its far end,
    // while the six corner entries get half a diagonal less. A dark backing with g = 0.2 gives 0.8
    // * 1.732 = 1.386 for entry 0 and 0.3 * 1.732 = 0.520 for entries 1 to 6. A coloured backing
    // starts with seven equal entries.
    if (m_backingKind == 1) {
        centre = (1.0f - c.g) * 1.732f;
        corner = (0.5f - c.g) * 1.732f;
    } else if (m_backingKind == 2) {
        centre = c.g * 1.732f;
        corner = (c.g - 0.5f) * 1.732f;
    }
    for (int e = 0; e < 7; ++e) {
        rtplus_entry& entry = record->rtplus_shape[e];
        entry.base = 0.05f;
        entry.key = e == 0 ? centre : corner;
        entry.col = e == 0 ? centre : corner;
    }
}

void ShellKeyRTPlus::translate(fixcoef* record)
{
    regist_bw(record);
    const Chroma c = backingChroma(record);
    float h = 0;
    float g = 0;
    if (std::fabs(c.d) >= 0.00001f) {
        h = -c.v / c.d;
        g = -c.u / c.d;
    }
    // For a coloured backing, height runs from the backing toward the grey axis, and the hexagon
    // lies in the plane of luminance and side, with the backing at its origin.
    if (m_backingKind == 0) {
        m_lumScale = kInvSqrt3;
        m_lumOffset = -(c.r + c.g + c.b) * kInvSqrt3;
        m_sideRow[0] = kE1R * h;
        m_sideRow[1] = kE2 * g + kE1G * h;
        m_sideRow[2] = kE1G * h - kE2 * g;
        m_awayRow[0] = kE1R * g;
        m_awayRow[1] = kE1G * g - kE2 * h;
        m_awayRow[2] = kE1G * g + kE2 * h;
        m_chroma = c.d;
    } else {
        // For a neutral backing the height runs along the grey diagonal instead, from black for
        // kind 1 and from white for kind 2, and two chroma axes span the hexagon. keyPixel and
        // transfer exchange the luminance and away values to match, so the three places have to
        // change together.
        m_lumScale = m_backingKind == 1 ? kInvSqrt3 : -kInvSqrt3;
        m_lumOffset = m_backingKind == 1 ? 0.0f : 1.7320508f;
        m_sideRow[0] = kE1R;
        m_sideRow[1] = kE1G;
        m_sideRow[2] = kE1G;
        m_awayRow[0] = 0;
        m_awayRow[1] = kE2;
        m_awayRow[2] = -kE2;
        m_chroma = 0;
    }

    // Signs and offsets map each of the six sectors onto one local triangle, in which the first
    // entry sits at (U, S) = (0, 0), the second at (2, 0) and the third at (1, 2). Undone, this
    // puts the corners at (N, Y) = (2, 0), (1, 2), (-1, 2), (-2, 0), (-1, -2) and (1, -2) for
    // entries 1 to 6, with entry 0 in the middle.
    const float signA[6] = { 1, 1, -1, 1, 1, -1 };
    const float offsetA[6] = { 0, 1, 0, 0, 1, 0 };
    const float signB[6] = { 1, -1, 1, -1, 1, -1 };
    const float offsetB[6] = { 0, 2, 0, 0, 2, 0 };
    // Row s belongs to the number that sector returns, and the entry order follows the local
    // triangle, so this table, the sign and offset arrays and sector depend on one another.
    static const int entries[6][3] = { { 0, 1, 2 }, { 3, 2, 0 }, { 0, 4, 3 }, { 0, 1, 6 }, { 5, 6, 0 }, { 0, 4, 5 } };
    // The smallest shell thickness, 1/64. Thinner or inverted shells get a gain of 64 instead of
    // an unbounded or negative one.
    constexpr float kFloor = 0.015625f;
    for (int s = 0; s < 6; ++s) {
        m_signA[s] = signA[s];
        m_offsetA[s] = offsetA[s];
        m_signB[s] = signB[s];
        m_offsetB[s] = offsetB[s];

        const rtplus_entry& first = record->rtplus_shape[entries[s][0]];
        const rtplus_entry& second = record->rtplus_shape[entries[s][1]];
        const rtplus_entry& third = record->rtplus_shape[entries[s][2]];
        const float m = first.base, o = first.key, t = first.col;
        const float u = second.base, v = second.key, w = second.col;
        const float p = third.base, q = third.key, z = third.col;
        float* cf = m_coef[s];

        float Dk = o - m;
        float Ek = 0;
        float Fk = 0;
        if (Dk < kFloor) {
            Dk = kFloor;
            Ek = 64.0f;
            Fk = -64.0f;
        } else {
            Ek = 1.0f / Dk;
            Fk = -1.0f / Dk;
        }
        // The first four terms form the height above the base surface, a plane through the three
        // base radii: at (0, 0) it subtracts m, at (2, 0) u and at (1, 2) p.
        cf[0] = (m - u) * 0.5f;
        cf[1] = (p - (m + u) * 0.5f) * -0.5f;
        cf[2] = 1.0f;
        cf[3] = -m;
        const float Iv = v - u;
        const float Iv1 = std::fmax(Iv, kFloor);
        // The gain is the reciprocal of key - base, blended so that it is exact at the three
        // corners. With thicknesses 0.8, 0.4 and 0.5, cf[7] is 1.25, Ik is 0.625 and Jk is 0.0333;
        // the gain is then 1.25 at (0, 0), 2 * 0.625 + 1.25 = 2.5 at (2, 0), and 2.0 at (1, 2).
        const float Jk = Iv1 * Dk / ((Dk + Iv1) * std::fmax(kFloor, q - p)) - 0.5f;
        const float Ik = ((Iv < kFloor ? 64.0f : 1.0f / Iv) + Fk) * 0.5f;
        cf[4] = Jk * Ik;
        cf[5] = Ik;
        cf[6] = Jk * Ek;
        cf[7] = Ek;

        float Dc = t - m;
        float Mc = 0;
        float Lc = 0;
        if (Dc < kFloor) {
            Dc = kFloor;
            Mc = 64.0f;
            Lc = -64.0f;
        } else {
            Mc = 1.0f / Dc;
            Lc = -1.0f / Dc;
        }
        // The colour correction starts from the same base surface as the matte but divides by col
        // - base, so the two differ in their gain terms alone.
        cf[8] = cf[0];
        cf[9] = cf[1];
        cf[10] = 1.0f;
        cf[11] = -m;
        const float Iw = w - u;
        const float Iw1 = std::fmax(Iw, kFloor);
        const float Jc = Iw1 * Dc / ((Dc + Iw1) * std::fmax(kFloor, z - p)) - 0.5f;
        const float Ic = ((Iw < kFloor ? 64.0f : 1.0f / Iw) + Lc) * 0.5f;
        cf[12] = Jc * Ic;
        cf[13] = Ic;
        cf[14] = Jc * Mc;
        cf[15] = Mc;

        // The constant terms go to pixel units here. The linear gain terms stay unscaled because
        // keyPixel feeds them pixel-unit coordinates and divides the product by 65535 once.
        m_offsetA[s] *= 65535.0f;
        m_offsetB[s] *= 65535.0f;
        cf[3] *= 65535.0f;
        cf[7] *= 65535.0f;
        cf[11] *= 65535.0f;
        cf[15] *= 65535.0f;
    }
    m_pixLumOffset = m_lumOffset * 65535.0f;
    m_pixChroma = m_chroma * 65535.0f;

    // This has to come last, since the steps above need kind 1 to build the dark frame. Kind 3
    // then switches keying off, while transfer still treats the backing as neutral.
    if (isBlack(record))
        m_backingKind = 3;
}

// Picks the triangle between two neighbouring corners from the lines Y = 0, Y = 2N and Y = -2N.
// For N = 0.2, Y = 1 neither 0.4 > 1 nor 1 <= -0.4 holds, so the answer is 1. The origin falls
// into sector 3. get_contribute uses the same division to choose corners.
int ShellKeyRTPlus::sector(float n, float y)
{
    if (y > 0.0f) {
        if (2.0f * n > y)
            return 0;
        if (y <= -2.0f * n)
            return 2;
        return 1;
    }
    if (y > 2.0f * n)
        return 5;
    if (y < -2.0f * n)
        return 4;
    return 3;
}

void ShellKeyRTPlus::pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, const pixeli* mask,
    pixeli* out, const fixcoef* record, int count) const
{
    // Pure black bypasses the keying: colours are copied, the matte is full, and work, replacement
    // and mask have no effect.
    if (m_backingKind == 3) {
        for (int i = 0; i < count; ++i) {
            out[i] = fg[i];
            out[i].a = 65535;
        }
        return;
    }
    const bool separateWork = work != fg;
    for (int i = 0; i < count; ++i) {
        double rgb[3];
        double matte = 0;
        if (!keyPixel(fg[i], work[i], separateWork, repl != nullptr ? &repl[i] : nullptr, record, rgb, matte)) {
            out[i] = pixeli { 0, 0, 0, 0 };
            continue;
        }
        pixeli o;
        o.r = clamp16(rgb[0]);
        o.g = clamp16(rgb[1]);
        o.b = clamp16(rgb[2]);
        double m = double(uint16_t(matte));
        if (mask != nullptr)
            m = double(uint16_t(m * ((65535.0 - double(mask[i].g)) / 65535.0)));
        o.a = uint16_t(m);
        out[i] = o;
    }
}

void ShellKeyRTPlus::pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, pixeli* out,
    const fixcoef* record) const
{
    pixelproc(fg, work, repl, nullptr, out, record, 1);
}

void ShellKeyRTPlus::super_pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
    const fixcoef* record) const
{
    double rgb[3];
    double matte = 0;
    if (!keyPixel(*fg, *work, work != fg, repl, record, rgb, matte)) {
        *out = pixelf { 0, 0, 0, 0 };
        return;
    }
    *out = pixelf { float(rgb[0]), float(rgb[1]), float(rgb[2]), float(matte) };
}

void ShellKeyRTPlus::pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
    const fixcoef* record) const
{
    super_pixelproc(fg, work, repl, out, record);
    limitColours(*out);
}

// Locates the pixel in the hexagon, evaluates that sector's matte and spill surfaces, and
// exchanges backing for replacement by the share that spill leaves. On false the outputs are not
// meaningful, although matte may have been written.
template<typename Pixel>
bool ShellKeyRTPlus::keyPixel(const Pixel& f, const Pixel& w, bool separateWork, const Pixel* repl,
    const fixcoef* record, double rgb[3], double& matte) const
{
    // A black backing passes every pixel through, opaque.
    if (m_backingKind == 3) {
        rgb[0] = double(f.r);
        rgb[1] = double(f.g);
        rgb[2] = double(f.b);
        matte = 65535.0;
        return true;
    }
    double spill = 0;
    auto evaluate = [&](const Pixel& p, float t) {
        const float pr = float(p.r), pg = float(p.g), pb = float(p.b);
        float N = m_lumScale * (pr + pg + pb) + m_pixLumOffset;
        float O = m_awayRow[0] * pr + m_awayRow[1] * pg + m_awayRow[2] * pb + m_pixChroma;
        // For a neutral backing, luminance is the height and away a plane coordinate; after the
        // swap O is the height in either case.
        if (m_backingKind == 1 || m_backingKind == 2)
            std::swap(N, O);
        const float Y = m_sideRow[0] * pr + m_sideRow[1] * pg + m_sideRow[2] * pb;
        const int s = sector(N, Y);
        const float* c = m_coef[s];
        // Moves the pixel into the local triangle for which translate computed the coefficients.
        const double U = double(N) * m_signA[s] + m_offsetA[s];
        const double S = double(Y) * m_signB[s] + m_offsetB[s];
        const double Q = U * S / 65535.0;
        // Gain times height above the base surface. With base 0.05 and key 0.85 in the three
        // entries the gain is 1.25, so a height of 0.45 gives 0.4 * 1.25 = 0.5, a matte of about
        // 32767. A pixel under the base surface goes negative, is clamped to 0 and is rejected.
        matte = (c[4] * Q + c[5] * U + c[6] * S + c[7]) * (c[0] * U + c[1] * S + c[2] * double(O) + c[3]) / 65535.0;
        spill = (c[12] * Q + c[13] * U + c[14] * S + c[15]) * (c[8] * U + c[9] * S + c[10] * double(O) + c[11])
            / 65535.0;
        matte = clampChannel(matte);
        spill = clampChannel(spill);
        return !(withinTolerance(p, record, t) || matte == 0.0);
    };
    // Both tests overwrite matte and spill, so with a separate work image the result that counts
    // is the foreground's.
    bool keyed = evaluate(w, record->tol16);
    if (keyed && separateWork)
        keyed = evaluate(f, 1.0f);
    if (!keyed)
        return false;
    const double K[3] = { record->center_r, record->center_g, record->center_b };
    double R[3];
    if (keysOverTrans(record) || repl == nullptr) {
        R[0] = record->trans.r;
        R[1] = record->trans.g;
        R[2] = record->trans.b;
    } else {
        R[0] = double(repl->r);
        R[1] = double(repl->g);
        R[2] = double(repl->b);
    }
    // The share of the backing still to be exchanged: none where spill is full, the whole of it
    // where spill is 0. For a dark neutral backing the replacement is added without subtracting
    // the centre, so a black replacement leaves the foreground as it is.
    const double a = 1.0 - spill / 65535.0;
    double add[3];
    for (int c = 0; c < 3; ++c)
        add[c] = m_backingKind == 1 ? R[c] * a : (R[c] - K[c]) * a;
    rgb[0] = double(f.r) + add[0];
    rgb[1] = double(f.g) + add[1];
    rgb[2] = double(f.b) + add[2];
    return true;
}

void ShellKeyRTPlus::weightave(fixcoef* dst, const fixcoef* a, const fixcoef* b, float x)
{
    for (int k = 0; k < 7; ++k) {
        const rtplus_entry& from = a->rtplus_shape[k];
        const rtplus_entry& to = b->rtplus_shape[k];
        rtplus_entry& e = dst->rtplus_shape[k];
        e.base = (1.0f - x) * from.base + x * to.base;
        e.key = (1.0f - x) * from.key + x * to.key;
        e.col = (1.0f - x) * from.col + x * to.col;
    }
}

// Tells on which side of the hexagon's Y = 0 line a colour falls; a colour on the line counts as
// 1. It reads sideRow, so the record must have been translated.
int ShellKeyRTPlus::pixelstat(const pixeli* colour) const
{
    const float Y = m_sideRow[0] * float(colour->r) + m_sideRow[1] * float(colour->g) + m_sideRow[2] * float(colour->b);
    return Y > 0.0f ? 0 : 1;
}

// ---- Shaping operations: how sampled colours, or a plus or minus click,
// move the radii in the record. They keep base <= key <= col.

namespace {

// The plus and minus clicks, as indexes into kSteps.
enum PlusMinusStep { kDetailPlus, kDetailMinus, kMattePlus, kMatteMinus, kSpillPlus, kSpillMinus };

// Names the radius that keeps its value when the order is repaired; the other two give way to it.
enum Restore { kRestoreNone, kRestoreBase, kRestoreKey };

// One row per click. A click that lowers a radius is repaired in favour of the neighbour below,
// which stops it there; one that raises a radius lets it push the larger ones up. Lowering base or
// raising col cannot break the order and needs no repair.
struct StepRule {
    float rtplus_entry::*radius;
    double sign;
    Restore restore;
};

// One click moves its radius by 0.04 (times the entry's weight).
const StepRule kSteps[] = {
    { &rtplus_entry::base, -1, kRestoreNone }, // detailPlus, never below 0
    { &rtplus_entry::base, +1, kRestoreBase }, // detailMinus
    { &rtplus_entry::key, -1, kRestoreBase },  // mattePlus
    { &rtplus_entry::key, +1, kRestoreKey },   // matteMinus
    { &rtplus_entry::col, -1, kRestoreKey },   // spillPlus
    { &rtplus_entry::col, +1, kRestoreNone },  // spillMinus
};

void stepRadius(rtplus_entry& e, int step, float weight)
{
    // The row is found by position, so the order of kSteps must match PlusMinusStep. A base of
    // 0.05 drops to 0.01 on one full-weight detailPlus and to 0 on the next.
    const StepRule& rule = kSteps[step];
    float& r = e.*(rule.radius);
    double moved = double(r) + rule.sign * 0.04 * double(weight);
    if (step == kDetailPlus)
        moved = std::max(0.0, moved);
    r = float(moved);
}

// The order rules on one (base, key, col) triple.
void obeyBase(rtplus_entry& e)
{
    // key is settled before col because col is compared with the new key: (0.5, 0.3, 0.4) becomes
    // (0.5, 0.5, 0.5).
    e.key = std::max(e.base, e.key);
    e.col = std::max(e.key, e.col);
}

void obeyKey(rtplus_entry& e)
{
    // The middle radius holds and both neighbours move to it when needed: (0.5, 0.3, 0.2) becomes
    // (0.3, 0.3, 0.3).
    e.base = std::min(e.key, e.base);
    e.col = std::max(e.key, e.col);
}

void obeyCol(rtplus_entry& e)
{
    // This works downward, so key comes first: (0.5, 0.6, 0.3) becomes (0.3, 0.3, 0.3).
    e.key = std::min(e.key, e.col);
    e.base = std::min(e.base, e.key);
}

// The `ShellKeyRT` radii as one triple (they lie side by side in the record).
rtplus_entry rtTriple(const fixcoef* record) { return rtplus_entry { record->rt_base, record->rt_key, record->rt_col }; }

void storeRtTriple(const rtplus_entry& e, fixcoef* record)
{
    record->rt_base = e.base;
    record->rt_key = e.key;
    record->rt_col = e.col;
}

template<typename Rule>
void restoreRt(fixcoef* record, Rule rule)
{
    // The three separate fields go through a temporary triple so that the same order rules serve
    // both keyers.
    rtplus_entry e = rtTriple(record);
    rule(e);
    storeRtTriple(e, record);
}

template<typename Rule>
void restoreRtPlus(fixcoef* record, Rule rule)
{
    for (rtplus_entry& e : record->rtplus_shape)
        rule(e);
}

// The order restorer that follows a click.
void restoreAfterStep(ShellKeyBase& key, int step, fixcoef* record)
{
    if (kSteps[step].restore == kRestoreBase)
        key.csm_remove_inconsistency_obey_base(record);
    else if (kSteps[step].restore == kRestoreKey)
        key.csm_remove_inconsistency_obey_key(record);
}

} // namespace

// ---- ShellKeyBase shaping

void ShellKeyBase::set_matrix_table(const float table[kMatrixRows * kMatrixColumns])
{
    // The table is read row by row: the element for a row and column sits at row * kMatrixColumns
    // + column.
    for (int row = 0; row < kMatrixRows; ++row)
        for (int column = 0; column < kMatrixColumns; ++column)
            m_matrix[row][column] = table[row * kMatrixColumns + column];
}

void ShellKeyBase::transfer(float r, float g, float b, float* o1, float* o2, float* o3) const
{
    // A mode from 1 to kMatrixColumns selects one matrix column. Each output then takes four
    // consecutive rows, three channel weights and a constant, so the third output reads rows 8 to
    // 11. Other modes use the frame that translate left in the members.
    const int mode = aux_mtxmode;
    if (mode >= 1 && mode <= kMatrixColumns) {
        const int c = mode - 1;
        float* outputs[3] = { o1, o2, o3 };
        for (int k = 0; k < 3; ++k) {
            const float (*rows)[kMatrixColumns] = &m_matrix[4 * k];
            *outputs[k] = r * rows[0][c] + g * rows[1][c] + b * rows[2][c] + rows[3][c];
        }
        return;
    }
    const float lum = m_lumScale * (r + g + b) + m_lumOffset;
    const float side = m_sideRow[0] * r + m_sideRow[1] * g + m_sideRow[2] * b;
    const float away = m_awayRow[0] * r + m_awayRow[1] * g + m_awayRow[2] * b + m_chroma;
    // The third output is the height that the edits compare with the radii. The first two are the
    // position in the hexagon plane, halved: corners at (2, 0) and (1, 2) in keyPixel's
    // coordinates come out at (1, 0) and (0.5, 1). Inputs are fractions of 1, not pixel values.
    if (m_backingKind == 0) {
        *o1 = lum * 0.5f;
        *o2 = side * 0.5f;
        *o3 = away;
    } else {
        *o1 = away * 0.5f;
        *o2 = side * 0.5f;
        *o3 = lum;
    }
}

void ShellKeyBase::status_pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
    const fixcoef* record) const
{
    pixelf keyed;
    pixelproc(fg, work, repl, &keyed, record);
    // Backing shows black, solid foreground white and partly transparent pixels blue, as bright as
    // their matte: 30000 gives (0, 0, 30000, 30000).
    const float matte = keyed.a;
    if (matte == 0.0f || matte == 65535.0f)
        *out = pixelf { matte, matte, matte, matte };
    else
        *out = pixelf { 0.0f, 0.0f, matte, matte };
}

int ShellKeyBase::cleanBGColor(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    // Growing the base can carry it past key and col, so base is the radius that holds in the
    // repair.
    csm_jut_base(samples, count, record);
    csm_remove_inconsistency_obey_base(record);
    return 1;
}

int ShellKeyBase::cleanFGColor(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    csm_dent_col(samples, count, record);
    csm_remove_inconsistency_obey_col(record);
    return 1;
}

int ShellKeyBase::selectBGColor(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    float r = 0, g = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        r += float(samples[i].r);
        g += float(samples[i].g);
        b += float(samples[i].b);
    }
    const float n = float(count);
    // The order matters: setting the centre discards the previous shape, and the base radius then
    // grows from its fresh value to cover the spread of the samples around their mean.
    set_center_backing(r / n, g / n, b / n, record);
    csm_jut_base(samples, count, record);
    return 1;
}

int ShellKeyBase::matteSponge(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    csm_dent_key(samples, count, record);
    csm_remove_inconsistency_obey_key(record);
    return 1;
}

int ShellKeyBase::spillSponge(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    double r = 0, g = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        r += samples[i].r;
        g += samples[i].g;
        b += samples[i].b;
    }
    // The samples are reduced to one mean colour, so the size of the sampled area does not
    // multiply the effect of a stroke.
    const pixeli mean { uint16_t(r / count), uint16_t(g / count), uint16_t(b / count), 0 };
    csm_ljut_out(&mean, 1, record);
    return 1;
}

// ---- ShellKeyRT shaping

void ShellKeyRT::measuredEdit(const pixeli* samples, int count, fixcoef* record, float& radius, bool largest)
{
    // Heights are measured in the current record's frame, so it is rebuilt first. The radius
    // changes after that, which leaves the ramps at their values from before the edit.
    translate(record);
    // The starting values lie beyond the heights of ordinary colours, so the first sample replaces
    // them, and with no samples a normal radius stays unchanged.
    float measure = largest ? -6400.0f : 6400.0f;
    for (int i = 0; i < count; ++i) {
        float o1 = 0, o2 = 0, o3 = 0;
        transfer(float(samples[i].r) / 65535.0f, float(samples[i].g) / 65535.0f, float(samples[i].b) / 65535.0f, &o1,
            &o2, &o3);
        measure = largest ? std::max(measure, o3) : std::min(measure, o3);
    }
    // A sample on the far side of the backing has a negative height and counts as 0. The edit is
    // one-way: with heights 0.1 and 0.3 and a radius of 0.2, the largest form sets 0.3 and the
    // smallest form 0.1.
    measure = std::max(measure, 0.0f);
    if (largest ? measure > radius : measure < radius)
        radius = measure;
}

void ShellKeyRT::csm_jut_base(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_base, true);
}

void ShellKeyRT::csm_jut_in_out(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_key, true);
    csm_remove_inconsistency_obey_key(record);
}

void ShellKeyRT::csm_jut_out(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_col, true);
}

void ShellKeyRT::csm_dent_base(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_base, false);
}

void ShellKeyRT::csm_dent_key(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_key, false);
    csm_remove_inconsistency_obey_key(record);
}

void ShellKeyRT::csm_dent_col(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_col, false);
    csm_remove_inconsistency_obey_col(record);
}

// The spill sponge of this keyer ignores the samples: each click widens the
// col radius by a fixed step, up to 1.
void ShellKeyRT::csm_ljut_out(const pixeli*, int, fixcoef* record)
{
    // The step is in hundredths, so a value of 5 adds 0.05.
    record->rt_col = std::min(1.0f, float(double(record->rt_col) + spill_sponge_step_int / 100.0));
}

void ShellKeyRT::csm_remove_inconsistency(fixcoef* record) { restoreRt(record, obeyBase); }
void ShellKeyRT::csm_remove_inconsistency_obey_base(fixcoef* record) { restoreRt(record, obeyBase); }
void ShellKeyRT::csm_remove_inconsistency_obey_key(fixcoef* record) { restoreRt(record, obeyKey); }
void ShellKeyRT::csm_remove_inconsistency_obey_col(fixcoef* record) { restoreRt(record, obeyCol); }

int ShellKeyRT::plusMinus(int step, const pixeli*, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    // The clicked colour plays no part beyond the count check, since a single triple has no
    // directions to weight.
    rtplus_entry e = rtTriple(record);
    stepRadius(e, step, 1.0f);
    storeRtTriple(e, record);
    restoreAfterStep(*this, step, record);
    return 1;
}

int ShellKeyRT::spillMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kSpillMinus, s, n, rec); }
int ShellKeyRT::spillPlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kSpillPlus, s, n, rec); }
int ShellKeyRT::matteMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kMatteMinus, s, n, rec); }
int ShellKeyRT::mattePlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kMattePlus, s, n, rec); }
int ShellKeyRT::detailMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kDetailMinus, s, n, rec); }
int ShellKeyRT::detailPlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kDetailPlus, s, n, rec); }

void ShellKeyRT::regist_offset_shape(const fixcoef* record)
{
    // The modify methods add to this copy rather than to the current radii, so it has to be taken
    // before a slider is moved, and repeated moves do not add up.
    m_offsetShape = rtTriple(record);
}

void ShellKeyRT::registerTuneColor(const pixeli*, fixcoef* record)
{
    regist_offset_shape(record);
}

void ShellKeyRT::modify_base(float value, fixcoef* record)
{
    // A value of 0.5 means no change. With a stored base of 0.1, a value of 0.7 asks for 0.3, and
    // the repair then caps it at the current key radius.
    record->rt_base = std::max(0.0f, value - 0.5f + m_offsetShape.base);
    csm_remove_inconsistency_obey_key(record);
}

void ShellKeyRT::modify_key(float value, fixcoef* record)
{
    // Base holds here, so the slider cannot take key below it; a key raised past col takes col
    // along.
    record->rt_key = std::max(0.0f, value - 0.5f + m_offsetShape.key);
    csm_remove_inconsistency_obey_base(record);
}

void ShellKeyRT::modify_col(float value, fixcoef* record)
{
    // Key holds, so col stops there when the slider goes down.
    record->rt_col = std::max(0.0f, value - 0.5f + m_offsetShape.col);
    csm_remove_inconsistency_obey_key(record);
}

// ---- ShellKeyRTPlus shaping

void ShellKeyRTPlus::get_contribute(const pixeli* samples, int count)
{
    // Sets how strongly each hexagon entry follows a click or slider, judged by the direction of
    // the mean colour. It reads the members, so translate must have run for this record; count 0
    // is treated as black.
    for (float& w : m_contrib)
        w = 0;
    double sum[3] = { 0, 0, 0 };
    for (int i = 0; i < count; ++i) {
        sum[0] += samples[i].r;
        sum[1] += samples[i].g;
        sum[2] += samples[i].b;
    }
    float mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = count > 0 ? float(sum[c] / count) / 65535.0f : 0.0f;
    const float a = m_lumScale * (mean[0] + mean[1] + mean[2]) + m_pixLumOffset / 65535.0f;
    const float b = m_sideRow[0] * mean[0] + m_sideRow[1] * mean[1] + m_sideRow[2] * mean[2];
    // Within 0.2 of the hexagon's middle no direction stands out, so entry 0 alone moves.
    if (a * a + b * b < 0.04f) {
        m_contrib[0] = 1;
        return;
    }
    m_contrib[0] = 0.3f;
    // Corners 6 and 1 are the default and remain for b <= 0 with b between -2a and 2a. For a =
    // 0.5, b = 0.3 the test b < 2a picks corners 1 and 2, which move fully while entry 0 follows
    // at 0.3.
    int first = 6, second = 1;
    if (b > 0) {
        if (b < 2 * a)
            first = 1, second = 2;
        else if (b > -2 * a)
            first = 2, second = 3;
        else
            first = 3, second = 4;
    } else {
        if (b > 2 * a)
            first = 4, second = 5;
        else if (b < -2 * a)
            first = 5, second = 6;
    }
    m_contrib[first] = 1;
    m_contrib[second] = 1;
}

void ShellKeyRTPlus::shellEdit(const pixeli* samples, int count, fixcoef* record, float rtplus_entry::*value,
    bool lower, void (ShellKeyRTPlus::*restore)(fixcoef*))
{
    // The seven radii of one kind become the heights of a surface over the hexagon. They enter
    // limited to 0..1, so a centre radius of 1.386 starts as 1.
    double heights[7];
    for (int k = 0; k < 7; ++k)
        heights[k] = std::clamp(double(record->rtplus_shape[k].*value), 0.0, 1.0);
    Hexagon field(heights);
    translate(record);
    // The samples are applied one after another to the same surface, so a later one meets the
    // heights left by the earlier ones.
    for (int i = 0; i < count; ++i) {
        float o[3];
        transfer(float(samples[i].r) / 65535.0f, float(samples[i].g) / 65535.0f, float(samples[i].b) / 65535.0f, &o[0],
            &o[1], &o[2]);
        const double point[3] = { o[0], o[1], o[2] };
        field.convergence(point, lower ? Hexagon::Lower : Hexagon::Raise);
    }
    // The seven heights go back before the order is repaired, because the repair compares them
    // with the other two radii in the record.
    for (int k = 0; k < 7; ++k)
        record->rtplus_shape[k].*value = float(field.height(k));
    (this->*restore)(record);
}

void ShellKeyRTPlus::csm_jut_base(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::base, false, &ShellKeyRTPlus::csm_remove_inconsistency_obey_base);
}

void ShellKeyRTPlus::csm_jut_in_out(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::key, false, &ShellKeyRTPlus::csm_remove_inconsistency_obey_key);
}

void ShellKeyRTPlus::csm_jut_out(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::col, false, &ShellKeyRTPlus::csm_remove_inconsistency_obey_col);
}

// The spill sponge of this keyer raises the col field toward the sample.
void ShellKeyRTPlus::csm_ljut_out(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::col, false, &ShellKeyRTPlus::csm_remove_inconsistency_obey_col);
}

void ShellKeyRTPlus::csm_dent_base(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::base, true, &ShellKeyRTPlus::csm_remove_inconsistency_obey_base);
}

void ShellKeyRTPlus::csm_dent_key(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::key, true, &ShellKeyRTPlus::csm_remove_inconsistency_obey_key);
}

void ShellKeyRTPlus::csm_dent_col(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::col, true, &ShellKeyRTPlus::csm_remove_inconsistency_obey_col);
}

void ShellKeyRTPlus::csm_remove_inconsistency(fixcoef* record) { restoreRtPlus(record, obeyBase); }
void ShellKeyRTPlus::csm_remove_inconsistency_obey_base(fixcoef* record) { restoreRtPlus(record, obeyBase); }
void ShellKeyRTPlus::csm_remove_inconsistency_obey_key(fixcoef* record) { restoreRtPlus(record, obeyKey); }
void ShellKeyRTPlus::csm_remove_inconsistency_obey_col(fixcoef* record) { restoreRtPlus(record, obeyCol); }

int ShellKeyRTPlus::plusMinus(int step, const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    // The weights must be current before the entries move. At full weight an entry moves by 0.04,
    // entry 0 at 0.3 by 0.012, and entries with weight 0 stay put.
    get_contribute(samples, count);
    for (int k = 0; k < 7; ++k)
        stepRadius(record->rtplus_shape[k], step, m_contrib[k]);
    restoreAfterStep(*this, step, record);
    return 1;
}

int ShellKeyRTPlus::spillMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kSpillMinus, s, n, rec); }
int ShellKeyRTPlus::spillPlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kSpillPlus, s, n, rec); }
int ShellKeyRTPlus::matteMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kMatteMinus, s, n, rec); }
int ShellKeyRTPlus::mattePlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kMattePlus, s, n, rec); }
int ShellKeyRTPlus::detailMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kDetailMinus, s, n, rec); }
int ShellKeyRTPlus::detailPlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kDetailPlus, s, n, rec); }

void ShellKeyRTPlus::regist_offset_shape(const fixcoef* record)
{
    for (int k = 0; k < 7; ++k)
        m_offsetShape[k] = record->rtplus_shape[k];
}

void ShellKeyRTPlus::registerTuneColor(const pixeli* colour, fixcoef* record)
{
    // Fixes both the weights and the starting radii for the modify calls that follow; without it
    // they work from whatever was registered last.
    get_contribute(colour, 1);
    regist_offset_shape(record);
}

void ShellKeyRTPlus::modify(float value, fixcoef* record, float rtplus_entry::*radius,
    void (ShellKeyRTPlus::*restore)(fixcoef*))
{
    // Each radius is rebuilt from its registered value, so 0.5 returns to that shape, before the
    // repair. At 0.8 a corner of weight 1 gains 0.3, entry 0 at weight 0.3 gains 0.09, and entries
    // of weight 0 go back to their registered radius.
    for (int k = 0; k < 7; ++k)
        record->rtplus_shape[k].*radius = std::max(0.0f, m_contrib[k] * (value - 0.5f) + m_offsetShape[k].*radius);
    (this->*restore)(record);
}

void ShellKeyRTPlus::modify_base(float value, fixcoef* record)
{
    // As in the single-triple keyer, key limits base here, base limits key in modify_key, and key
    // limits col in modify_col, applied to the seven entries separately.
    modify(value, record, &rtplus_entry::base, &ShellKeyRTPlus::csm_remove_inconsistency_obey_key);
}

void ShellKeyRTPlus::modify_key(float value, fixcoef* record)
{
    modify(value, record, &rtplus_entry::key, &ShellKeyRTPlus::csm_remove_inconsistency_obey_base);
}

void ShellKeyRTPlus::modify_col(float value, fixcoef* record)
{
    modify(value, record, &rtplus_entry::col, &ShellKeyRTPlus::csm_remove_inconsistency_obey_key);
}
