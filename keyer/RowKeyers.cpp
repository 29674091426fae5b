#include "keyer/RowKeyers.h"
#include "keyer/KeyMath.h"

#include "keyer/ShellKey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The face of the 128-face shell a direction falls on: the octant, which
// pair of magnitudes leads (b against c, then d against e, then f against g)
// and how far it leads. Worked out without branches, as the comparisons of a
// noisy backing go either way from pixel to pixel; every comparison is the
// one the stepwise reading makes.
template<typename T>
inline __attribute__((always_inline)) int faceFromMagnitudes(int octant, T b, T c, T d, T e, T f, T g)
{
    const float fb = float(b), fc = float(c), fd = float(d), fe = float(e), ff = float(f), fg = float(g);
    const bool bc = b > c, de = d > e, fgLead = f > g;
    // 0: b leads c; 1: d leads e; 2: f leads g; 3: none.
    const int lead = bc ? 0 : (de ? 1 : (fgLead ? 2 : 3));
    // The first pair asks for a strong lead where it is the leading pair, a
    // weak one where another pair leads, and the reverse lead where none does.
    const bool t1 = lead == 0 ? fb > 3.0f * fc : (lead == 3 ? fc > 3.0f * fb : 3.0f * fb > fc);
    const bool t2 = lead == 1 ? fd > 3.0f * fe : (lead == 3 ? fe > 3.0f * fd : 3.0f * fd > fe);
    const bool t3 = lead == 2 ? ff > 3.0f * fg : (lead == 3 ? fg > 3.0f * ff : 3.0f * ff > fg);
    const int step = int(!t1) * (1 + int(!t2) * (1 + int(!t3)));
    return octant + 8 * lead + 32 * step;
}

template<typename T>
inline __attribute__((always_inline)) int faceOf(T dr, T dg, T db)
{
    const int octant = (dr > 0 ? 1 : 0) + (dg > 0 ? 2 : 0) + (db > 0 ? 4 : 0);
    const T R = dr < 0 ? -dr : dr;
    const T G = dg < 0 ? -dg : dg;
    const T B = db < 0 ? -db : db;
    // Octants 0, 3, 5 and 6 take the red magnitude third, the others fifth.
    const bool redThird = ((0x69 >> octant) & 1) != 0;
    const T BG = B + G, GR = G + R;
    return faceFromMagnitudes<T>(octant, G, B + R, redThird ? R : B, redThird ? BG : GR, redThird ? B : R,
        redThird ? GR : BG);
}

struct Ratios {
    float in;
    float mid;
    float out;
    bool midMark;
};

inline __attribute__((always_inline)) Ratios ratiosFor(const fixcoef* rec, int face, float pr, float pg, float pb)
{
    auto ratio = [&](const fixplane& pl, float A, float B, bool& zero) {
        const float den = pl.k * pr + pl.l * pg + pl.m * pb - B;
        zero = den == 0.0f;
        return zero ? 0.0f : A / den;
    };
    Ratios r { 0.0f, 0.0f, 0.0f, false };
    bool zero = false;
    r.in = ratio(rec->pl_in[face], rec->a_in[face], rec->b_in[face], zero);
    if (r.in >= 1.0f)
        return r; // inside the inner shell: the pixel is backing and the other ratios are not used
    r.mid = ratio(rec->pl_mid[face], rec->a_mid[face], rec->b_mid[face], zero);
    r.midMark = zero || !(r.mid <= 1.0f);
    r.out = ratio(rec->pl_out[face], rec->a_out[face], rec->b_out[face], zero);
    return r;
}

#if defined(__SSE2__)
// The ratio of each lane's point against the plane of its face in one shell,
// 1 where the point lies on the shell; lanes whose denominator is zero are
// left out of `nonzero`.
inline __m128 shellRatios(const fixplane* planes, const float* aTable, const float* bTable, const int32_t faces[4],
    __m128 pr, __m128 pg, __m128 pb, __m128& nonzero)
{
    const fixplane& q0 = planes[faces[0]];
    const fixplane& q1 = planes[faces[1]];
    const fixplane& q2 = planes[faces[2]];
    const fixplane& q3 = planes[faces[3]];
    const __m128 k = _mm_setr_ps(q0.k, q1.k, q2.k, q3.k);
    const __m128 l = _mm_setr_ps(q0.l, q1.l, q2.l, q3.l);
    const __m128 m = _mm_setr_ps(q0.m, q1.m, q2.m, q3.m);
    const __m128 A = _mm_setr_ps(aTable[faces[0]], aTable[faces[1]], aTable[faces[2]], aTable[faces[3]]);
    const __m128 B = _mm_setr_ps(bTable[faces[0]], bTable[faces[1]], bTable[faces[2]], bTable[faces[3]]);
    const __m128 den = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(k, pr), _mm_mul_ps(l, pg)), _mm_mul_ps(m, pb)), B);
    nonzero = _mm_cmpneq_ps(den, _mm_setzero_ps());
    return _mm_div_ps(A, den);
}

