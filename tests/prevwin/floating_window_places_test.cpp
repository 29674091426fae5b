// Where the sitting's windows open on the screens studios use: the thumbnail
// strip, the print toolbar, the camera status, the package buttons and the
// checkout window, opened after a click on a thumbnail, around the preview
// window's work.

#include "PreviewWindowFixture.h"
#include "prevwin/KeyPageFixtures.h"

#include "capture/CameraStatusWindow.h"
#include "dropview/TDropView.h"
#include "foundation/FreeScreenArea.h"
#include "foundation/WindowBases.h"
#include "orders/SessionPrint.h"
#include "preview/PreviewToolCommands.h"
#include "preview/SlideShowSwitch.h"
#include "preview/TPrintToolbarWindow.h"
#include "preview/TThumbNailWindow.h"

#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/AppleEvents.h"

#include "support/OperatorClicks.h"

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
    // The mode, chosen as the operator does on the print toolbar's popup.
    void ChooseMode(short mode)
    {
        if (window->GetMode() == mode)
            return;
        auto* modes = dynamic_cast<TPopup*>(window->GetPrintToolbar()->FindSubView(MakeOSType("mode")));
        ASSERT_NE(modes, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ChoosePopupItem(modes, mode, &why)) << why;
        ASSERT_EQ(window->GetMode(), mode);
    }
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        gSavedPlaces.clear();
        setFloatWindowFrameStore(SavedPlace, SavePlace);
        setFloatingWindowsWorkAreas(PreviewWorkAreas);
        ResetLayoutRecordClasses();
        fSavedCKTemplates = gTemplateFSSpec2;
        fSavedOneUp = *getMyNewOneUpPrefs();
        fKeyTemplates = filetest::Scratch("CK Templates");
        WriteKeyTemplate(fKeyTemplates + "/One", 1);
        UseKeyTemplate();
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
        setFloatingWindowsWorkAreas(nullptr);
        *getMyNewOneUpPrefs() = fSavedOneUp;
        gTemplateFSSpec2 = fSavedCKTemplates;
        ResetLayoutRecordClasses();
    }

    // The chroma-key pages' template (the preferences go back to the
    // factory's as a preview window closes).
    void UseKeyTemplate()
    {
        gTemplateFSSpec2 = filetest::FolderSpec(fKeyTemplates);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("One");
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

    std::string fKeyTemplates;
    FSSpec fSavedCKTemplates {};
    tNewOneUpPrefStruct fSavedOneUp {};
};

// The shown native controls of a view and its subviews.
std::vector<TView*> ShownControls(TView* view)
{
    std::vector<TView*> controls, views { view };
    while (!views.empty()) {
        TView* v = views.back();
        views.pop_back();
        for (TView* sub : v->GetSubViews())
            views.push_back(sub);
        if (dynamic_cast<TNativeControl*>(v) && v->IsShownInWindow())
            controls.push_back(v);
    }
    return controls;
}

// A view's frame on the screen.
CLongRect_AC OnScreen(TView* view)
{
    CLongPoint_AC corner(0, 0);
    view->LocalToWindow(corner);
    const CLongRect_AC window = view->GetWindow()->GetFrame();
    const CLongPoint_AC size = view->GetSize();
    return CLongRect_AC(window.left + corner.h, window.top + corner.v, window.left + corner.h + size.h,
                        window.top + corner.v + size.v);
}

std::string Name(TWindow* w) { return OSTypeToText(OSType(w->GetIdentifier())); }

