/*
 * Prepares a keying record and runs a key over a picture with it. The begin step turns the
 * record's flags and grain settings into a row keyer number and tolerances, and its three sets of
 * shell radii into face planes around the backing colour. The pass then builds a replacement
 * picture and a grain-filtered copy where the flags ask for them, and hands runs of pixels to the
 * chosen row keyer in bands of rows. The record is the shared state, so it must be begun before
 * row keying.
 */
#include "keyer/KeyPass.h"

#include "keyer/KeyBands.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellKey.h"

#include <algorithm>
#include <cstring>

namespace {

// Truncates toward zero and saturates, because converting a float outside the int32_t range is
// undefined in C++.
int32_t truncToInt32(float v)
{
    // The negated test also catches NaN, which fails every ordered comparison and gives 0 here.
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    // INT32_MAX has no exact float, so the bound is 2^31, the first value that no longer fits.
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(v);
}

// RTPlus wins over RT, and both win over the numbered keyers, whose float and no-replacement flags
// they ignore.
int32_t chooseRowKeyer(int32_t flag)
{
    const bool mask = (flag & kKeyFlagExternalMask) != 0;
    if (flag & kKeyFlagRTPlus)
        return mask ? kRowKeyerRTPlusExtmask : kRowKeyerRTPlus;
    if (flag & kKeyFlagRT)
        return mask ? kRowKeyerRTExtmask : kRowKeyerRT;
    // The three flags form a binary number, so the eight keyer constants must stay consecutive in
    // this order: float with a mask but with replacement gives 4 + 0 + 1 = 5.
    const int digits = ((flag & kKeyFlagFloat) ? 4 : 0) + ((flag & kKeyFlagNoReplacement) ? 2 : 0) + (mask ? 1 : 0);
    return kRowKeyer_0_0_0 + digits;
}

// Builds each triangular face from three vertices, each lying at its own axis's radius from the
// backing colour K, and stores its plane with two values precomputed at K.
void shellPlanes(fixcoef* rec, const float* radii, fixplane* planes, float* aTable, float* bTable)
{
    const float K[3] = { rec->center_r, rec->center_g, rec->center_b };
    for (int f = 0; f < 128; ++f) {
        float P[3][3];
        for (int v = 0; v < 3; ++v) {
            const int axis = surax[f][v];
            for (int c = 0; c < 3; ++c)
                P[v][c] = K[c] + radii[axis] * axtable[axis][c];
        }
        // The cross product of these two edges is the face normal; swapping them would flip the
        // sign of every plane value. It is not normalised, so plane values are scaled distances.
        const float u[3] = { P[2][0] - P[0][0], P[2][1] - P[0][1], P[2][2] - P[0][2] };
        const float w[3] = { P[1][0] - P[0][0], P[1][1] - P[0][1], P[1][2] - P[0][2] };
        fixplane pl;
        pl.k = u[1] * w[2] - u[2] * w[1];
        pl.l = u[2] * w[0] - u[0] * w[2];
        pl.m = u[0] * w[1] - u[1] * w[0];
        pl.n = -(pl.k * P[0][0] + pl.l * P[0][1] + pl.m * P[0][2]);
        planes[f] = pl;
        // The negated plane value at K. As bTable holds the normal's dot product with K, the two
        // entries sum to -n, apart from rounding.
        aTable[f] = -(pl.k * K[0] + pl.l * K[1] + pl.m * K[2] + pl.n);
        bTable[f] = pl.k * K[0] + pl.l * K[1] + pl.m * K[2];
    }
}

} // namespace