// For four pixels at once, which of them the floating-point keyers leave
// empty (bit j for pixel j): those within the tolerance of the backing and
// those inside the inner shell; and (bit 4 + j) which of the others lie
// within the outer shell, the subject kept as it is. Each lane sees the
// operations of the one-pixel reading (tolerance, face, ratios) in the same
// order.
inline int backingLanes(const pixeli* p, const float K[3], float tol, const fixcoef* rec)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    const __m128i t0 = _mm_unpacklo_epi16(lo, hi); // r0 r2 g0 g2 b0 b2 a0 a2
    const __m128i t1 = _mm_unpackhi_epi16(lo, hi); // r1 r3 g1 g3 b1 b3 a1 a3
    const __m128i rg = _mm_unpacklo_epi16(t0, t1); // r0 r1 r2 r3 g0 g1 g2 g3
    const __m128i ba = _mm_unpackhi_epi16(t0, t1); // b0 b1 b2 b3 a0 a1 a2 a3
    const __m128i zero = _mm_setzero_si128();
    const __m128 pr = _mm_cvtepi32_ps(_mm_unpacklo_epi16(rg, zero));
    const __m128 pg = _mm_cvtepi32_ps(_mm_unpackhi_epi16(rg, zero));
    const __m128 pb = _mm_cvtepi32_ps(_mm_unpacklo_epi16(ba, zero));
    const __m128 dr = _mm_sub_ps(pr, _mm_set1_ps(K[0]));
    const __m128 dg = _mm_sub_ps(pg, _mm_set1_ps(K[1]));
    const __m128 db = _mm_sub_ps(pb, _mm_set1_ps(K[2]));

    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 vtol = _mm_set1_ps(tol);
    const __m128 within = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(vtol, _mm_andnot_ps(sign, dr)),
                                         _mm_cmpgt_ps(vtol, _mm_andnot_ps(sign, dg))),
        _mm_cmpgt_ps(vtol, _mm_andnot_ps(sign, db)));

    const __m128 fzero = _mm_setzero_ps();
    const __m128 upR = _mm_cmpgt_ps(dr, fzero), upG = _mm_cmpgt_ps(dg, fzero), upB = _mm_cmpgt_ps(db, fzero);
    auto magnitude = [&](__m128 d) {
        const __m128 negative = _mm_cmplt_ps(d, fzero);
        return _mm_or_ps(_mm_and_ps(negative, _mm_xor_ps(d, sign)), _mm_andnot_ps(negative, d));
    };
    auto select = [](__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); };
    const __m128 R = magnitude(dr), G = magnitude(dg), B = magnitude(db);
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128 redThird = _mm_xor_ps(_mm_xor_ps(_mm_xor_ps(upR, upG), upB), all);
    const __m128 BG = _mm_add_ps(B, G), GR = _mm_add_ps(G, R);
    const __m128 b = G, c = _mm_add_ps(B, R);
    const __m128 d = select(redThird, R, B), e = select(redThird, BG, GR);
    const __m128 f = select(redThird, B, R), g = select(redThird, GR, BG);
    const __m128 three = _mm_set1_ps(3.0f);
    const __m128 bc = _mm_cmpgt_ps(b, c), de = _mm_cmpgt_ps(d, e), fg = _mm_cmpgt_ps(f, g);
    const __m128 lead0 = bc;
    const __m128 lead1 = _mm_andnot_ps(bc, de);
    const __m128 lead2 = _mm_andnot_ps(_mm_or_ps(bc, de), fg);
    const __m128 lead3 = _mm_xor_ps(_mm_or_ps(_mm_or_ps(bc, de), fg), all);
    auto test = [&](__m128 strong, __m128 x, __m128 y) {
        // x > 3y where this pair leads, y > 3x where none does, 3x > y else.
        const __m128 lead = _mm_cmpgt_ps(x, _mm_mul_ps(three, y));
        const __m128 reverse = _mm_cmpgt_ps(y, _mm_mul_ps(three, x));
        const __m128 weak = _mm_cmpgt_ps(_mm_mul_ps(three, x), y);
        return _mm_or_ps(_mm_or_ps(_mm_and_ps(strong, lead), _mm_and_ps(lead3, reverse)),
            _mm_andnot_ps(_mm_or_ps(strong, lead3), weak));
    };
    const __m128i n1 = _mm_castps_si128(_mm_xor_ps(test(lead0, b, c), all));
    const __m128i n2 = _mm_castps_si128(_mm_xor_ps(test(lead1, d, e), all));
    const __m128i n3 = _mm_castps_si128(_mm_xor_ps(test(lead2, f, g), all));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i n12 = _mm_and_si128(n1, n2);
    const __m128i step = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(n1, one), _mm_and_si128(n12, one)),
        _mm_and_si128(_mm_and_si128(n12, n3), one));
    const __m128i lead = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(_mm_castps_si128(lead1), one),
                                           _mm_and_si128(_mm_castps_si128(lead2), _mm_set1_epi32(2))),
        _mm_and_si128(_mm_castps_si128(lead3), _mm_set1_epi32(3)));
    const __m128i octant = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_castps_si128(upR), one),
                                            _mm_and_si128(_mm_castps_si128(upG), _mm_set1_epi32(2))),
        _mm_and_si128(_mm_castps_si128(upB), _mm_set1_epi32(4)));
    const __m128i face = _mm_add_epi32(_mm_add_epi32(octant, _mm_slli_epi32(lead, 3)), _mm_slli_epi32(step, 5));
    alignas(16) int32_t faces[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(faces), face);

    // A zero denominator makes a ratio 0: not inside the inner shell, but
    // within the outer one.
    __m128 nonzero;
    const __m128 in = shellRatios(rec->pl_in, rec->a_in, rec->b_in, faces, pr, pg, pb, nonzero);
    const __m128 unit = _mm_set1_ps(1.0f);
    const int empty = _mm_movemask_ps(_mm_or_ps(within, _mm_and_ps(nonzero, _mm_cmpge_ps(in, unit))));
    if (empty == 0xF)
        return empty;
    const __m128 out = shellRatios(rec->pl_out, rec->a_out, rec->b_out, faces, pr, pg, pb, nonzero);
    const int kept = _mm_movemask_ps(_mm_or_ps(_mm_andnot_ps(nonzero, all), _mm_cmple_ps(out, unit))) & ~empty;
    return empty | (kept << 4);
}
#endif

