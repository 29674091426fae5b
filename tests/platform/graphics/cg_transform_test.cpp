// The current transformation matrix: y up from the bottom-left corner,
// translate, scale, rotate and concatenate, and save/restore of the state.

#include "cg_world.h"

#include <cmath>
#include <functional>

using cgtest::ARGB;
using cgtest::Mask;
using cgtest::World;

namespace {

constexpr ARGB kWhite { 0, 255, 255, 255 };
constexpr ARGB kBlack { 0, 0, 0, 0 };
// Pi in radians, rounded to float, so the cosine of a quarter turn comes out slightly off zero.
const float kHalfTurn = float(std::acos(-1.0));

// setUp changes only the CTM; the rectangle filled afterwards is the same in every case.
struct TransformCase {
    const char* name;
    std::function<void(CGContextRef)> setUp;
    std::vector<std::string> expected;
};

} // namespace

// Each case fills the 2 x 2 square at the user-space origin, so the mask shows the matrix alone.
// The mirror, for example, maps x to 6 - x and moves columns 0 to 2 onto 4 to 6.
TEST(CGTransform, RectAtOriginLandsWhereTheCTMPutsIt)
{
    const TransformCase cases[] = {
        { "identity: bottom-left", [](CGContextRef) {},
            { "......", "......", "......", "......", "##....", "##...." } },
        { "translate", [](CGContextRef c) { CGContextTranslateCTM(c, 2, 1); },
            { "......", "......", "......", "..##..", "..##..", "......" } },
        { "scale", [](CGContextRef c) { CGContextScaleCTM(c, 2, 1.5f); },
            { "......", "......", "......", "####..", "####..", "####.." } },
        { "translate then rotate a quarter turn",
            [](CGContextRef c) {
                // The later call acts on points first: the square is turned to x from -2 to 0,
                // then moved to 2 to 4. In the other order the move would go up the turned axis
                // and leave the square outside the world.
                CGContextTranslateCTM(c, 4, 0);
                CGContextRotateCTM(c, kHalfTurn / 2);
            },
            { "......", "......", "......", "......", "..##..", "..##.." } },
        { "half turn about the top-right corner",
            [](CGContextRef c) {
                // A half turn maps (x, y) to (6 - x, 6 - y), so the square lands at 4 to 6 both
                // ways, whichever sign the angle has.
                CGContextTranslateCTM(c, 6, 6);
                CGContextRotateCTM(c, -kHalfTurn);
            },
            { "....##", "....##", "......", "......", "......", "......" } },
        { "concat: mirror left to right",
            [](CGContextRef c) { CGContextConcatCTM(c, CGAffineTransformMake(-1, 0, 0, 1, 6, 0)); },
            { "......", "......", "......", "......", "....##", "....##" } },
    };
    for (const TransformCase& c : cases) {
        World world(6, 6, kWhite);
        CGContextRef context = world.Context();
        c.setUp(context);
        CGContextFillRect(context, CGRect { { 0, 0 }, { 2, 2 } });
        CGContextRelease(context);
        EXPECT_EQ(Mask(world, kBlack, kWhite), c.expected) << c.name;
    }
}

// Each change made after the save would show in the final mask if it survived: the translation as
// ink in column 2, the red fill as '?', the zero alpha as no ink at all.
TEST(CGTransform, RestoreGStateBringsBackTheCTMAndColours)
{
    World world(4, 2, kWhite);
    CGContextRef context = world.Context();
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, 2, 0);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextSetAlpha(context, 0);
    CGContextRestoreGState(context);
    CGContextRestoreGState(context); // nothing saved: no change
    const CGAffineTransform ctm = CGContextGetCTM(context);
    EXPECT_EQ(ctm.tx, 0);
    EXPECT_EQ(ctm.a, 1);
    CGContextFillRect(context, CGRect { { 0, 0 }, { 1, 2 } });
    CGContextRelease(context);
    EXPECT_EQ(Mask(world, kBlack, kWhite), (std::vector<std::string> { "#...", "#..." }));
}

TEST(CGTransform, SyncFollowsThePortAfterSetOrigin)
{
    // SetOrigin moves the port's coordinates, not its pixels: the origin stays
    // at the bottom-left pixel.
    World world(4, 4, kWhite);
    CGContextRef context = world.Context();
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&saved, &device);
    // SetOrigin acts on the current port, so the world is made current first and the previous port
    // and device are put back afterwards.
    SetGWorld(world.Port(), nullptr);
    SetOrigin(100, -50);
    SetGWorld(saved, device);
    // The context was made before the origin moved, so it has to be synced before it draws again.
    EXPECT_EQ(SyncCGContextOriginWithPort(context, world.Port()), noErr);
    CGContextFillRect(context, CGRect { { 0, 0 }, { 1, 1 } });
    CGContextRelease(context);
    EXPECT_EQ(Mask(world, kBlack, kWhite), (std::vector<std::string> { "....", "....", "....", "#..." }));
}

TEST(CGTransform, AffineTransformArithmetic)
{
    const CGAffineTransform t = CGAffineTransformRotate(CGAffineTransformMakeTranslation(10, 0), kHalfTurn / 2);
    // Rotate first, then translate: (1, 0) -> (0, 1) -> (10, 1).
    const CGPoint p = CGPointApplyAffineTransform(CGPoint { 1, 0 }, t);
    // A tolerance is needed because the rounded quarter turn leaves a tiny cosine in the matrix.
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    const CGPoint back = CGPointApplyAffineTransform(p, CGAffineTransformInvert(t));
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 0, 1e-5);
    // A zero x scale makes the determinant 0, so no inverse exists.
    const CGAffineTransform singular = CGAffineTransformMakeScale(0, 1);
    EXPECT_EQ(CGAffineTransformInvert(singular).a, 0); // returned unchanged
    // Concat applies its first argument first: (1, 1) scales to (2, 3), then moves to (3, 4). The
    // reverse order would give (4, 6).
    const CGPoint q = CGPointApplyAffineTransform(CGPoint { 1, 1 },
        CGAffineTransformConcat(CGAffineTransformMakeScale(2, 3), CGAffineTransformMakeTranslation(1, 1)));
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.y, 4);
}

TEST(CGTransform, PortCallsRefuseBadArguments)
{
    // A non-null start value lets the check below prove that the failed call clears the result.
    CGContextRef context = reinterpret_cast<CGContextRef>(1);
    EXPECT_EQ(QDBeginCGContext(nullptr, &context), paramErr);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(CreateCGContextForPort(nullptr, &context), paramErr);
    // With a real port, the null context argument is the only thing left to refuse.
    World world(2, 2, kWhite);
    EXPECT_EQ(QDBeginCGContext(world.Port(), nullptr), paramErr);
    EXPECT_EQ(QDEndCGContext(world.Port(), &context), paramErr);
    EXPECT_EQ(SyncCGContextOriginWithPort(nullptr, world.Port()), paramErr);
}
