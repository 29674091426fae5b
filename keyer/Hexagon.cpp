/*
 * Bends a seven-vertex height field toward one sample at a time. A call picks the wedge under the
 * sample, compares the plane there with the sample's height, and then searches for a tilt of a
 * plane through the sample. Only that wedge's three heights change, but neighbouring wedges share
 * them, so later samples start from the result of earlier ones. Edge flags accumulate until
 * cleared.
 */
#include "keyer/Hexagon.h"

#include <algorithm>
#include <cmath>

namespace {

// Vertex positions in the plane: the centre, then the corners counter-clockwise
// from (1, 0).
constexpr double kX[7] = { 0, 1, 0.5, -0.5, -1, -0.5, 0.5 };
constexpr double kY[7] = { 0, 0, 1, 1, 0, -1, -1 };

struct Slopes {
    double x;
    double y;
};

// Descent slopes of the plane through three vertices at the given heights.
Slopes slopesThrough(int a, double za, int b, double zb, int c, double zc)
{
    // Equals 1 for the centre and two successive corners, so it cannot be zero there. Heights 0.8,
    // 0.6, 0.4 at vertices 0, 1, 2 give slopes 0.2 and 0.3.
    const double det = (kX[b] - kX[a]) * (kY[c] - kY[a]) - (kY[b] - kY[a]) * (kX[c] - kX[a]);
    Slopes s;
    s.x = ((kY[b] - kY[a]) * (zc - za) - (kY[c] - kY[a]) * (zb - za)) / det;
    s.y = ((zb - za) * (kX[c] - kX[a]) - (kX[b] - kX[a]) * (zc - za)) / det;
    return s;
}

// Height at vertex k of the plane through (px, py, pz) with descent slopes s.
double heightAt(int k, const double point[3], Slopes s)
{
    return point[2] - ((kX[k] - point[0]) * s.x + (kY[k] - point[1]) * s.y);
}

// A weighted mean of three heights that leans toward the larger ones.
double mean3(double a, double b, double c)
{
    const double lo = std::min({ a, b, c });
    const double hi = std::max({ a, b, c });
    if (!(hi > lo))
        return lo;
    const double mid = a + b + c - lo - hi;
    // Reduces to the plain average: 0, 0.3 and 0.6 give 0.3. Equal heights returned earlier
    // because this divides by their spread.
    return lo + ((mid - lo) / (hi - lo) + 1.0) * (hi - lo) * 0.33333333;
}

// The change of volume under the field when the heights h replace z.
double volumeChange(const double h[7], const double z[7])
{
    static const int wedges[6][2] = { { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 1 } };
    double dV = 0;
    // Each wedge has base area 0.5. All six are summed because a moved centre changes every one.
    for (const auto& w : wedges)
        dV += 0.5 * mean3(h[0], h[w[0]], h[w[1]]) - 0.5 * mean3(z[0], z[w[0]], z[w[1]]);
    return dV;
}

bool outsideUnit(double v) { return v < 0.0 || v > 1.0; }

} // namespace

Hexagon::Hexagon(const double heights[7])
{
    for (int k = 0; k < 7; ++k)
        m_height[k] = heights[k];
}

void Hexagon::clearEdgeFlags()
{
    for (int k = 0; k < 7; ++k) {
        m_spokeMoved[k] = false;
        m_rimMoved[k] = false;
    }
}

void Hexagon::convergence(const double point[3], HexDir direction)
{
    const double px = point[0];
    const double py = point[1];
    const double pz = point[2];

    // The wedge (V0, Vb, Vv) the point falls into.
    int b = 0;
    int v = 0;
    // The lines y = 2x and y = -2x run through the corners, so sign tests suffice: (0.5, 0.2)
    // lands in wedge 1, 2.
    if (py > 0) {
        if (py < 2 * px)
            b = 1, v = 2;
        else if (py > -2 * px)
            b = 2, v = 3;
        else
            b = 3, v = 4;
    } else {
        if (2 * px < py)
            b = 4, v = 5;
        else if (py < -2 * px)
            b = 5, v = 6;
        else
            b = 6, v = 1;
    }

    const double* z = m_height;
    const Slopes field = slopesThrough(0, z[0], b, z[b], v, z[v]);
    const double F = z[0] - (px * field.x + py * field.y);
    const double diff = F - pz;
    if (-0.001 < diff && diff < 0.001)
        return;
    const bool raise = direction == Raise;
    // A field at 0.64 under a sample at 0.7 gives diff -0.06: Raise goes on, Lower returns.
    if (raise ? !(diff <= 0) : !(diff > 0))
        return;

    double h[7];
    std::copy(z, z + 7, h);
    Slopes s { 0, 0 };
    double c = 0, e = 0, d = 0;
    constexpr double delta = 0.017;
    for (int round = 0; round < 500; ++round) {
        c = heightAt(0, point, s);
        e = heightAt(b, point, s);
        d = heightAt(v, point, s);
        // Heights must stay within 0..1, so the plane is refitted to the clamped values and the
        // next round tries again.
        if (outsideUnit(c) || outsideUnit(e) || outsideUnit(d)) {
            c = std::clamp(c, 0.0, 1.0);
            e = std::clamp(e, 0.0, 1.0);
            d = std::clamp(d, 0.0, 1.0);
            s = slopesThrough(0, c, b, e, v, d);
            continue;
        }
        // Keeps a raise from lowering a vertex, and a lowering from lifting one.
        if (raise) {
            c = std::max(c, z[0]);
            e = std::max(e, z[b]);
            d = std::max(d, z[v]);
        } else {
            c = std::min(c, z[0]);
            e = std::min(e, z[b]);
            d = std::min(d, z[v]);
        }
        const Slopes t = slopesThrough(0, c, b, e, v, d);
        const Slopes trials[4] = { { t.x - delta, t.y }, { t.x + delta, t.y }, { t.x, t.y - delta }, { t.x, t.y + delta } };
        double dV[4];
        for (int k = 0; k < 4; ++k) {
            h[0] = heightAt(0, point, trials[k]);
            h[b] = heightAt(b, point, trials[k]);
            h[v] = heightAt(v, point, trials[k]);
            dV[k] = volumeChange(h, z);
        }
        // Steps away from the side with the larger volume change, by the difference of the two.
        s.x = t.x + std::fabs(dV[0]) - std::fabs(dV[1]);
        s.y = t.y + std::fabs(dV[2]) - std::fabs(dV[3]);
    }
    // Stores the last round's limited heights, not the trial values left in h.
    h[0] = c;
    h[b] = e;
    h[v] = d;
    std::copy(h, h + 7, m_height);
    m_spokeMoved[b] = true;
    m_spokeMoved[v] = true;
    m_rimMoved[b] = true;
}