template<bool Float, bool NoRepl, bool Mask>
void directKeyer(const pixeli* fg, const pixeli* src, const pixeli* rep, const pixeli* mask, pixeli* out, int count,
    const fixcoef* rec)
{
    const float K[3] = { rec->center_r, rec->center_g, rec->center_b };
    // The integer keyers work against the backing colour truncated once
    // (kept far from the limits of int, so that no difference overflows).
    const auto truncated = [](float v) { return int(std::clamp<int64_t>(trunc64(v), -(int64_t(1) << 24), int64_t(1) << 24)); };
    const int Ki[3] = { truncated(K[0]), truncated(K[1]), truncated(K[2]) };
    const float tol = rec->tol16;
    const int tolInt = rec->tol16_int;
    const bool separate = src != fg;

    auto keyOne = [&](int i) {
        float w = 0.0f;
        if (mask != nullptr) {
            if (mask[i].g == 65535) {
                out[i] = pixeli { 0, 0, 0, 0 };
                return;
            }
            w = float(mask[i].g);
        }

        // Classifies one pixel; false when it is backing.
        Ratios t {};
        auto classify = [&](const pixeli& p) {
            int face = 0;
            if constexpr (Float)
                face = faceOf<float>(float(p.r) - K[0], float(p.g) - K[1], float(p.b) - K[2]);
            else
                face = faceOf<int>(int(p.r) - Ki[0], int(p.g) - Ki[1], int(p.b) - Ki[2]);
            t = ratiosFor(rec, face, float(p.r), float(p.g), float(p.b));
            return !(t.in >= 1.0f);
        };

        bool keyed = true;
        const pixeli& P0 = src[i];
        if constexpr (Float)
            keyed = !(tol > std::fabs(float(P0.r) - K[0]) && tol > std::fabs(float(P0.g) - K[1])
                && tol > std::fabs(float(P0.b) - K[2]));
        else
            keyed = !(std::abs(int(P0.r) - Ki[0]) < tolInt && std::abs(int(P0.g) - Ki[1]) < tolInt
                && std::abs(int(P0.b) - Ki[2]) < tolInt);
        if (keyed)
            keyed = classify(P0);
        const pixeli& P = separate ? fg[i] : P0;
        if (keyed && separate) {
            if constexpr (Float)
                keyed = !(std::fabs(float(P.r) - K[0]) < 1.0f && std::fabs(float(P.g) - K[1]) < 1.0f
                    && std::fabs(float(P.b) - K[2]) < 1.0f);
            else
                keyed = !(int(P.r) == Ki[0] && int(P.g) == Ki[1] && int(P.b) == Ki[2]);
            if (keyed)
                keyed = classify(P);
        }

        pixeli o { 0, 0, 0, 0 };
        if (keyed) {
            if (t.out <= 1.0f) {
                o = pixeli { P.r, P.g, P.b, 65535 };
            } else {
                float S[3];
                const float Pc[3] = { float(P.r), float(P.g), float(P.b) };
                for (int c = 0; c < 3; ++c) {
                    if constexpr (Float)
                        S[c] = K[c] + (Pc[c] - K[c]) * t.out;
                    else
                        S[c] = float(trunc64(float(Ki[c]) + (Pc[c] - float(Ki[c])) * t.out));
                }
                uint16_t col[3];
                if constexpr (NoRepl) {
                    for (int c = 0; c < 3; ++c)
                        col[c] = Float ? clamp16(S[c]) : limit16(trunc64(S[c]));
                } else {
                    const float R[3] = { rep ? float(rep[i].r) : 0.0f, rep ? float(rep[i].g) : 0.0f,
                        rep ? float(rep[i].b) : 0.0f };
                    const float mix = (1.0f - t.in) / (t.out - t.in);
                    for (int c = 0; c < 3; ++c) {
                        const float v = (std::max(0.0f, S[c]) - R[c]) * mix + R[c];
                        col[c] = Float ? clamp16(v) : limit16(trunc64(v));
                    }
                }
                uint16_t matte = 65535;
                if (t.midMark && t.mid > 1.0f) {
                    const float v = (1.0f - t.in) / (t.mid - t.in) * 65535.0f;
                    matte = Float ? clamp16(v) : limit16(trunc64(v));
                }
                o = pixeli { col[0], col[1], col[2], matte };
            }
        }
        if constexpr (Mask) {
            if (mask != nullptr)
                o.a = uint16_t((65535.0f - w) * (1.0f / 65535.0f) * float(o.a));
        }
        out[i] = o;
    };

    int i = 0;
#if defined(__SSE2__)
    // Runs of backing and of subject, most of a frame, four pixels at a
    // time: a pixel of the source that is backing leaves its output empty
    // whatever the rest; one within the outer shell is kept as it is when
    // the source is the foreground.
    if constexpr (Float) {
        if (mask == nullptr) {
            for (; i + 4 <= count; i += 4) {
                const int lanes = backingLanes(src + i, K, tol, rec);
                if (lanes == 0xF) {
                    out[i] = out[i + 1] = out[i + 2] = out[i + 3] = pixeli { 0, 0, 0, 0 };
                    continue;
                }
                for (int j = 0; j < 4; ++j) {
                    if (lanes & (1 << j))
                        out[i + j] = pixeli { 0, 0, 0, 0 };
                    else if ((lanes & (16 << j)) && !separate)
                        out[i + j] = pixeli { src[i + j].r, src[i + j].g, src[i + j].b, 65535 };
                    else
                        keyOne(i + j);
                }
            }
        }
    }
#endif
    for (; i < count; ++i)
        keyOne(i);
}

} // namespace