int keycoef_begin(fixcoef* record)
{
    // The per-pass keyer object of the stored layout is never made: the row
    // keyers key with the class singletons, so the slot stays empty.
    record->pass_keyer = 0;
    record->tol16 = 1.0f;
    record->tol16_int = 1;
    record->tol8 = 1.0f;
    record->tol8_int = 1;
    // A level whose filter is zero keeps the tolerances of 1. Otherwise a grain tolerance of 0.01
    // gives 656.35 and 656 for 16 bits, 3.55 and 3 for 8 bits.
    if (grainFilterFor(record->grain_level) != 0.0f) {
        const float g = record->grain_tolerance;
        record->tol16 = 65535.0f * g + 1.0f;
        record->tol16_int = truncToInt32(record->tol16);
        record->tol8 = 255.0f * g + 1.0f;
        record->tol8_int = truncToInt32(record->tol8);
    }

    record->row_keyer = kRowKeyerNone;
    record->row_keyer8 = 0;
    record->row_keyer = chooseRowKeyer(record->flag);

    record->pass_center[0] = record->center_r;
    record->pass_center[1] = record->center_g;
    record->pass_center[2] = record->center_b;

    const float* inner = record->l_in;
    const float* middle = record->l_mid;
    const float* outer = record->l_out;
    // All-middle is tested first, so it prevails when both flags are set.
    if (record->flag & kKeyFlagAllMiddle) {
        inner = outer = record->l_mid;
    } else if (record->flag & kKeyFlagInnerMiddle) {
        outer = record->l_mid;
    }
    shellPlanes(record, inner, record->pl_in, record->a_in, record->b_in);
    shellPlanes(record, middle, record->pl_mid, record->a_mid, record->b_mid);
    shellPlanes(record, outer, record->pl_out, record->a_out, record->b_out);

    if (record->flag & kKeyFlagRTPlus)
        shared_keyRtPlus()->translate(record);
    if (record->flag & kKeyFlagRT)
        shared_keyRt()->translate(record);
    return 1;
}

// The background argument is ignored. With no row keyer for the stored number, the output stays
// untouched and the result is still 1.
int keyproc(const pixeli* fg, const pixeli*, const pixeli* src, const pixeli* rep, const pixeli* mask, pixeli* out,
    int count, fixcoef* record)
{
    if (rowkeyer_fn keyer = row_keyer_for(record->row_keyer))
        keyer(fg, src, rep, mask, out, count, record);
    return 1;
}