// At 1280 x 1024 and 1600 x 1000, in the modes a sitting works in, with the
// camera status open before the preview window (as a sitting starts), the
// package buttons and the checkout opened after a click on a thumbnail (an
// upright picture in mode 1), then mode 1's colour adjustment from the menu
// bar and mode 5's chroma-key tools from the preview's Edit: the floating
// windows lie on the screen below the menu bar, none lies over another or
// over the controls of the preview window and of mode 6's template window,
// none over mode 1's picture as drawn or the chroma-key page (modes 5 and 6)
// but those with no room beside them, and every control of the print
// toolbar (on both tabs of those with tabs) lies inside it where a click
// reaches it.
TEST_F(FloatingWindowPlaces, TheSittingsFloatingWindowsLeaveTheWorkAndEachOtherFree)
{
    struct Case {
        long width, height;
        short mode, level;
        short from = 0; // the mode the windows opened in, turned to `mode` on the toolbar
    };
    std::vector<Case> cases;
    for (const auto& [width, height] : { std::pair { 1280L, 1024L }, std::pair { 1600L, 1000L } }) {
        for (const short mode : { 1, 3, 5, 6 })
            cases.push_back({ width, height, mode, 3 });
        for (const short mode : { 5, 6 })
            cases.push_back({ width, height, mode, 1 });
        // The school toolbar, its fifty package buttons and quantities.
        for (const short mode : { 1, 5, 6 })
            cases.push_back({ width, height, mode, 4 });
        // Back to mode 1 from the chroma-key page.
        for (const short level : { 3, 4 })
            cases.push_back({ width, height, 1, level, 5 });
    }
    // Mode 1 shows thumbnail 2, an upright picture (3 by 4): it leaves room
    // beside it.
    const std::string images = filetest::Scratch("Images");
    imagefixtures::WriteFile(images + "/upright.jpg", imagefixtures::MakeSolidJPEG(225, 300, 90, 120, 200));
    handler.AddFileToList(filetest::ItemSpec(images, "upright.jpg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", mode " + std::to_string(c.mode)
                     + ", level " + std::to_string(c.level) + (c.from ? ", from mode " + std::to_string(c.from) : ""));
        gSavedPlaces.clear();
        UseKeyTemplate();
        getMyPreviewPrefs()->level = c.level;
        UseScreen(c.width, c.height);
        TWindow* camera = NewTemplateWindow(kCameraStatusWindowID, nullptr);
        ASSERT_NE(camera, nullptr);
        camera->Open();
        ASSERT_NE(Open(), nullptr);
        std::string why;
        ChooseMode(c.from ? c.from : c.mode);
        window->SetNumberOfFiles(2);
        ClickThumbnail(window->GetMode() == 1 ? 2 : 1);
        if (c.mode != 3)
            ASSERT_TRUE(ChooseFromMenuBar(cPackageButtonWindow, &why)) << why;
        TSessionPrintWindow* checkout = OpenCheckoutWindow();
        ASSERT_NE(checkout, nullptr);
        if (c.from)
            ChooseMode(c.mode);
        ClickThumbnail(c.mode == 1 ? 2 : 1);
        // Last, mode 1's colour adjustment window: below the toolbar where
        // there is room; mode 5's chroma-key tools, from the preview's Edit.
        if (c.mode == 1)
            ASSERT_TRUE(ChooseFromMenuBar(cColorAdjustWindow, &why)) << why;
        if (c.mode == 5) {
            TView* edit = window->FindSubView(MakeOSType("edit"));
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(vorltest::ClickControl(edit, &why)) << why;
        }

        TWindow* toolbar = window->GetPrintToolbar();
        ASSERT_NE(toolbar, nullptr);
        std::vector<TWindow*> expected { window->GetThumbnailWindow(), toolbar, camera, checkout };
        if (c.mode != 3)
            expected.push_back(FindWindowWithIdentifier(MakeOSType("pabu")));
        if (c.mode == 1)
            expected.push_back(FindWindowWithIdentifier(MakeOSType("cadj")));
        if (c.mode == 5)
            expected.push_back(FindWindowWithIdentifier(MakeOSType("ckto")));
        std::vector<TWindow*> floating;
        for (TWindow* w : GetWindowList())
            if (w->IsShown() && w->IsFloating())
                floating.push_back(w);
        for (TWindow* w : expected) {
            ASSERT_NE(w, nullptr);
            EXPECT_NE(std::find(floating.begin(), floating.end(), w), floating.end()) << Name(w) << " not shown";
        }

        CLongRect_AC free(0, 0, c.width, c.height);
        free.top += ApplicationMenuBarInset(0, 0);
        std::vector<std::pair<std::string, CLongRect_AC>> work;
        for (TView* control : ShownControls(window))
            if (OnScreen(control).top < window->GetFrame().top + 29)
                work.emplace_back("the preview's " + OSTypeToText(OSType(control->GetIdentifier())), OnScreen(control));
        if (c.mode == 1) {
            // The upright picture fitted into its view (a pixel of rounding
            // aside).
            TView* view = window->GetPreviewMainView(1)->FindSubView(MakeOSType("cpic"));
            ASSERT_NE(view, nullptr);
            const CLongRect_AC area = OnScreen(view);
            const long height = std::min(area.Height(), area.Width() * 4 / 3), width = height * 3 / 4;
            const long left = area.left + (area.Width() - width) / 2, top = area.top + (area.Height() - height) / 2;
            work.emplace_back("the picture", CLongRect_AC(left + 2, top + 2, left + width - 2, top + height - 2));
        }
        if (c.mode == 5 || c.mode == 6) {
            // The page as drawn: the template's upright page fitted into
            // its wider area.
            TView* area = window->GetPreviewMainView(c.mode)->FindSubView(MakeOSType("cont"));
            ASSERT_NE(area, nullptr);
            TView* page = area->FindSubView(MakeOSType("view"));
            ASSERT_NE(page, nullptr);
            ASSERT_LT(page->GetSize().h, area->GetSize().h) << "no page drawn";
            work.emplace_back("the page", OnScreen(page));
        }
        // Mode 6's list of templates left of the page and the controls above
        // it (the blank rest of their window is free).
        if (c.mode == 6) {
            TWindow* templates = FindWindowWithIdentifier(MakeOSType("cktw"));
            ASSERT_NE(templates, nullptr);
            TView* list = templates->FindSubView(MakeOSType("scrl"));
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(list->IsShownInWindow());
            work.emplace_back("the template list", OnScreen(list));
            for (TView* control : ShownControls(templates))
                work.emplace_back("the template window's " + OSTypeToText(OSType(control->GetIdentifier())), OnScreen(control));
        }
        // Where the room beside the page or the picture is too small, a
        // window goes over it, never over the controls, and the checkout
        // over no other window. The page of the upright template is drawn
        // 466 wide. The checkout (400 x 420, 404 x 424 with its frame): in
        // mode 6 at 1280 the template list leaves 285 left of the page and
        // 295 right of it (55 with the school toolbar's column of 240); at
        // 1600 the column leaves 373 right of it. In mode 5 at 1280 the
        // column leaves 299 right of the page, 273 left of it. The upright
        // picture of mode 1 at 1280 (584 wide) leaves 349 and 347. Below the
        // page 100 are left at most. In mode 6 at 1280 with the column the
        // package buttons (200 x 478), the all-tools window (276 x 420) and
        // the camera status (320 x 84) find no room left of the page and
        // below it for all of them beside the checkout: they may lie over
        // the page and over each other. Mode 5's chroma-key tools (276 x
        // 440, opened last) go over the page where the checkout, placed
        // first, took the room beside it: at 1280 (299 right of the page,
        // 541 below the plain toolbar) and at 1600 with the column (619
        // right of the page for both).
        const bool schoolColumn1280 = c.level == 4 && c.width == 1280;
        const bool crowded = c.mode == 6 && schoolColumn1280;
        const auto noRoom = [&](TWindow* w) {
            if (w == checkout)
                return (c.mode == 6 && (c.width == 1280 || c.level == 4)) || (c.mode == 5 && schoolColumn1280)
                    || (c.mode == 1 && c.width == 1280);
            if (w == FindWindowWithIdentifier(MakeOSType("ckto")))
                return c.mode == 5 && (c.width == 1280 || c.level == 4);
            return crowded && w != toolbar && w != window->GetThumbnailWindow();
        };
        for (TWindow* w : floating) {
            const CLongRect_AC frame = w->GetFrame();
            // (The strip spans the screen by its own rule.)
            if (w != window->GetThumbnailWindow())
                EXPECT_EQ(Text(frame.Intersect(free)), Text(frame)) << Name(w) << " not within " << Text(free);
            for (TWindow* other : floating)
                if (other != w && !(noRoom(w) && noRoom(other) && w != checkout && other != checkout))
                    EXPECT_FALSE(frame.Intersects(other->GetFrame()))
                        << Name(w) << " " << Text(frame) << " over " << Name(other) << " " << Text(other->GetFrame());
            for (const auto& [what, area] : work)
                if (!noRoom(w) || (what != "the page" && what != "the picture"))
                    EXPECT_FALSE(frame.Intersects(area)) << Name(w) << " " << Text(frame) << " over " << what << " " << Text(area);
        }

        // (The school toolbar has no tabs: all of its controls at once.)
        auto* tabs = dynamic_cast<TTabbedView*>(toolbar->FindSubView(MakeOSType("tab1")));
        ASSERT_EQ(tabs != nullptr, c.level != 4);
        for (const short tab : tabs ? std::vector<short> { 1, 2 } : std::vector<short> { 0 }) {
            if (tabs && !tabs->IsTabEnabled(tab))
                continue;
            if (tabs) {
                ASSERT_TRUE(vorltest::ClickTab(tabs, tab, &why)) << why;
                ASSERT_EQ(tabs->GetCurrentTab(), tab);
            }
            const CLongRect_AC extent(0, 0, toolbar->GetFrame().Width(), toolbar->GetFrame().Height());
            for (TView* control : ShownControls(toolbar)) {
                const std::string id = OSTypeToText(OSType(control->GetIdentifier()));
                CLongPoint_AC corner(0, 0);
                control->LocalToWindow(corner);
                const CLongRect_AC inWindow(corner.h, corner.v, corner.h + control->GetSize().h,
                                            corner.v + control->GetSize().v);
                EXPECT_EQ(Text(inWindow.Intersect(extent)), Text(inWindow)) << id << " outside the toolbar";
                if (control->IsEnabledInWindow())
                    EXPECT_TRUE(vorltest::CanReachControl(control, &why)) << "tab " << tab << ", " << id << ": " << why;
            }
        }

        checkout->Close();
        window->Close();
        window = nullptr; // (the camera status closes with it)
    }
}

