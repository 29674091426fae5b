// The starter key on a green-screen composite whose matte is known: its
// matte is nearer the truth than that of a click on the backing, the
// backing well away from the subject keys away and the subject well inside
// stays whole.

#include "chromakey/KeyingTestSupport.h"
#include "layout/StarterTemplates.h"

#include "support/GreenScreenFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace keyingtest;

namespace {

// The matte of `frame` keyed over white: with `key`, or else after the
// operator's click on the backing's corner.
std::vector<double> MatteOf(const greenscreen::Frame& frame, const fixcoef* key)
{
    struct World {
        GWorldPtr world;
        ~World() { myDisposeGWorld(world, false); }
    } fg { WorldFromBytes(frame.argb, frame.width, frame.height) }, back { NewWorld(frame.width, frame.height) },
        out { NewWorld(frame.width, frame.height) };
    FillWorld(back.world, 0xFFFFFFFF);
    TShellKeyMgr2 manager;
    manager.SetFGGWorldPtr(fg.world);
    manager.SetBGGWorldPtr(back.world);
    EXPECT_EQ(manager.Initialize(), 0);
    manager.SetOutGWorldPtr(out.world);
    manager.SetDefocusValues(0, 0, 0.0f);
    if (key) {
        manager.SetParameters(*key);
    } else {
        manager.SetOperationMode(0);
        manager.Reshape(10, 10, true, 0);
    }
    manager.SetReshaped(1);
    manager.SetDisplayMode(1); // the matte
    manager.DisplayImage();
    const std::vector<pixeli> shown = manager.ShownMap();
    std::vector<double> matte(std::size_t(frame.width) * std::size_t(frame.height));
    for (std::size_t i = 0; i < matte.size() && i < shown.size(); ++i)
        matte[i] = shown[i].r / 65535.0;
    return matte;
}

double SumOfAbsoluteDifferences(const std::vector<double>& matte, const greenscreen::Frame& frame)
{
    double sum = 0;
    for (std::size_t i = 0; i < matte.size(); ++i)
        sum += std::abs(matte[i] - double(frame.coverage[i]));
    return sum;
}

} // namespace

TEST(StarterKey, KeysAKnownMatteBetterThanAClickOnTheBacking)
{
    const greenscreen::Frame frame = greenscreen::MakeFrame(640, 480);
    const fixcoef starter = StarterChromaKey();
    const std::vector<double> keyed = MatteOf(frame, &starter);
    const std::vector<double> clicked = MatteOf(frame, nullptr);
    EXPECT_LT(SumOfAbsoluteDifferences(keyed, frame), SumOfAbsoluteDifferences(clicked, frame) / 2);

    const std::vector<bool> backing = greenscreen::AwayFromEdges(frame, 8, [](float c) { return c == 0.0f; });
    const std::vector<bool> subject = greenscreen::AwayFromEdges(frame, 8, [](float c) { return c == 1.0f; });
    std::size_t backs = 0, clear = 0, inside = 0, whole = 0;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (backing[i]) {
            ++backs;
            clear += keyed[i] < 0.05;
        } else if (subject[i]) {
            ++inside;
            whole += keyed[i] > 0.95;
        }
    }
    ASSERT_GT(backs, keyed.size() / 3);
    ASSERT_GT(inside, keyed.size() / 10);
    EXPECT_GE(double(clear) / double(backs), 0.95);
    EXPECT_GE(double(whole) / double(inside), 0.99);
}
