#pragma once
// Made green-screen photographs as a studio takes them, whose true mattes
// are known: a cloth backing lit brighter in the middle than in the corners,
// with low folds and the subject's soft shadow thrown on it, sensor noise
// (stronger in the dark), and a subject of skin, hair, white and dark
// clothing and a teal or olive scarf; written as a camera's JPEG (quality
// 92, 4:2:0). Every photo of one size and number is the same.
//
// The label map says what each pixel is for a test: backing (at least
// kMargin pixels from the subject, shadow included), subject (at least
// kMargin pixels inside it, hair strands left out), or neither (the edges).

#include "support/ImageFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace studiogreen {

enum Label : unsigned char { kBacking = 0, kSubject = 1, kEdge = 2 };
inline constexpr double kMargin = 8.0; // pixels

struct Look {
    std::string name;
    int backing[3];   // the lit centre of the cloth
    int skin[3];
    int hair[3];
    int scarf[3];     // a green-ish garment that must stay
};

// Backings over the greens studios use: bright yellowish and bluish greens,
// the standard chroma green, and a darker, bluer cloth; subjects of light,
// medium and dark skin, with teal and olive scarves.
inline const std::vector<Look>& Looks()
{
    static const std::vector<Look> looks {
        { "bright green (58,210,65)", { 58, 210, 65 }, { 226, 180, 150 }, { 70, 48, 32 }, { 24, 120, 124 } },
        { "yellow green (88,194,12)", { 88, 194, 12 }, { 196, 140, 105 }, { 28, 24, 22 }, { 112, 116, 52 } },
        { "chroma green (0,177,64)", { 0, 177, 64 }, { 120, 82, 62 }, { 205, 172, 112 }, { 30, 110, 118 } },
        { "dark blue green (20,140,90)", { 20, 140, 90 }, { 236, 196, 170 }, { 110, 70, 40 }, { 104, 110, 60 } },
    };
    return looks;
}