// The slide show's controls, opened from the menu bar as a sitting runs (the
// camera status open, a thumbnail clicked), at 1280 x 1024 and 1600 x 1000
// in modes 1 and 5 (the toolbar left and right): on the screen below the
// menu bar, clear of the strip, the print toolbar, the camera status, the
// preview window's controls along its top and mode 5's page; a place the operator left them
// at is where they open again, also over the strip.
TEST_F(FloatingWindowPlaces, TheSlideShowControlsOpenClearOfTheStripAndTheToolbar)
{
    const auto openControls = [&](std::string& why) -> TWindow* {
        if (!ChooseFromMenuBar(cSlideControlWindow, &why))
            return nullptr;
        TWindow* controls = FindWindowWithIdentifier(kSlideControlWindowID);
        if (!controls || !controls->IsShown())
            why = "no slide show controls shown";
        return controls && controls->IsShown() ? controls : nullptr;
    };
    for (const auto& [width, height] : { std::pair { 1280L, 1024L }, std::pair { 1600L, 1000L } })
        for (const short mode : { 1, 5 }) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", mode " + std::to_string(mode));
            gSavedPlaces.clear();
            UseKeyTemplate();
            UseScreen(width, height);
            TWindow* camera = NewTemplateWindow(kCameraStatusWindowID, nullptr);
            ASSERT_NE(camera, nullptr);
            camera->Open();
            ASSERT_NE(Open(), nullptr);
            ChooseMode(mode);
            window->SetNumberOfFiles(1);
            ClickThumbnail(1);
            std::string why;
            TWindow* controls = openControls(why);
            ASSERT_NE(controls, nullptr) << why;

            const CLongRect_AC frame = controls->GetFrame();
            CLongRect_AC free(0, 0, width, height);
            free.top += ApplicationMenuBarInset(0, 0);
            EXPECT_EQ(Text(frame.Intersect(free)), Text(frame)) << "not within " << Text(free);
            for (TWindow* other : { window->GetThumbnailWindow(), window->GetPrintToolbar(), camera }) {
                ASSERT_NE(other, nullptr);
                EXPECT_FALSE(frame.Intersects(other->GetFrame()))
                    << Text(frame) << " over " << Name(other) << " " << Text(other->GetFrame());
            }
            for (TView* control : ShownControls(window))
                if (OnScreen(control).top < window->GetFrame().top + 29)
                    EXPECT_FALSE(frame.Intersects(OnScreen(control)))
                        << Text(frame) << " over the preview's " << OSTypeToText(OSType(control->GetIdentifier()));
            if (mode == 5) {
                TView* area = window->GetPreviewMainView(mode)->FindSubView(MakeOSType("cont"));
                TView* page = area ? area->FindSubView(MakeOSType("view")) : nullptr;
                ASSERT_NE(page, nullptr);
                EXPECT_FALSE(frame.Intersects(OnScreen(page))) << Text(frame) << " over the page " << Text(OnScreen(page));
            }

            // Moved over the strip by the operator and closed, they open there
            // again.
            const CLongPoint_AC size = controls->GetSize();
            const CLongRect_AC strip = window->GetThumbnailWindow()->GetFrame();
            const CLongRect_AC moved(strip.left + 100, strip.top, strip.left + 100 + size.h, strip.top + size.v);
            controls->SetFrame(moved, false);
            controls->Close();
            controls = openControls(why);
            ASSERT_NE(controls, nullptr) << why;
            EXPECT_EQ(Text(controls->GetFrame()), Text(moved));

            controls->Close();
            window->Close();
            window = nullptr; // (the camera status closes with it)
        }
}