int drawtritable(int octant, int b, int c, int d, int e, int f, int g)
{
    return faceFromMagnitudes<int>(octant, b, c, d, e, f, g);
}

int drawtritable(int octant, float b, float c, float d, float e, float f, float g)
{
    return faceFromMagnitudes<float>(octant, b, c, d, e, f, g);
}

int face_of(float dr, float dg, float db)
{
    return faceOf<float>(dr, dg, db);
}

int face_of(int dr, int dg, int db)
{
    return faceOf<int>(dr, dg, db);
}

#define VORL_DIRECT_KEYER(name, F, R, M)                                                                         \
    void name(const pixeli* fg, const pixeli* src, const pixeli* rep, const pixeli* mask, pixeli* out, int count, \
        const fixcoef* record)                                                                                   \
    {                                                                                                            \
        directKeyer<F, R, M>(fg, src, rep, mask, out, count, record);                                            \
    }
VORL_DIRECT_KEYER(keyproc_0_0_0, false, false, false)
VORL_DIRECT_KEYER(keyproc_0_0_1, false, false, true)
VORL_DIRECT_KEYER(keyproc_0_1_0, false, true, false)
VORL_DIRECT_KEYER(keyproc_0_1_1, false, true, true)
VORL_DIRECT_KEYER(keyproc_1_0_0, true, false, false)
VORL_DIRECT_KEYER(keyproc_1_0_1, true, false, true)
VORL_DIRECT_KEYER(keyproc_1_1_0, true, true, false)
VORL_DIRECT_KEYER(keyproc_1_1_1, true, true, true)
#undef VORL_DIRECT_KEYER

