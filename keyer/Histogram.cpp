#include "keyer/Histogram.h"

#include "keyer/KeyMath.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellEdits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBins = 256;
// The edits see at most this many colours of one range.
constexpr int64_t kListCap = 10000;

// Where entry `ordinal` of a list of `total` colours goes when the list is
// thinned: up to two places (the kept entry 9,999 may also be a step
// multiple); answers how many.
int thinnedPlaces(int64_t ordinal, int64_t total, int places[2])
{
    if (total <= kListCap) {
        places[0] = int(ordinal);
        return 1;
    }
    const int64_t step = total / kListCap;
    int n = 0;
    if (ordinal == 0)
        places[n++] = 0;
    if (ordinal % step == 0) {
        const int64_t k = ordinal / step;
        if (k >= 1 && k <= kListCap - 2)
            places[n++] = int(k);
    }
    if (ordinal == kListCap - 1)
        places[n++] = int(kListCap - 1);
    return n;
}

// The sample grid of histogram_proc: every stepX-th pixel of every stepY-th
// row, visited row by row.
struct Grid {
    const pixeli* image;
    int width;
    int stepX;
    int stepY;
    int64_t columns;
    int64_t rows;

    int64_t size() const { return columns * rows; }

    // Calls visit(pixel) for every grid pixel in order.
    template<typename Visit>
    void forEach(Visit visit) const
    {
        for (int64_t gy = 0; gy < rows; ++gy) {
            const pixeli* row = image + gy * stepY * int64_t(width);
            for (int64_t gx = 0; gx < columns; ++gx)
                visit(row[gx * stepX]);
        }
    }
};

struct Frame {
    float U[4];
    float V[4];

    int distance(const pixeli& p) const { return int(float(p.r) * U[0] + float(p.g) * U[1] + float(p.b) * U[2] + U[3]); }
    int side(const pixeli& p) const { return int(float(p.r) * V[0] + float(p.g) * V[1] + float(p.b) * V[2] + V[3]); }
};

// Each grid pixel's histogram bin along the mean direction (cosine, sine) of
// the frame, found a row at a time (a loop the compiler can vectorise) into a
// row buffer from the allocator pair.
class BinnedGrid {
public:
    BinnedGrid(const Grid& grid, const Frame& frame, float cosine, float sine)
        : m_grid(grid)
        , m_frame(frame)
        , m_cosine(cosine)
        , m_sine(sine)
        , m_row(static_cast<int32_t*>(key_allocate(size_t(grid.columns), sizeof(int32_t))))
    {
    }
    ~BinnedGrid() { key_release(m_row); }
    BinnedGrid(const BinnedGrid&) = delete;
    BinnedGrid& operator=(const BinnedGrid&) = delete;

    bool ready() const { return m_row != nullptr; }

    // |L| and |K| stay below 2^18 for 16-bit colours, so the projection fits an int.
    int project(int L, int K) const { return int(float(L) * m_cosine + float(K) * m_sine); }

    // Calls visit(pixel, bin) for every grid pixel in order.
    template<typename Visit>
    void forEach(Visit visit) const
    {
        const int64_t columns = m_grid.columns;
        const int stepX = m_grid.stepX;
        for (int64_t gy = 0; gy < m_grid.rows; ++gy) {
            const pixeli* row = m_grid.image + gy * m_grid.stepY * int64_t(m_grid.width);
            if (stepX == 1)
                binRow(row, columns, 1);
            else
                binRow(row, columns, stepX);
            for (int64_t gx = 0; gx < columns; ++gx)
                visit(row[gx * stepX], int(m_row[gx]));
        }
    }

private:
    void binRow(const pixeli* row, int64_t columns, int stepX) const
    {
        for (int64_t gx = 0; gx < columns; ++gx) {
            const pixeli& p = row[gx * stepX];
            const int P = project(m_frame.distance(p), m_frame.side(p));
            m_row[gx] = histogram_bin(P);
        }
    }

    const Grid& m_grid;
    const Frame& m_frame;
    float m_cosine;
    float m_sine;
    int32_t* m_row;
};

