// Where the sitting's windows open on the screens studios use: the thumbnail
// strip, the print toolbar, the chroma-key page of the preview window and
// the checkout window, opened after a click on a thumbnail.

#include "PreviewWindowFixture.h"
#include "prevwin/KeyPageFixtures.h"

#include "dropview/TDropView.h"
#include "foundation/WindowBases.h"
#include "orders/SessionPrint.h"
#include "preview/TThumbNailWindow.h"

#include "framework/Menus.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace prevwintest {
namespace {

std::string Text(const CLongRect_AC& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", "
        + std::to_string(r.bottom) + ")";
}

// The floating windows' saved places, as the application's handler keeps them.
std::map<unsigned long, CLongRect_AC> gSavedPlaces;

bool SavedPlace(unsigned long id, CLongRect_AC& frame)
{
    const auto found = gSavedPlaces.find(id);
    if (found == gSavedPlaces.end())
        return false;
    frame = found->second;
    return true;
}

void SavePlace(unsigned long id, CLongRect_AC frame) { gSavedPlaces[id] = frame; }

class FloatingWindowPlaces : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        gSavedPlaces.clear();
        setFloatWindowFrameStore(SavedPlace, SavePlace);
        ResetLayoutRecordClasses();
        fSavedCKTemplates = gTemplateFSSpec2;
        fSavedOneUp = *getMyNewOneUpPrefs();
        const std::string ck = filetest::Scratch("CK Templates");
        WriteKeyTemplate(ck + "/One", 1);
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("One");
        const std::string images = filetest::Scratch("Images");
        imagefixtures::WriteFile(images + "/square.jpg", GreenScreenWithRedSquare());
        handler.AddFileToList(filetest::ItemSpec(images, "square.jpg"));
    }
    void TearDown() override
    {
        if (gSessionPrintWindow)
            gSessionPrintWindow->Close();
        PreviewWindowTest::TearDown();
        setFloatWindowFrameStore(nullptr, nullptr);
        *getMyNewOneUpPrefs() = fSavedOneUp;
        gTemplateFSSpec2 = fSavedCKTemplates;
        ResetLayoutRecordClasses();
    }

    void ClickThumbnail(long n)
    {
        auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
        ASSERT_NE(thumbnails, nullptr);
        TView* picture = thumbnails->GetStrip()->GetCell(n)->FindSubView(kThumbNailPictureID);
        ASSERT_NE(picture, nullptr);
        CLongPoint_AC centre(picture->GetSize().h / 2, picture->GetSize().v / 2);
        picture->LocalToWindow(centre);
        vorltest::DragInWindow(thumbnails, centre, centre, 1);
    }

    FSSpec fSavedCKTemplates {};
    tNewOneUpPrefStruct fSavedOneUp {};
};

// At 1280 x 1024 and 1600 x 1000, on the chroma-key page, the floating
// windows (the strip, the print toolbar, the checkout opened after a click on
// a thumbnail) lie on the screen below the menu bar and none lies over
// another's controls: a click on a thumbnail raises the strip above the
// others.
TEST_F(FloatingWindowPlaces, OnTheKeyPageTheCheckoutOpensClearOfTheStripAndTheToolbar)
{
    for (const auto& [width, height] : { std::pair { 1280L, 1024L }, std::pair { 1600L, 1000L } }) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        UseScreen(width, height);
        ASSERT_NE(Open(), nullptr);
        window->DoModeChange(5, true);
        window->SetNumberOfFiles(1);
        ClickThumbnail(1);
        TSessionPrintWindow* checkout = OpenCheckoutWindow();
        ASSERT_NE(checkout, nullptr);
        ClickThumbnail(1);

        CLongRect_AC free(0, 0, width, height);
        free.top += ApplicationMenuBarInset(0, 0);
        std::vector<TWindow*> floating;
        for (TWindow* w : GetWindowList())
            if (w->IsShown() && w->IsFloating())
                floating.push_back(w);
        for (TWindow* w : { window->GetThumbnailWindow(), window->GetPrintToolbar(), static_cast<TWindow*>(checkout) })
            EXPECT_NE(std::find(floating.begin(), floating.end(), w), floating.end()) << w->GetTitle().ToUtf8();
        // (The strip spans the screen by its own rule.)
        for (TWindow* w : { window->GetPrintToolbar(), static_cast<TWindow*>(checkout) }) {
            const CLongRect_AC frame = w->GetFrame();
            EXPECT_EQ(Text(frame.Intersect(free)), Text(frame)) << w->GetTitle().ToUtf8() << " not within " << Text(free);
        }
        for (TWindow* w : floating) {
            const CLongRect_AC frame = w->GetFrame();
            for (TWindow* other : floating)
                if (other != w)
                    EXPECT_FALSE(frame.Intersects(other->GetFrame()))
                        << w->GetTitle().ToUtf8() << " " << Text(frame) << " over " << other->GetTitle().ToUtf8() << " "
                        << Text(other->GetFrame());
        }

        checkout->Close();
        window->Close();
        window = nullptr;
    }
}

// A place the operator left the checkout at is where it opens again, also
// over the strip.
TEST_F(FloatingWindowPlaces, TheCheckoutOpensWhereTheOperatorLeftIt)
{
    UseScreen(1280, 1024);
    ASSERT_NE(Open(), nullptr);
    window->SetNumberOfFiles(1);
    SavePlace(MakeOSType("sssn"), CLongRect_AC(600, 40, 1000, 460));
    TSessionPrintWindow* checkout = OpenCheckoutWindow();
    ASSERT_NE(checkout, nullptr);
    const CLongPoint_AC size = checkout->GetSize();
    EXPECT_EQ(Text(checkout->GetFrame()), Text(CLongRect_AC(600, 40, 600 + size.h, 40 + size.v)));
    // Moved and closed, it is found there next time.
    checkout->SetFrame(CLongRect_AC(700, 500, 700 + size.h, 500 + size.v), false);
    checkout->Close();
    checkout = OpenCheckoutWindow();
    ASSERT_NE(checkout, nullptr);
    EXPECT_EQ(Text(checkout->GetFrame()), Text(CLongRect_AC(700, 500, 700 + size.h, 500 + size.v)));
}

} // namespace
} // namespace prevwintest