// In customer-order work the order window opens with the preview window and
// stays through the operator's changes of mode on the toolbar: at 1280 x
// 1024 and 1600 x 1000, with the plain and the school toolbar, opened in
// mode 1 or straight in mode 5 (where the page's node, not chosen yet, hides
// it), in mode 1, turned to 5 and back, it shows below the menu bar, clear
// of the strip, the toolbar, the package buttons and the preview window's
// controls, and every control of the toolbar stays in reach of a click. (At
// 920 x 570 it finds no room beside the picture or the page at these
// sizes: it lies over them. At 1280 the school toolbar's column leaves 1038
// by 805 beside it, too little for it and the package buttons (200 x 478)
// side by side or one above the other: there they may overlap.)
TEST_F(FloatingWindowPlaces, TheOrderWindowLeavesThePrintToolbarFree)
{
    for (const auto& [width, height] : { std::pair { 1280L, 1024L }, std::pair { 1600L, 1000L } })
        for (const short level : { 3, 4 })
            for (const short start : { 1, 5 }) {
                SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", level " + std::to_string(level)
                             + ", opened in mode " + std::to_string(start));
                gSavedPlaces.clear();
                UseKeyTemplate();
                tInputPrefs* input = getMyInputPrefs();
                input->enableCustomerOrderMode = 1;
                input->doNotOpenUpCustomerOrderWindow = 0;
                getMyPreviewPrefs()->level = level;
                getMyPreviewPrefs()->startupMode = start;
                UseScreen(width, height);
                ASSERT_NE(Open(), nullptr);
                ASSERT_EQ(window->GetMode(), start);
                window->SetNumberOfFiles(1);
                std::string why;
                ASSERT_TRUE(ChooseFromMenuBar(cPackageButtonWindow, &why)) << why;
                TWindow* toolbar = window->GetPrintToolbar();
                ASSERT_NE(toolbar, nullptr);
                for (const short mode : { 1, 5, 1 }) {
                    SCOPED_TRACE("mode " + std::to_string(mode));
                    if (mode != window->GetMode()) {
                        auto* modes = dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("mode")));
                        ASSERT_NE(modes, nullptr);
                        ASSERT_TRUE(vorltest::ChoosePopupItem(modes, mode, &why)) << why;
                        ASSERT_EQ(window->GetMode(), mode);
                    }
                    TWindow* order = FindWindowWithIdentifier(MakeOSType("spho"));
                    ASSERT_NE(order, nullptr);
                    ASSERT_TRUE(order->IsShown());
                    const CLongRect_AC frame = order->GetFrame();
                    CLongRect_AC free(0, 0, width, height);
                    free.top += ApplicationMenuBarInset(0, 0);
                    EXPECT_EQ(Text(frame.Intersect(free)), Text(frame)) << "not within " << Text(free);
                    TWindow* packages = FindWindowWithIdentifier(MakeOSType("pabu"));
                    ASSERT_NE(packages, nullptr);
                    for (TWindow* other : { window->GetThumbnailWindow(), toolbar, packages })
                        if (other != packages || width != 1280 || level != 4)
                            EXPECT_FALSE(frame.Intersects(other->GetFrame()))
                            << Text(frame) << " over " << Name(other) << " " << Text(other->GetFrame());
                    for (TView* control : ShownControls(window))
                        EXPECT_FALSE(frame.Intersects(OnScreen(control)))
                            << Text(frame) << " over the preview's " << OSTypeToText(OSType(control->GetIdentifier()));
                    for (TView* control : ShownControls(toolbar))
                        if (control->IsEnabledInWindow())
                            EXPECT_TRUE(vorltest::CanReachControl(control, &why))
                                << OSTypeToText(OSType(control->GetIdentifier())) << ": " << why;
                }
                window->Close();
                window = nullptr;
            }
}