// One of the edit lists of the foreground step: the grid pixels whose bin
// lies in [lowest, highest] (spill lists: that are also bright spill
// colours), thinned to at most 10,000 in grid order. Spill colours enter the
// list bleached.
struct EditList {
    bool active { false };
    int lowest { 0 };
    int highest { -1 };
    bool spill { false };
    int64_t total { 0 };
    pixeli* colours { nullptr };
    int size { 0 };
};

bool takes(const EditList& list, int bin, const pixeli& p, const pixeli* backing)
{
    if (!list.active || bin < list.lowest || bin > list.highest)
        return false;
    if (!list.spill)
        return true;
    return int(p.r) + int(p.g) + int(p.b) >= 30720 && is_spill_colour(p.r, p.g, p.b, backing, 1.02);
}

// Fills the lists in two walks over the grid: one counts each list's colours,
// the other stores only those the thinning keeps. A list whose buffer cannot
// be had stays empty.
template<size_t N>
void collectLists(const BinnedGrid& grid, const pixeli* backing, EditList (&lists)[N])
{
    grid.forEach([&](const pixeli& p, int bin) {
        for (EditList& list : lists)
            if (takes(list, bin, p, backing))
                ++list.total;
    });
    bool any = false;
    for (EditList& list : lists) {
        if (list.total == 0)
            continue;
        const int64_t kept = std::min(list.total, kListCap);
        list.colours = static_cast<pixeli*>(key_allocate(size_t(kept), sizeof(pixeli)));
        if (list.colours != nullptr) {
            list.size = int(kept);
            any = true;
        }
    }
    if (!any)
        return;
    int64_t ordinal[N] {};
    grid.forEach([&](const pixeli& p, int bin) {
        for (size_t l = 0; l < N; ++l) {
            EditList& list = lists[l];
            if (list.colours == nullptr || !takes(list, bin, p, backing))
                continue;
            int places[2];
            const int n = thinnedPlaces(ordinal[l]++, list.total, places);
            if (n == 0)
                continue;
            pixeli c = p;
            if (list.spill)
                bleach(&p, backing, &c, 1.0f, 1.02f);
            for (int k = 0; k < n; ++k)
                list.colours[places[k]] = c;
        }
    });
}

// The "D[i] / 7" slopes of the searches, with their rising-edge test.
bool risingEdge(const int32_t* D, int i)
{
    const int here = D[i] / 7;
    return here > 0 && here > D[i - 1] / 7 && here >= D[i + 1] / 7;
}

bool fallingEdge(const int32_t* D, int i)
{
    const int here = D[i] / 7;
    return here < -40 && here < D[i + 1] / 7 && here <= D[i - 1] / 7;
}

} // namespace

void hgram::smooth()
{
    if (bins == nullptr || count < 2)
        return;
    int32_t next[kBins];
    int32_t* smoothed = count <= kBins ? next : new int32_t[size_t(count)];
    for (int i = 1; i <= count - 2; ++i)
        smoothed[i] = (bins[i - 1] + 2 * bins[i] + bins[i + 1]) / 4;
    smoothed[0] = (3 * bins[0] + bins[1]) / 4;
    smoothed[count - 1] = (3 * bins[count - 1] + bins[count - 2]) / 4;
    std::memcpy(bins, smoothed, size_t(count) * sizeof(int32_t));
    if (smoothed != next)
        delete[] smoothed;
}

void pix_backcolor_proc(const pixeli* backing, float U[4], float V[4])
{
    const float br = float(backing->r) / 65535.0f;
    const float bg = float(backing->g) / 65535.0f;
    const float bb = float(backing->b) / 65535.0f;
    const float c = -0.8164966f * br + 0.40824828f * bg + 0.40824828f * bb;
    const float a = -0.70710677f * bg + 0.70710677f * bb;
    const float d = std::sqrt(c * c + a * a);
    if (double(d) >= 0.00001) {
        const float cp = -c / d;
        const float ap = -a / d;
        U[0] = -0.8164966f * cp;
        U[1] = 0.40824828f * cp - 0.70710677f * ap;
        U[2] = 0.70710677f * ap + 0.40824828f * cp;
        V[0] = -0.8164966f * ap;
        V[1] = 0.40824828f * ap + 0.70710677f * cp;
        V[2] = 0.40824828f * ap - 0.70710677f * cp;
    } else {
        U[0] = 0;
        U[1] = -0.70710677f;
        U[2] = 0.70710677f;
        V[0] = -0.8164966f;
        V[1] = 0.40824828f;
        V[2] = 0.40824828f;
    }
    U[3] = 65535.0f * d;
    V[3] = 0;
}

