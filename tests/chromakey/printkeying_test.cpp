// Keying for print: the scaling factor from the canvas, the final composite
// and its weight table, and one keying through a temporary manager with its
// ownership of the worlds.

#include "chromakey/PrintKeying.h"

#include "KeyingTestSupport.h"

#include "printers/canvases/CanvasRecord.h"

#include "support/GreenScreenFrame.h"

#include <cstdlib>
#include <tuple>

using namespace keyingtest;

namespace {

class PrintKeying : public KeyingTest {
protected:
    void UseCanvasResolution(short dpi)
    {
        fCanvas.templateInfo.dpi = dpi;
        SetCurrentCanvas(&fCanvas);
    }

    tNewCanvasSizesVersion14 fCanvas {};
};

TEST_F(PrintKeying, ScalingFactorFromTheCanvas)
{
    struct Case {
        short dpi;
        bool preview;
        float scale, stored;
    };
    const Case cases[] = {
        { 600, false, 0.5f, 0.5f },
        { 1200, false, 0.25f, 0.5f },
        { 300, false, 1.0f, 1.0f },
        { 600, true, 4.1666665f, 4.1666665f },
        { 0, false, 1.0f, 1.0f }, // a canvas without a resolution
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        UseCanvasResolution(c.dpi);
        ShowPrintPreview(c.preview, false);
        EXPECT_FLOAT_EQ(printKeyingScale(), c.scale);
        TShellKeyMgr2 manager;
        manager.SetScalingFactor(printKeyingScale());
        EXPECT_FLOAT_EQ(manager.GetScalingFactor(), c.stored);
    }
    SetCurrentCanvas(nullptr);
    setCurrentInputHandler(nullptr);
    EXPECT_FLOAT_EQ(printKeyingScale(), 1.0f);
}

TEST_F(PrintKeying, WeightTableAndMixedPixels)
{
    initUInt8ToFloatTable(getUInt8ToFloatTablePtr());
    EXPECT_EQ(convertUInt8ToFloat(0), 0.0f);
    EXPECT_EQ(convertUInt8ToFloat(1), 1 / 255.0f);
    EXPECT_EQ(convertUInt8ToFloat(128), 128 / 255.0f);
    EXPECT_EQ(convertUInt8ToFloat(255), 1.0f);

    const pixeli photo { 200 << 8 | 0x7F, 10 << 8, 255 << 8, 0xFFFF };
    const pixeli keyed { 100 << 8, 30 << 8, 0, 0x1234 };
    struct Case {
        unsigned char weight;
        uint16_t r, g, b;
    };
    const Case cases[] = {
        { 255, 200 << 8, 10 << 8, 255 << 8 },
        { 0, 100 << 8, 30 << 8, 0 },
        { 128, 0x9600, 19 << 8, 128 << 8 }, // 150.2, 19.96, 128.0: truncated
    };
    for (const Case& c : cases) {
        const pixeli p = computePixelWithJunkMask(photo, keyed, c.weight);
        EXPECT_EQ(p.r, c.r) << int(c.weight);
        EXPECT_EQ(p.g, c.g) << int(c.weight);
        EXPECT_EQ(p.b, c.b) << int(c.weight);
        EXPECT_EQ(p.a, 0);
    }

    // The whole-map form weights each pixel by its alpha's high byte.
    const pixeli fg[3] = { { 200 << 8, 0, 0, 0xFF00 }, { 200 << 8, 0, 0, 0 }, { 200 << 8, 0, 0, 0x8000 } };
    const pixeli comp[3] = { { 100 << 8, 0, 0, 0 }, { 100 << 8, 0, 0, 0 }, { 100 << 8, 0, 0, 0 } };
    const pixeli sentinel { 1, 2, 3, 4 };
    pixeli out[4] = { sentinel, sentinel, sentinel, sentinel };
    EXPECT_EQ(doFinalComposite(fg, comp, out, 3, 1), 0);
    EXPECT_EQ(out[0].r, 200 << 8);
    EXPECT_EQ(out[1].r, 100 << 8);
    EXPECT_EQ(out[2].r, 0x9600);
    EXPECT_EQ(out[3].a, 4) << "nothing beyond width x height";
    for (auto [w, h, result] : { std::tuple { 0L, 5L, 0 }, { 5L, 0L, 0 }, { -1L, 1L, -1 }, { 1L, -1L, -1 } }) {
        pixeli untouched[1] = { sentinel };
        EXPECT_EQ(doFinalComposite(fg, comp, untouched, w, h), result) << w << " x " << h;
        EXPECT_EQ(untouched[0].a, 4);
    }
}

class PrintKeyingFrame : public PrintKeying {
protected:
    static constexpr int kW = 80, kH = 60;