void doKeyProc(const pixeli* fg, pixeli* out, const pixeli* bg, const pixeli* mask, int width, int height,
    fixcoef* record, const keymargins* margins)
{
    if (fg == nullptr || out == nullptr || record == nullptr || width <= 0 || height <= 0)
        return;
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    // Dividing first keeps w * h from wrapping. The INT32_MAX limit lets a whole band's pixel
    // count fit the int that keyproc takes.
    if (w > SIZE_MAX / h || w * h > size_t(INT32_MAX))
        return;
    const size_t n = w * h;
    const int32_t flag = record->flag;
    // Every per-pixel step runs in bands of rows.
    auto rows = [&](auto&& work) { runKeyBands(long(h), [&](long first, long last) { work(size_t(first), size_t(last)); }); };

    // The simulated render (0x80000) is not part of this engine: such a
    // record keys the foreground as captured.
    if (flag & kKeyFlagPassThrough) {
        rows([&](size_t y0, size_t y1) {
            for (size_t i = y0 * w; i < y1 * w; ++i)
                out[i] = pixeli { fg[i].r, fg[i].g, fg[i].b, 65535 };
        });
        return;
    }
    // Mask shapes are never attached to a record (a stored list reference is
    // stale), so a pass that asks for them has none and writes nothing.
    if (flag & kKeyFlagMaskShapes)
        return;

    // Both start null so that releaseAll can serve every exit, whichever buffers exist by then.
    pixeli* rep = nullptr;
    pixeli* grain = nullptr;
    auto releaseAll = [&] {
        key_release(rep);
        key_release(grain);
    };

    const bool noReplacement = (flag & kKeyFlagNoReplacement) != 0;
    if (!noReplacement) {
        rep = static_cast<pixeli*>(key_allocate(n, sizeof(pixeli)));
        if (rep == nullptr)
            return;
        if (!(flag & kKeyFlagFixedReplacement)) {
            if (bg != nullptr) {
                // The blur works in place, so it gets a copy and the caller's background stays
                // unchanged.
                rows([&](size_t y0, size_t y1) { std::memcpy(rep + y0 * w, bg + y0 * w, (y1 - y0) * w * sizeof(pixeli)); });
                if (!tryDefocus(rep, width, height, 30)) {
                    releaseAll();
                    return;
                }
            } else {
                rows([&](size_t y0, size_t y1) { std::memset(rep + y0 * w, 0, (y1 - y0) * w * sizeof(pixeli)); });
            }
        } else {
            const pixeli fixed { record->trans.r, record->trans.g, record->trans.b, 0 };
            rows([&](size_t y0, size_t y1) { std::fill(rep + y0 * w, rep + y1 * w, fixed); });
        }
    }

    const pixeli* src = fg;
    // Only the copy is filtered; the row keyer receives the untouched foreground as well as this
    // source.
    if ((flag & kKeyFlagGrain) && width > 1 && height > 1) {
        grain = static_cast<pixeli*>(key_allocate(n, sizeof(pixeli)));
        if (grain == nullptr) {
            releaseAll();
            return;
        }
        rows([&](size_t y0, size_t y1) { std::memcpy(grain + y0 * w, fg + y0 * w, (y1 - y0) * w * sizeof(pixeli)); });
        if (!tryRemoveGrain(grain, width, height, record, margins)) {
            releaseAll();
            return;
        }
        src = grain;
    }

    // Without a mask map the row keyer must not scale by one. The record is
    // only read while the bands run.
    if (mask == nullptr)
        record->flag = flag & ~kKeyFlagExternalMask;

    const bool anyMargin = margins != nullptr
        && (margins->left != 0 || margins->right != 0 || margins->top != 0 || margins->bottom != 0);
    if (width > 1 && height > 1 && anyMargin) {
        // Negative margins count as none; margins that leave nothing key nothing.
        const int left = std::max(margins->left, 0);
        const int right = std::max(margins->right, 0);
        const int top = std::max(margins->top, 0);
        const int bottom = std::max(margins->bottom, 0);
        // Signed 64-bit arithmetic lets oversized margins go negative: width 100 with margins 60
        // and 50 gives -10, and no pixel is keyed.
        const int64_t run = int64_t(width) - left - right;
        rows([&](size_t y0, size_t y1) {
            if (bg != nullptr)
                std::memcpy(out + y0 * w, bg + y0 * w, (y1 - y0) * w * sizeof(pixeli));
            else
                std::memset(out + y0 * w, 0, (y1 - y0) * w * sizeof(pixeli));
            if (run <= 0)
                return;
            // Intersects the band with the rows inside the margins. For height 10, top 2 and
            // bottom 3, rows 2 to 6 are keyed, so a band of rows 4 to 7 keys 4 to 6.
            const int64_t from = std::max<int64_t>(top, int64_t(y0));
            const int64_t to = std::min<int64_t>(int64_t(height) - 1 - bottom, int64_t(y1) - 1);
            for (int64_t y = from; y <= to; ++y) {
                const size_t at = size_t(y) * w + size_t(left);
                keyproc(fg + at, bg ? bg + at : nullptr, src + at, rep ? rep + at : nullptr,
                    mask ? mask + at : nullptr, out + at, int(run), record);
            }
        });
    } else {
        rows([&](size_t y0, size_t y1) {
            const size_t at = y0 * w;
            keyproc(fg + at, bg ? bg + at : nullptr, src + at, rep ? rep + at : nullptr, mask ? mask + at : nullptr,
                out + at, int((y1 - y0) * w), record);
        });
    }

    // Puts back the mask bit that may have been cleared above, so the caller's record keeps its
    // flags for the next pass.
    record->flag = flag;
    if (!noReplacement) {
        // Fully transparent pixels take the replacement colour and keep A at 0. This includes
        // pixels outside the margins whose copied background A is 0, and it must run before rep is
        // released.
        rows([&](size_t y0, size_t y1) {
            for (size_t i = y0 * w; i < y1 * w; ++i) {
                if (out[i].a == 0) {
                    out[i].r = rep[i].r;
                    out[i].g = rep[i].g;
                    out[i].b = rep[i].b;
                }
            }
        });
    }
    releaseAll();
}

int keycoef_finish(fixcoef* record)
{
    record->pass_keyer = 0;
    return 1;
}
