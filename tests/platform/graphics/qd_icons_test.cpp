// Icons plotted by resource id: scaled to fit with their proportions, placed
// by the alignment, blended by their alpha, darkened when selected; a missing
// icon or another transform draws nothing. Hits on an icon count only on its
// opaque pixels.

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
    EXPECT_EQ(PlotIconID(&rect, kAlignNone, 0x0001, 700), paramErr);
    EXPECT_EQ(PlotIconID(nullptr, kAlignNone, kTransformNone, 700), paramErr);
    EXPECT_EQ(Drawn(untouched, 60, 20).right, 0);
    SetGWorld(nullptr, nullptr);
    SetBundleResourcesPath(saved);
}

// A 10 x 10 icon: a red left half, opaque; a clear right half.
class QDIconHalves : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fSaved = GetBundleResourcesPath();
        const std::string folder = vorltest::TestRoot() + "/icon-halves";
        std::filesystem::create_directories(folder + "/icons");
        QImage icon(10, 10, QImage::Format_ARGB32);
        icon.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x)
                icon.setPixel(x, y, qRgba(240, 0, 0, 255));
        ASSERT_TRUE(icon.save(QString::fromStdString(folder + "/icons/702.png"), "PNG"));
        SetBundleResourcesPath(folder);
    }
    void TearDown() override { SetBundleResourcesPath(fSaved); }
    std::string fSaved;
};

TEST_F(QDIconHalves, SelectedTransformDarkensTheIconOnly)
{
    for (IconTransformType transform : { kTransformNone, kTransformSelected }) {
        qdtest::World world(20, 20, kWhite);
        SetGWorld(world.Port(), nullptr);
        const Rect rect { 0, 0, 20, 20 };
        EXPECT_EQ(PlotIconID(&rect, kAlignNone, transform, 702), noErr);
        const std::uint32_t red = (world.Get(4, 10) >> 16) & 0xFF;
        if (transform == kTransformSelected)
            EXPECT_EQ(red, 120u);
        else
            EXPECT_EQ(red, 240u);
        EXPECT_EQ(world.Get(4, 10) & 0xFFFF, 0u) << transform;
        EXPECT_EQ(world.Get(15, 10) & 0xFFFFFF, 0xFFFFFFu) << transform << ": the clear half stays white";
        SetGWorld(nullptr, nullptr);
    }
}

TEST_F(QDIconHalves, PointInIconOnlyOnOpaquePixels)
{
    // Placed as PlotIconID places it: 20 x 20 centred in a 40 x 20 rectangle
    // at (10, 0).
    const Rect rect { 0, 0, 20, 40 };
    struct Case {
        short h, v;
        bool inside;
    };
    const Case cases[] = {
        { 10, 0, true },   // the icon's top-left pixel
        { 19, 19, true },  // the last pixel of the opaque half
        { 20, 10, false }, // the clear half
        { 29, 19, false },
        { 9, 10, false },  // beside the icon, inside the rectangle
        { 30, 10, false }, // past the icon's right edge
        { 12, 20, false }, // below
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(PtInIconID(Point { c.v, c.h }, &rect, kAlignNone, 702)), c.inside) << c.h << ", " << c.v;
    EXPECT_FALSE(PtInIconID(Point { 10, 12 }, &rect, kAlignNone, 703)) << "no such icon";
    EXPECT_FALSE(PtInIconID(Point { 10, 12 }, nullptr, kAlignNone, 702));
    const Rect left { 0, 0, 20, 40 };
    EXPECT_TRUE(PtInIconID(Point { 10, 2 }, &left, kAlignTopLeft, 702));
    EXPECT_FALSE(PtInIconID(Point { 10, 12 }, &left, kAlignTopLeft, 702));
}

} // namespace
