// An image box of a print page while the preview window shows a chroma-key
// page (modes 5 and 6): the box shows that page, rendered once per print
// page, turned with the box, fitted or filled as the preferences or the
// page's attribute say; without a page the box draws nothing.

#include "layout/TAttributeObject.h"
#include "layout/TImageObject.h"

#include "app/LayerConnections.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "imaging/Offscreen.h"
#include "prefs/AppMode.h"
#include "prefs/PreviewPrefs.h"

#include "base/FixMath.h"
#include "graphics/QDOffscreen.h"

#include "imaging/WorldHelpers.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr UInt32 kRed = 0xFFFF0000u;

int gRenders = 0;
bool gNoPage = false;
std::unique_ptr<TAttributeObject> gAttribute;

// The chroma-key page: 40 x 20 pixels of red.
GWorldPtr RenderPage(bool)
{
    ++gRenders;
    if (gNoPage)
        return nullptr;
    Rect bounds { 0, 0, 20, 40 };
    GWorldPtr page = myNewGWorld(&bounds);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            imagingtest::SetPixel(page, x, y, kRed);
    return page;
}

TLayoutObject* Attribute()
{
    return gAttribute.get();
}

class KeyedPageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fSavedPreview = *getMyPreviewPrefs();
        fSavedOneUp = *getMyNewOneUpPrefs();
        getMyPreviewPrefs()->matchOrientation = 0;
        getMyNewOneUpPrefs()->resizeMode = 2; // fit
        gRenders = 0;
        gNoPage = false;
        gAttribute.reset();
        setPreviewWindowModeSource([](short& mode) {
            mode = 5;
            return true;
        });
        setKeyModePageSource({ RenderPage, Attribute });
        DisposeCurrentImageGWorldPtr();
        Rect bounds { 0, 0, 72, 144 };
        fPage = myNewGWorld(&bounds);
    }
    void TearDown() override
    {
        DisposeCurrentImageGWorldPtr();
        if (fPage)
            DisposeGWorld(fPage);
        gAttribute.reset();
        *getMyPreviewPrefs() = fSavedPreview;
        *getMyNewOneUpPrefs() = fSavedOneUp;
        ConnectLayers(); // the application's own sources again
    }

    // A one-inch box at `left` inches.
    std::unique_ptr<TImageObject> Box(double left, float rotation = 0)
    {
        std::unique_ptr<TImageObject> box(
            TImageObject::New(CLongRect_AC(X2Fix(left * 72), X2Fix(0), X2Fix(left * 72 + 72), X2Fix(72))));
        box->SetConstants();
        box->fImageRotation = rotation;
        return box;
    }

    bool Red(int x, int y) const { return (imagingtest::Pixel(fPage, x, y) & 0xFFFFFFu) == (kRed & 0xFFFFFFu); }

    GWorldPtr fPage { nullptr };
    tPreviewPrefStruct fSavedPreview {};
    tNewOneUpPrefStruct fSavedOneUp {};
};

} // namespace

TEST_F(KeyedPageBox, TheFirstBoxRendersThePageAndTheNextTakesItFromTheCache)
{
    ASSERT_TRUE(isPreviewWindowInKeyMode());
    EXPECT_TRUE(Box(0)->Draw4Printing(fPage, 72, nullptr));
    EXPECT_TRUE(Box(1)->Draw4Printing(fPage, 72, nullptr));
    EXPECT_EQ(gRenders, 1);

    EXPECT_NE(GetCurrentImageGWorldPtr(999, 0, 0), nullptr);
    // Fitted: the wide page in a band across each box.
    for (int left : { 0, 72 }) {
        EXPECT_TRUE(Red(left + 36, 36)) << left;
        EXPECT_FALSE(Red(left + 36, 5)) << left;
        EXPECT_TRUE(Red(left + 5, 36)) << left;
    }
}

TEST_F(KeyedPageBox, ABoxTurnedByHandTurnsThePageAndTheAttributeFillsTheBox)
{
    const struct {
        float rotation;
        short attributeFill; // -1: no attribute object
        bool topRed, leftRed;
    } cases[] = {
        { 0, -1, false, true },  // a band across
        { 90, -1, true, false }, // turned upright: a band down the box
        { 270, -1, true, false },
        { 0, 1, true, true },    // the attribute fills the box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " " << c.attributeFill);
        DisposeCurrentImageGWorldPtr();
        gAttribute.reset();
        if (c.attributeFill >= 0) {
            gAttribute.reset(TAttributeObject::New(CLongRect_AC(0, 0, X2Fix(10), X2Fix(10))));
            gAttribute->fCKResizeMethod = c.attributeFill;
        }
        Rect bounds { 0, 0, 72, 144 };
        DisposeGWorld(fPage);
        fPage = myNewGWorld(&bounds);
        EXPECT_TRUE(Box(0, c.rotation)->Draw4Printing(fPage, 72, nullptr));
        EXPECT_TRUE(Red(36, 36));
        EXPECT_EQ(Red(36, 5), c.topRed);
        EXPECT_EQ(Red(5, 36), c.leftRed);
    }
}

TEST_F(KeyedPageBox, WithoutAPageTheBoxDrawsNothing)
{
    gNoPage = true;
    EXPECT_FALSE(Box(0)->Draw4Printing(fPage, 72, nullptr));
    EXPECT_FALSE(Red(36, 36));
}