void keyproc_rt(const pixeli* fg, const pixeli* src, const pixeli* rep, const pixeli*, pixeli* out, int count,
    const fixcoef* record)
{
    shared_keyRt()->pixelproc(fg, src, rep, out, record, count);
}

void keyproc_rt_extmask(const pixeli* fg, const pixeli* src, const pixeli* rep, const pixeli* mask, pixeli* out,
    int count, const fixcoef* record)
{
    if (mask != nullptr)
        shared_keyRt()->pixelproc_mask(fg, src, rep, mask, out, record, count);
    else
        shared_keyRt()->pixelproc(fg, src, rep, out, record, count);
}

void keyproc_rtplus(const pixeli* fg, const pixeli* src, const pixeli* rep, const pixeli*, pixeli* out, int count,
    const fixcoef* record)
{
    shared_keyRtPlus()->pixelproc(fg, src, rep, nullptr, out, record, count);
}

void keyproc_rtplus_extmask(const pixeli* fg, const pixeli* src, const pixeli* rep, const pixeli* mask, pixeli* out,
    int count, const fixcoef* record)
{
    shared_keyRtPlus()->pixelproc(fg, src, rep, mask, out, record, count);
}

rowkeyer_fn row_keyer_for(int32_t number)
{
    static const rowkeyer_fn table[] = { keyproc_0_0_0, keyproc_0_0_1, keyproc_0_1_0, keyproc_0_1_1, keyproc_1_0_0,
        keyproc_1_0_1, keyproc_1_1_0, keyproc_1_1_1, keyproc_rt, keyproc_rt_extmask, keyproc_rtplus,
        keyproc_rtplus_extmask };
    if (number < 1 || number > int32_t(std::size(table)))
        return nullptr;
    return table[number - 1];
}

void setcentercolor(const pixeli* pixel, fixcoef* record)
{
    record->center_r = float(pixel->r);
    record->center_g = float(pixel->g);
    record->center_b = float(pixel->b);
}

void makesphereshape(int radius, int shell, fixcoef* record)
{
    float* radii = shell == 0 ? record->l_in : (shell == 1 ? record->l_mid : record->l_out);
    for (int i = 0; i < 66; ++i)
        radii[i] = float(radius);
}

void remove_inconsistence(int edited, fixcoef* record)
{
    for (int i = 0; i < 66; ++i) {
        float& in = record->l_in[i];
        float& mid = record->l_mid[i];
        float& out = record->l_out[i];
        switch (edited) {
        case 0:
            if (mid < in)
                mid = in;
            if (mid > out)
                out = mid;
            break;
        case 1:
            if (in > mid)
                in = mid;
            if (mid > out)
                out = mid;
            break;
        case 2:
            if (mid > out)
                mid = out;
            if (in > mid)
                in = mid;
            break;
        default:
            break;
        }
    }
}

pixeli eval_median_pixel(pixeli p[9])
{
    for (int i = 0; i < 9; ++i) {
        const double l = 0.299 * p[i].r + 0.5864 * p[i].g + 0.1146 * p[i].b;
        p[i].a = uint16_t(std::clamp<int64_t>(int64_t(l), 0, 65535));
    }
    auto swapIf = [&](bool cond, int a, int b) {
        if (cond)
            std::swap(p[a], p[b]);
    };
    auto L = [&](int i) { return p[i].a; };
    swapIf(L(0) > L(3), 0, 3);
    swapIf(L(1) > L(4), 1, 4);
    swapIf(L(2) > L(5), 2, 5);
    swapIf(L(0) > L(1), 0, 1);
    swapIf(L(2) < L(0), 0, 2);
    swapIf(L(4) > L(5), 4, 5);
    swapIf(L(3) > L(5), 3, 5);
    swapIf(L(6) > L(1), 1, 6);
    swapIf(L(2) > L(3), 2, 3);
    swapIf(L(6) > L(2), 2, 6);
    swapIf(L(4) < L(6), 4, 6);
    swapIf(L(3) > L(4), 3, 4);
    swapIf(L(1) > L(4), 1, 4);
    swapIf(L(7) > L(1), 1, 7);
    swapIf(L(2) > L(3), 2, 3);
    swapIf(L(7) > L(2), 2, 7);
    swapIf(L(1) > L(3), 1, 3);
    swapIf(L(2) < L(1), 1, 2);
    swapIf(L(8) > L(2), 2, 8);
    swapIf(L(1) < L(8), 1, 8);
    return p[1];
}