bool is_spill_colour(int r, int g, int b, const pixeli* backing, double factor)
{
    if (backing->b > backing->g && backing->b > backing->r)
        return b > factor * g && b > factor * r;
    if (backing->g > backing->b && backing->g > backing->r) {
        if (g > 2 * b)
            return 1.2 * g > r;
        return g > factor * b && g > factor * r;
    }
    return r > b && r > g;
}

void bleach(const pixeli* colour, const pixeli* backing, pixeli* out, float strength, float factor)
{
    const float du = float(colour->r) - float(backing->r);
    const float dv = float(colour->g) - float(backing->g);
    const float dw = float(colour->b) - float(backing->b);
    const float len = std::sqrt(du * du + dv * dv + dw * dw);
    if (!(len > 0.0f)) {
        // The backing colour itself has no direction to move in.
        out->r = colour->r;
        out->g = colour->g;
        out->b = colour->b;
        return;
    }
    const float u[3] = { du / len, dv / len, dw / len };
    int x = colour->r, y = colour->g, z = colour->b;
    float step = 32768.0f;
    float w = 1.0f;
    for (int round = 0; round < 15; ++round) {
        x = int(float(x) + step * u[0] * w);
        y = int(float(y) + step * u[1] * w);
        z = int(float(z) + step * u[2] * w);
        const bool inside = x >= 0 && x <= 65535 && y >= 0 && y <= 65535 && z >= 0 && z <= 65535
            && x + y + z >= 30720 && is_spill_colour(x, y, z, backing, double(factor));
        w = inside ? 1.0f : -1.0f;
        step *= 0.5f;
    }
    auto moved = [&](int reached, uint16_t from) {
        return limit16(trunc64(float(reached - int(from)) * strength + float(from)));
    };
    out->r = moved(x, colour->r);
    out->g = moved(y, colour->g);
    out->b = moved(z, colour->b);
}

int histogram_bin(int projection)
{
    if (projection <= 0)
        return 128;
    return (1024 - (projection >> 6)) >> 3;
}

int thin_colour_list(pixeli* list, int count)
{
    if (count <= kListCap)
        return count;
    // Entry k takes from k x step >= k, so walking upward reads every source
    // before it is overwritten; entry 9,999 keeps its own colour.
    for (int64_t ordinal = 1; ordinal < count; ++ordinal) {
        int places[2];
        const int n = thinnedPlaces(ordinal, count, places);
        for (int k = 0; k < n; ++k)
            if (places[k] != ordinal)
                list[places[k]] = list[ordinal];
    }
    return int(kListCap);
}

