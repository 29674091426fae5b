// Icons plotted by resource id: scaled to fit with their proportions, placed
// by the alignment, blended by their alpha; a missing icon or another
// transform draws nothing.

#include "graphics/Icons.h"

#include "qd_world.h"
#include "support/TestEnvironment.h"

#include "system/Bundle.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The box of the pixels that are not white.
Rect Drawn(const qdtest::World& world, int width, int height)
{
    Rect r { short(height), short(width), 0, 0 };
    for (int v = 0; v < height; ++v)
        for (int h = 0; h < width; ++h)
            if ((world.Get(h, v) & 0xFFFFFF) != 0xFFFFFF) {
                r.top = std::min<short>(r.top, short(v));
                r.left = std::min<short>(r.left, short(h));
                r.bottom = std::max<short>(r.bottom, short(v + 1));
                r.right = std::max<short>(r.right, short(h + 1));
            }
    return r;
}

TEST(QDIcons, PlacedByAlignmentAndBlendedByAlpha)
{
    vorltest::EnsureQtApplication();
    const std::string saved = GetBundleResourcesPath();
    const std::string folder = vorltest::TestRoot() + "/icon-resources";
    std::filesystem::create_directories(folder + "/icons");
    // 10 x 10: opaque black, with a half-transparent black right column.
    QImage icon(10, 10, QImage::Format_ARGB32);
    icon.fill(qRgba(0, 0, 0, 255));
    for (int y = 0; y < 10; ++y)
        icon.setPixel(9, y, qRgba(0, 0, 0, 128));
    ASSERT_TRUE(icon.save(QString::fromStdString(folder + "/icons/700.png"), "PNG"));
    SetBundleResourcesPath(folder);

    struct Case {
        IconAlignmentType align;
        Rect drawn; // top, left, bottom, right in a 60 x 20 rectangle
    };
    const Case cases[] = {
        { kAlignNone, { 0, 20, 20, 40 } },
        { kAlignAbsoluteCenter, { 0, 20, 20, 40 } },
        { kAlignTopLeft, { 0, 0, 20, 20 } },
        { kAlignBottomRight, { 0, 40, 20, 60 } },
    };
    for (const Case& c : cases) {
        qdtest::World world(60, 20, kWhite);
        SetGWorld(world.Port(), nullptr);
        const Rect rect { 0, 0, 20, 60 };
        EXPECT_EQ(PlotIconID(&rect, c.align, kTransformNone, 700), noErr);
        const Rect drawn = Drawn(world, 60, 20);
        EXPECT_EQ(drawn.left, c.drawn.left) << c.align;
        EXPECT_EQ(drawn.right, c.drawn.right) << c.align;
        EXPECT_EQ(drawn.top, c.drawn.top) << c.align;
        EXPECT_EQ(drawn.bottom, c.drawn.bottom) << c.align;
        EXPECT_EQ(world.Get(c.drawn.left + 5, 10) & 0xFFFFFF, 0u) << c.align;
        EXPECT_EQ(world.Get(c.drawn.left + 5, 10) >> 24, 0xFFu) << c.align << ": the port's alpha stays";
        const std::uint32_t edge = world.Get(c.drawn.right - 1, 10) & 0xFF;
        EXPECT_GT(edge, 100u) << c.align << ": the half-transparent column lets white through";
        EXPECT_LT(edge, 160u) << c.align;
    }

    qdtest::World untouched(60, 20, kWhite);
    SetGWorld(untouched.Port(), nullptr);
    const Rect rect { 0, 0, 20, 60 };
    EXPECT_EQ(PlotIconID(&rect, kAlignNone, kTransformNone, 701), resNotFound);
    EXPECT_EQ(PlotIconID(&rect, kAlignNone, 0x4000, 700), paramErr);
    EXPECT_EQ(PlotIconID(nullptr, kAlignNone, kTransformNone, 700), paramErr);
    EXPECT_EQ(Drawn(untouched, 60, 20).right, 0);
    SetGWorld(nullptr, nullptr);
    SetBundleResourcesPath(saved);
}

} // namespace