struct Photo {
    int width { 0 };
    int height { 0 };
    imagefixtures::Bytes jpeg;
    std::vector<unsigned char> label; // width x height
    std::vector<unsigned char> part;  // what the subject is made of there (SubjectAt)
    unsigned char At(int x, int y) const { return label[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

class Noise {
public:
    explicit Noise(std::uint32_t seed)
        : fSeed(seed)
    {
    }
    double Unit()
    {
        fSeed = fSeed * 1664525u + 1013904223u;
        return ((fSeed >> 8) + 0.5) / double(1u << 24);
    }
    // Normally distributed, mean 0, deviation 1.
    double Gauss()
    {
        const double u = Unit(), v = Unit();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    }

private:
    std::uint32_t fSeed;
};

// The subject's signed distance (positive inside, in pixels) and what it is
// made of there: 0 skin, 1 hair, 2 white shirt, 3 dark jacket, 4 scarf.
struct Subject {
    double inside { -1e9 };
    int part { 0 };
};

inline Subject SubjectAt(double x, double y, int width, int height)
{
    const double cx = width * 0.5;
    Subject s;
    // Head: an ellipse; the hair cap is the top of a slightly larger one.
    const double hx = width * 0.085, hy = height * 0.14, hcy = height * 0.32;
    const double e = std::hypot((x - cx) / hx, (y - hcy) / hy);
    const double head = (1.0 - e) * std::min(hx, hy);
    const double capE = std::hypot((x - cx) / (hx * 1.12), (y - hcy + hy * 0.08) / (hy * 1.1));
    const double cap = (1.0 - capE) * std::min(hx, hy);
    if (cap > s.inside && y < hcy - hy * 0.25) {
        s.inside = cap;
        s.part = 1;
    }
    if (head > s.inside) {
        s.inside = head;
        s.part = y < hcy - hy * 0.45 ? 1 : 0;
    }
    // Neck and torso: a column, then shoulders widening to the bottom.
    const double neck = std::min(width * 0.035 - std::abs(x - cx), y - hcy);
    if (neck > s.inside) {
        s.inside = neck;
        s.part = 0;
    }
    const double top = height * 0.56;
    const double half = width * 0.13 + (y - top) * 0.9;
    const double torso = std::min(half - std::abs(x - cx), y - top);
    if (torso > s.inside) {
        s.inside = torso;
        const double across = std::abs(x - cx);
        if (y > height * 0.6 && y < height * 0.66)
            s.part = 4; // the scarf round the shoulders
        else if (across < width * 0.05 + (y - top) * 0.12)
            s.part = 2; // the shirt's front
        else
            s.part = 3; // the jacket
    }
    return s;
}

inline Photo MakePhoto(const Look& look, int width, int height, std::uint32_t seed)
{
    Photo photo;
    photo.width = width;
    photo.height = height;
    photo.label.assign(std::size_t(width) * std::size_t(height), kEdge);
    photo.part.assign(std::size_t(width) * std::size_t(height), 0);
    std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
    Noise noise(seed);
    // Hair strands standing out of the cap: partial coverage, left out of
    // the scoring with the rest of the edge.
    constexpr int kStrands = 120;
    std::vector<double> strandAngle(kStrands), strandLength(kStrands);
    for (int i = 0; i < kStrands; ++i) {
        strandAngle[i] = M_PI * (1.08 + 0.84 * noise.Unit());
        strandLength[i] = height * (0.01 + 0.03 * noise.Unit());
    }
    const double cx = width * 0.5, hcy = height * 0.32, capR = height * 0.14 * 1.1;
    const double shadowDX = width * 0.07, shadowDY = height * 0.03, shadowSoft = width * 0.06;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            // The cloth: lit centre, darker corners, low folds, the shadow.
            const double nx = (x - width / 2.0) / (width / 2.0), ny = (y - height / 2.0) / (height / 2.0);
            const double light = 1.0 - 0.11 * (nx * nx + ny * ny);
            const double folds = 1.0 + 0.045 * std::sin(2 * M_PI * (x / double(width) * 1.3 + 0.2))
                    * std::cos(2 * M_PI * y / double(height) * 0.9)
                + 0.025 * std::sin(2 * M_PI * (x / double(width) * 3.1 + y / double(height) * 2.3));
            const Subject behind = SubjectAt(x - shadowDX, y - shadowDY, width, height);
            const double shade = 1.0 - 0.2 * std::clamp(behind.inside / shadowSoft + 0.5, 0.0, 1.0);
            const double lit = light * folds * shade;
            double back[3];
            for (int c = 0; c < 3; ++c)
                back[c] = look.backing[c] * lit;

            const Subject s = SubjectAt(x, y, width, height);
            photo.part[i] = static_cast<unsigned char>(s.part);
            double cover = std::clamp(s.inside / 1.5 + 0.5, 0.0, 1.0);
            double colour[3];
            const int* part = s.part == 0 ? look.skin
                : s.part == 1            ? look.hair
                                         : nullptr;
            static constexpr int kShirt[3] = { 236, 236, 230 }, kJacket[3] = { 34, 34, 40 };
            if (!part)
                part = s.part == 2 ? kShirt : s.part == 3 ? kJacket : look.scarf;
            // Rounded forms: a little darker towards their sides.
            const double form = 1.0 - 0.12 * std::clamp(std::abs(x - cx) / (width * 0.3), 0.0, 1.0);
            for (int c = 0; c < 3; ++c)
                colour[c] = part[c] * form;
            // Strands over the backing.
            double strand = 0.0;
            const double dx = x - cx, dy = y - hcy;
            if (cover < 1.0 && dy < 0) {
                double a = std::atan2(dy, dx);
                if (a < 0)
                    a += 2 * M_PI;
                for (int k = 0; k < kStrands; ++k) {
                    const double out = std::hypot(dx, dy) - capR * 0.95;
                    const double across = std::abs(a - strandAngle[k]) * std::hypot(dx, dy);
                    if (out > 0 && out < strandLength[k] && across < 1.2)
                        strand = std::max(strand, 0.7 * (1.0 - across / 1.2) * (1.0 - out / strandLength[k]));
                }
                if (strand > cover) {
                    cover = strand;
                    for (int c = 0; c < 3; ++c)
                        colour[c] = look.hair[c];
                }
            }
            // Sensor noise, stronger in the dark, one luminance part shared
            // by the channels and one of each channel's own.
            double pixel[3];
            const double luma = noise.Gauss() * 1.5;
            for (int c = 0; c < 3; ++c) {
                const double v = colour[c] * cover + back[c] * (1.0 - cover);
                const double sigma = 2.0 + 2.0 * (1.0 - v / 255.0);
                pixel[c] = v + luma + noise.Gauss() * sigma;
                rgb[i * 3 + std::size_t(c)] = static_cast<unsigned char>(std::clamp(pixel[c], 0.0, 255.0) + 0.5);
            }
            // The labels: the backing well away from the subject and its
            // strands, the subject well inside.
            const double strandReach = std::hypot(dx, dy) - capR * 0.95 - height * 0.045;
            if (s.inside <= -kMargin && (dy >= 0 || strandReach > kMargin))
                photo.label[i] = kBacking;
            else if (s.inside >= kMargin)
                photo.label[i] = kSubject;
        }
    imagefixtures::JPEGOptions options;
    options.quality = 92;
    options.pixel = [&rgb, width](int x, int y, unsigned char out[3]) {
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        out[0] = rgb[i];
        out[1] = rgb[i + 1];
        out[2] = rgb[i + 2];
    };
    photo.jpeg = imagefixtures::MakeJPEG(width, height, options);
    return photo;
}

} // namespace studiogreen