// The print toolbar changes its place with the mode (right of the page in
// mode 5, on the left otherwise) unless the operator left it somewhere: a
// place restored as it opens, or one it was moved to since.
TEST_F(FloatingWindowPlaces, ThePrintToolbarKeepsThePlaceTheOperatorLeftItAt)
{
    UseScreen(1280, 1024);
    ASSERT_NE(Open(), nullptr);
    TWindow* toolbar = window->GetPrintToolbar();
    ASSERT_NE(toolbar, nullptr);
    const CLongPoint_AC size = toolbar->GetSize();
    ChooseMode(5);
    EXPECT_EQ(toolbar->GetFrame().right, 1280) << Text(toolbar->GetFrame());
    ChooseMode(1);
    EXPECT_LT(toolbar->GetFrame().left, 10) << Text(toolbar->GetFrame());
    // The window manager's nudge (its title bar) is not the operator's move.
    const CLongRect_AC placed = toolbar->GetFrame();
    toolbar->SetFrame(CLongRect_AC(placed.left + 2, placed.top + 22, placed.right + 2, placed.bottom + 22), false);
    ChooseMode(5);
    EXPECT_EQ(toolbar->GetFrame().right, 1280) << Text(toolbar->GetFrame());
    ChooseMode(1);
    const CLongRect_AC moved(300, 600, 300 + size.h, 600 + size.v);
    toolbar->SetFrame(moved, false);
    for (const short mode : { 5, 6, 1 }) {
        ChooseMode(mode);
        EXPECT_EQ(Text(toolbar->GetFrame()), Text(moved)) << "mode " << mode;
    }
    window->Close();
    window = nullptr;

    // Saved, it opens there and stays in mode 5; its own place saved as it
    // last closed (the last run's) is no place the operator chose.
    SavePlace(kPrintToolbarIdentifier, CLongRect_AC(400, 500, 0, 0));
    ASSERT_NE(Open(), nullptr);
    ChooseMode(5);
    EXPECT_EQ(Text(window->GetPrintToolbar()->GetFrame()), Text(CLongRect_AC(400, 500, 400 + size.h, 500 + size.v)));
    window->Close();
    window = nullptr;
    SavePlace(kPrintToolbarIdentifier, placed);
    ASSERT_NE(Open(), nullptr);
    ChooseMode(5);
    EXPECT_EQ(window->GetPrintToolbar()->GetFrame().right, 1280) << Text(window->GetPrintToolbar()->GetFrame());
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