int histogram_proc(const pixeli* backing, pixeli* image, int width, int height, fixcoef* record, bool doBackground,
    bool doForeground, float bgWiden, float fgWiden, bool skipBackground, bool midShell, int stepX, int stepY)
{
    if (image == nullptr || width <= 0 || height <= 0 || stepX <= 0 || stepY <= 0)
        return 0;
    const Grid grid { image, width, stepX, stepY, (int64_t(width) + stepX - 1) / stepX,
        (int64_t(height) + stepY - 1) / stepY };
    const int64_t n = grid.size();

    // 1-2. The chroma frame and the grid's mean direction in it.
    Frame frame;
    pix_backcolor_proc(backing, frame.U, frame.V);
    float sumL = 0;
    float sumK = 0;
    grid.forEach([&](const pixeli& p) {
        sumL += float(frame.distance(p));
        sumK += float(frame.side(p));
    });
    const int mL = int(trunc64(sumL / float(n)));
    const int mK = int(trunc64(sumK / float(n)));
    const float r = std::sqrt(float(mL) * float(mL) + float(mK) * float(mK));
    float cosine = 1;
    float sine = 0;
    if (std::fabs(double(r)) >= 0.00001) {
        cosine = float(mL) / r;
        sine = float(mK) / r;
    }
    // 3. The histogram of the grid pixels' bins. The passes below find each
    // pixel's bin again rather than keep one per pixel: cheaper than touching
    // a buffer the size of the image.
    const BinnedGrid binned(grid, frame, cosine, sine);
    if (!binned.ready())
        return 0;
    int32_t bin[kBins] {};
    binned.forEach([&](const pixeli&, int b) {
        if (b >= 0 && b < kBins)
            ++bin[b];
    });
    int64_t total = 0;
    for (int32_t count : bin)
        total += count;
    if (total == 0) {
        // Every projection lies beyond the histogram: there is nothing to
        // find a foreground or spill range in.
        return 0;
    }
    const float scale = 21600.0f / float(total);
    for (int32_t& count : bin)
        count = int32_t(float(count) * scale);

    // 4-6. The grey colours' bin, smoothing, slopes.
    const int z = histogram_bin(binned.project(int(trunc64(frame.U[3])), int(trunc64(frame.V[3]))));
    const int lo = 132 - (132 - z) / 2;
    hgram histogram { bin, kBins };
    for (int k = 0; k < 4; ++k)
        histogram.smooth();
    int first = kBins - 1;
    for (int i = 0; i < kBins; ++i) {
        if (bin[i] != 0) {
            first = i;
            break;
        }
    }
    int32_t D[kBins];
    for (int i = 0; i <= 253; ++i)
        D[i] = bin[i + 1] - bin[i];
    D[254] = bin[254];
    D[255] = bin[255];

    // 7. Background edge, foreground edge, foreground start.
    int jA = lo;
    for (int i = std::max(lo + 1, 1); i <= 253; ++i) {
        if (risingEdge(D, i)) {
            jA = i;
            break;
        }
    }
    int jB = lo;
    for (int i = std::min(lo + 1, 254); i >= 1; --i) {
        if (fallingEdge(D, i)) {
            jB = i;
            break;
        }
    }
    int kC = first;
    for (int i = first + 1; i <= 253; ++i) {
        if (risingEdge(D, i)) {
            kC = i;
            break;
        }
    }

    // 8-9. Widening of the two ranges.
    int top = 131;
    if (doBackground && jA <= 131 && bgWiden != 0.0f) {
        const float t = (float(131 - jA) + 1.0f) * bgWiden;
        jA = int(trunc64(float(jA) - t));
        top = int(trunc64(t + 131.0f));
        if (jA > top)
            doBackground = false;
    }
    if (doForeground && kC <= jB && fgWiden != 0.0f) {
        const float t = (float(jB - kC) + 1.0f) * fgWiden;
        kC = int(trunc64(float(kC) - t));
        jB = int(trunc64(t + float(jB)));
        if (kC > jB)
            doForeground = false;
    }

    bool used = false;
    // 10. Background: the inner shell grows over each background pixel.
    if (doBackground) {
        if (doForeground)
            doForeground = jB < jA;
        if (!skipBackground) {
            binned.forEach([&](const pixeli& p, int b) {
                if (b < jA || b > top)
                    return;
                pixeli sample = p;
                jut_in(&sample, 1, 1, record);
                remove_inconsistence(0, record);
                used = true;
            });
        }
    }

    // 11. Foreground and spill: the middle shell (when asked) and the outer
    // shell dented by the foreground, then the outer shell widened over the
    // spill band.
    if (doForeground) {
        const int hiFG = std::min(z, jB);
        const int mid = (lo + z) / 2;
        EditList lists[3];
        lists[0] = EditList { midShell, kC, jB, false };
        lists[1] = EditList { true, kC, hiFG, false };
        lists[2] = EditList { true, hiFG, mid, true };
        collectLists(binned, backing, lists);
        void (*const edits[3])(pixeli*, int, int, fixcoef*) = { dnt_mid, dnt_out, jut_out };
        for (int l = 0; l < 3; ++l) {
            if (lists[l].colours == nullptr)
                continue;
            edits[l](lists[l].colours, lists[l].size, 1, record);
            remove_inconsistence(2, record);
            key_release(lists[l].colours);
            used = true;
        }
    }
    return used ? 1 : 0;
}

int select_fg_histogram(pixeli* image, int width, int height, fixcoef* record, bool midShell)
{
    const pixeli backing { limit16(trunc64(record->center_r)), limit16(trunc64(record->center_g)),
        limit16(trunc64(record->center_b)), 0 };
    return histogram_proc(&backing, image, width, height, record, false, true, 0.0f, 0.0f,
        (record->flag & kKeyFlagSimRender) != 0, midShell, 1, 1);
}
