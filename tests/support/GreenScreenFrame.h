#pragma once
// A synthetic green-screen photograph whose matte is known, for the keying
// tests and the keying benchmark: a backing of (40, 170, 60) with a +-6 %
// horizontal luminance ramp and +-3 levels of uniform noise; two subject
// regions, a skin-coloured head and a cloth-coloured body, with 4-pixel
// linear edges; 200 hair strands above the head whose coverage is at most
// 0.6; +15 green spill wherever the coverage lies strictly between 0 and 1.
// The noise has a fixed seed, so every frame of one size is the same.
//
// Pixels are 32-bit words as the offscreen worlds hold them: alpha, red,
// green, blue bytes, rows packed. The alpha byte is the known matte
// (coverage x 255, rounded); `coverage` keeps it unrounded.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace greenscreen {

inline constexpr int kBackR = 40, kBackG = 170, kBackB = 60;
inline constexpr int kSkin[3] = { 200, 150, 120 };
inline constexpr int kCloth[3] = { 40, 50, 90 };
inline constexpr int kHair[3] = { 70, 45, 30 };
inline constexpr int kStrands = 200;
inline constexpr int kSpill = 15;

struct Frame {
    int width { 0 };
    int height { 0 };
    std::vector<unsigned char> argb; // width x height x 4
    std::vector<float> coverage;     // width x height, 0 backing .. 1 subject

    std::size_t Index(int x, int y) const { return std::size_t(y) * std::size_t(width) + std::size_t(x); }
    // The head and body centres (inside each region by a wide margin).
    int HeadX() const { return width / 2; }
    int HeadY() const { return int(height * 0.38); }
    int BodyX() const { return width / 2; }
    int BodyY() const { return int(height * 0.85); }
};

class Noise {
public:
    explicit Noise(std::uint32_t seed)
        : fSeed(seed)
    {
    }
    // Uniform in -amplitude..amplitude.
    int Next(int amplitude)
    {
        fSeed = fSeed * 1664525u + 1013904223u;
        return int(fSeed >> 16) % (2 * amplitude + 1) - amplitude;
    }
    double Unit() { return (Next(5000) + 5000) / 10000.0; }

private:
    std::uint32_t fSeed;
};

inline unsigned char Clamp8(double v) { return static_cast<unsigned char>(std::clamp(v, 0.0, 255.0) + 0.5); }

inline Frame MakeFrame(int width, int height)
{
    Frame f;
    f.width = width;
    f.height = height;
    f.argb.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    f.coverage.assign(std::size_t(width) * std::size_t(height), 0.0f);
    Noise noise(20261214u);

    const double cx = width / 2.0, headY = height * 0.38, headR = height * 0.18;
    const double bodyTop = height * 0.6;
    constexpr double kEdge = 4.0; // linear edge width, pixels
    // Strands: angles across the top half of the head, lengths up to a third
    // of its radius.
    std::vector<double> angle(kStrands), length(kStrands);
    for (int s = 0; s < kStrands; ++s) {
        angle[s] = M_PI * (1.1 + 0.8 * (s + 0.5) / kStrands);
        length[s] = headR * (0.1 + 0.25 * noise.Unit());
    }
    const double strandStep = 0.8 * M_PI / kStrands;

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - headY;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Signed distances inside each region, ramped over kEdge pixels.
            const double head = std::clamp((headR - d) / kEdge + 0.5, 0.0, 1.0);
            const double bodyHalf = width * 0.16 + (y - bodyTop) * 0.6;
            const double insideBody = std::min(bodyHalf - std::abs(dx), y - bodyTop);
            const double body = std::clamp(insideBody / kEdge + 0.5, 0.0, 1.0);
            double hair = 0.0;
            if (d > headR && dy < 0) {
                double a = std::atan2(dy, dx);
                if (a < 0)
                    a += 2 * M_PI;
                const int s = int(std::floor((a - M_PI * 1.1) / strandStep));
                if (s >= 0 && s < kStrands) {
                    const double out = d - headR;
                    const double across = std::abs(a - angle[s]) * d;
                    if (out < length[s] && across < 1.5)
                        hair = 0.6 * (1.0 - across / 1.5) * (1.0 - out / length[s]);
                }
            }
            const double cover = std::max({ head, body, hair });
            const int* colour = kHair;
            if (head >= body && head >= hair)
                colour = kSkin;
            else if (body >= hair)
                colour = kCloth;

            const double ramp = 1.0 + 0.06 * (2.0 * x / std::max(1, width - 1) - 1.0);
            const double back[3] = { kBackR * ramp, kBackG * ramp, kBackB * ramp };
            const double spill = cover > 0.0 && cover < 1.0 ? kSpill : 0.0;
            unsigned char* p = &f.argb[f.Index(x, y) * 4];
            p[0] = Clamp8(cover * 255.0);
            for (int c = 0; c < 3; ++c) {
                const double v = colour[c] * cover + back[c] * (1.0 - cover) + (c == 1 ? spill : 0.0);
                p[1 + c] = Clamp8(v + noise.Next(3));
            }
            f.coverage[f.Index(x, y)] = float(cover);
        }
    }
    return f;
}

// A smooth background to key over: red across, green and blue down.
inline std::vector<unsigned char> MakeBackground(int width, int height)
{
    std::vector<unsigned char> w(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &w[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            p[0] = 255;
            p[1] = static_cast<unsigned char>(60 + 120 * x / width);
            p[2] = static_cast<unsigned char>(80 + 100 * y / height);
            p[3] = static_cast<unsigned char>(160 - 80 * y / height);
        }
    return w;
}

// Pixels whose whole (2 r + 1)-square neighbourhood satisfies `test` on the
// coverage: r = 8 with "== 0" finds backing 8 pixels from the subject, with
// "== 1" the subject 8 pixels inside.
template<typename Test>
std::vector<bool> AwayFromEdges(const Frame& f, int r, Test test)
{
    const int w = f.width, h = f.height;
    std::vector<unsigned char> ok(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < ok.size(); ++i)
        ok[i] = test(f.coverage[i]) ? 1 : 0;
    // Erode across, then down.
    std::vector<unsigned char> across(ok.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char all = 1;
            for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r) && all; ++k)
                all = ok[f.Index(k, y)];
            across[f.Index(x, y)] = all;
        }
    std::vector<bool> result(ok.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool all = true;
            for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r) && all; ++k)
                all = across[f.Index(x, k)] != 0;
            result[f.Index(x, y)] = all;
        }
    return result;
}

} // namespace greenscreen
