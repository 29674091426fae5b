#include "keyer/RowKeyers.h"
#include "keyer/KeyMath.h"

#include "keyer/ShellKey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

template<typename T>
int faceFromMagnitudes(int octant, T b, T c, T d, T e, T f, T g)
{
    const float fb = float(b), fc = float(c), fd = float(d), fe = float(e), ff = float(f), fg = float(g);
    if (b > c) {
        if (fb > 3.0f * fc)
            return octant;
        if (3.0f * fd > fe)
            return octant + 32;
        if (3.0f * ff > fg)
            return octant + 64;
        return octant + 96;
    }
    if (d > e) {
        const int base = octant + 8;
        if (3.0f * fb > fc)
            return base;
        if (fd > 3.0f * fe)
            return base + 32;
        if (3.0f * ff > fg)
            return base + 64;
        return base + 96;
    }
    if (f > g) {
        const int base = octant + 16;
        if (3.0f * fb > fc)
            return base;
        if (3.0f * fd > fe)
            return base + 32;
        if (ff > 3.0f * fg)
            return base + 64;
        return base + 96;
    }
    const int base = octant + 24;
    if (fc > 3.0f * fb)
        return base;
    if (fe > 3.0f * fd)
        return base + 32;
    if (fg > 3.0f * ff)
        return base + 64;
    return base + 96;
}

template<typename T>
int faceOf(T dr, T dg, T db)
{
    const int octant = (dr > 0 ? 1 : 0) + (dg > 0 ? 2 : 0) + (db > 0 ? 4 : 0);
    const T R = dr < 0 ? -dr : dr;
    const T G = dg < 0 ? -dg : dg;
    const T B = db < 0 ? -db : db;
    switch (octant) {
    case 0:
    case 3:
    case 5:
    case 6:
        return faceFromMagnitudes<T>(octant, G, B + R, R, B + G, B, G + R);
    default:
        return faceFromMagnitudes<T>(octant, G, B + R, B, G + R, R, B + G);
    }
}

struct Ratios {
    float in;
    float mid;
    float out;
    bool midMark;
};

Ratios ratiosFor(const fixcoef* rec, int face, float pr, float pg, float pb)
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

uint16_t clampf16(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 65535.0f)
        return 65535;
    return uint16_t(v);
}

template<bool Float, bool NoRepl, bool Mask>
void directKeyer(const pixeli* fg, const pixeli* src, const pixeli* rep, const pixeli* mask, pixeli* out, int count,
    const fixcoef* rec)
{
    const float K[3] = { rec->center_r, rec->center_g, rec->center_b };
    // The integer keyers work against the backing colour truncated once.
    const int Ki[3] = { int(trunc64(K[0])), int(trunc64(K[1])), int(trunc64(K[2])) };
    const float tol = rec->tol16;
    const int tolInt = rec->tol16_int;
    const bool separate = src != fg;

    for (int i = 0; i < count; ++i) {
        float w = 0.0f;
        if (mask != nullptr) {
            if (mask[i].g == 65535) {
                out[i] = pixeli { 0, 0, 0, 0 };
                continue;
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
                        col[c] = Float ? clampf16(S[c]) : limit16(trunc64(S[c]));
                } else {
                    const float R[3] = { rep ? float(rep[i].r) : 0.0f, rep ? float(rep[i].g) : 0.0f,
                        rep ? float(rep[i].b) : 0.0f };
                    const float mix = (1.0f - t.in) / (t.out - t.in);
                    for (int c = 0; c < 3; ++c) {
                        const float v = (std::max(0.0f, S[c]) - R[c]) * mix + R[c];
                        col[c] = Float ? clampf16(v) : limit16(trunc64(v));
                    }
                }
                uint16_t matte = 65535;
                if (t.midMark && t.mid > 1.0f) {
                    const float v = (1.0f - t.in) / (t.mid - t.in) * 65535.0f;
                    matte = Float ? clampf16(v) : limit16(trunc64(v));
                }
                o = pixeli { col[0], col[1], col[2], matte };
            }
        }
        if constexpr (Mask) {
            if (mask != nullptr)
                o.a = uint16_t((65535.0f - w) * (1.0f / 65535.0f) * float(o.a));
        }
        out[i] = o;
    }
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