    void SetUp() override
    {
        PrintKeying::SetUp();
        UseCanvasResolution(300);
        fFrame = greenscreen::MakeFrame(kW, kH);
        fKey = GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB);
    }
    void TearDown() override
    {
        myDisposeGWorld(fFG, false);
        myDisposeGWorld(fBG, false);
        myDisposeGWorld(fOut, false);
        PrintKeying::TearDown();
    }
    // Fresh worlds: the frame, a flat background, an output world. The
    // frame's alpha is the junk mask: 255 over the 10 x 10 corner block of
    // backing, 0 elsewhere.
    void MakeWorlds()
    {
        fFG = WorldFromBytes(fFrame.argb, kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                PixelBytes(fFG, x, y)[0] = x < 10 && y < 10 ? 255 : 0;
        fBG = NewWorld(kW, kH);
        FillWorld(fBG, 0xFF204080);
        fOut = NewWorld(kW, kH);
        FillWorld(fOut, 0xFFFFFFFF);
    }
    bool Key(CRect_AC junkRect, bool hasJunkMask, const FSSpec& image)
    {
        const CRect_AC all(0, 0, kW, kH);
        return doNewChromaKeying2(fFG, fBG, fOut, &fKey, junkRect, image, nullptr, all, all, 0, fOut, hasJunkMask);
    }

    greenscreen::Frame fFrame;
    fixcoef fKey {};
    GWorldPtr fFG { nullptr };
    GWorldPtr fBG { nullptr };
    GWorldPtr fOut { nullptr };
};

TEST_F(PrintKeyingFrame, JunkMaskChoosesTheFinalComposite)
{
    // Inside the junk mask (the corner block) the final composite keeps the
    // photograph, backing and all; the plain composite shows the background
    // there. Outside it both show the keyed result.
    const FSSpec image = NewImage("print");
    const unsigned char* photo = &fFrame.argb[fFrame.Index(5, 5) * 4];
    const UInt32 photoColour = UInt32(photo[1]) << 16 | UInt32(photo[2]) << 8 | photo[3];
    struct Case {
        const char* name;
        CRect_AC junkRect;
        bool hasJunkMask;
        bool final;
    };
    const Case cases[] = {
        { "no junk mask", CRect_AC(), false, false },
        { "a junk rectangle", CRect_AC(1, 2, 3, 4), false, true },
        { "a junk mask", CRect_AC(), true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeWorlds();
        ASSERT_TRUE(Key(c.junkRect, c.hasJunkMask, image));
        EXPECT_EQ(fFG, nullptr) << "consumed";
        EXPECT_EQ(fBG, nullptr);
        EXPECT_EQ(PixelAt(fOut, 5, 5), c.final ? photoColour : 0x00204080u);
        EXPECT_EQ(PixelAt(fOut, 40, 5), 0x00204080u);
        myDisposeGWorld(fOut, false);
        fOut = nullptr;
    }
}

TEST_F(PrintKeyingFrame, FailureLeavesTheWorldsWithTheCaller)
{
    MakeWorlds();
    GWorldPtr fg = fFG, bg = fBG;
    SetFailingAllocationsForTesting(1);
    EXPECT_FALSE(Key(CRect_AC(), false, NewImage("failing")));
    SetFailingAllocationsForTesting(0);
    EXPECT_TRUE(Shown("Not enough memory availabe to do Chroma Keying!"));
    EXPECT_EQ(fFG, fg);
    EXPECT_EQ(fBG, bg);
    const unsigned char* first = fFrame.argb.data();
    EXPECT_EQ(PixelAt(fFG, 0, 0), 0xFF000000u | UInt32(first[1]) << 16 | UInt32(first[2]) << 8 | first[3]);
    EXPECT_EQ(PixelAt(fOut, 0, 0), 0xFFFFFFFFu) << "no output";

    // An output world of another size is refused before anything is consumed.
    myDisposeGWorld(fOut, false);
    fOut = NewWorld(kW + 1, kH);
    EXPECT_FALSE(Key(CRect_AC(), false, NewImage("failing")));
    EXPECT_EQ(fFG, fg);
    EXPECT_TRUE(Shown("The offscreen images do not have the same size."));
}

TEST_F(PrintKeyingFrame, ExclusionMaskTakesPartInPrintKeying)
{
    // Keying keeps the subject only inside the exclusion shapes (drawn black
    // on white): outside them the background shows. The mask is drawn at
    // scale 2, so {{x, y}, {w, h}} covers twice those pixels.
    const int hx = fFrame.HeadX(), hy = fFrame.HeadY();
    auto near = [](UInt32 a, UInt32 b) {
        for (int shift : { 0, 8, 16 })
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
                return false;
        return true;
    };
    MakeWorlds();
    ASSERT_TRUE(Key(CRect_AC(), false, NewImage("plain")));
    const UInt32 subject = PixelAt(fOut, hx, hy);
    EXPECT_FALSE(near(subject, 0x00204080u));
    myDisposeGWorld(fOut, false);

    MakeWorlds();
    ASSERT_TRUE(Key(CRect_AC(), false, NewImage("corner", "{{0, 0}, {5, 5}}")));
    EXPECT_TRUE(near(PixelAt(fOut, hx, hy), 0x00204080u)) << std::hex << PixelAt(fOut, hx, hy);
    myDisposeGWorld(fOut, false);

    MakeWorlds();
    ASSERT_TRUE(Key(CRect_AC(), false, NewImage("around", "{{10, 5}, {20, 15}}")));
    EXPECT_EQ(PixelAt(fOut, hx, hy), subject);
    EXPECT_TRUE(near(PixelAt(fOut, 2, 2), 0x00204080u));
}

} // namespace
