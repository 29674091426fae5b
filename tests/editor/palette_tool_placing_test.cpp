// New objects put on the page with the tool palette, as the operator does it
// in the design window: a quick click on a tool makes it the tool, and the
// next click on the page puts its object there (in the size a drop from the
// palette has), the next drag spans it over the rectangle dragged; a tool
// pressed, held and dragged off the palette drops its object where it is let
// go. Whichever way, the object lands where it was put and the arrow is the
// tool again. The first image object of a layout asks for its size (and, in
// a template, for rows and columns) starting from that place; a second one
// asks nothing.

#include "editor/TDesignWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/ProgressIndicator.h"
#include "layout/TLayoutObject.h"
#include "layout/TLayoutView.h"

#include "base/CList_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

std::string Code(unsigned long id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((id >> shift) & 0xFF);
    return text;
}

// How the object is put on the page.
enum class Gesture { clickThenClick, clickThenDrag, dragOffThePalette };

const char* Name(Gesture gesture)
{
    switch (gesture) {
    case Gesture::clickThenClick:
        return "a click on the tool, then a click on the page";
    case Gesture::clickThenDrag:
        return "a click on the tool, then a drag on the page";
    default:
        return "the tool pressed, held and dragged onto the page";
    }
}

class PaletteToolPlacingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        fSavedProgress = gProgressIndicator;
        gProgressIndicator = new TMyProgressIndicator;
        fSavedGraphics = gOverlayFilesFSSpec;
        fSavedNodes = gNodeFSSpec;
        const std::string root = filetest::Scratch("palette-placing");
        const std::string graphics = filetest::MakeFolders(root + "/VORL GRAPHICS FOLDER \xC6\x92");
        fFrames = filetest::MakeFolders(graphics + "/FRAMES");
        QImage frame(120, 80, QImage::Format_ARGB32); // 3 : 2
        frame.fill(qRgba(20, 90, 40, 255));
        ASSERT_TRUE(frame.save(QString::fromStdString(fFrames + "/Frame.png"), "PNG"));
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        gNodeFSSpec = filetest::FolderSpec(filetest::MakeFolders(root + "/NODES"));
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fApp = std::make_unique<TApplication>();
    }
    void TearDown() override
    {
        FlushEvents(mDownMask | mUpMask, 0);
        SetModalResponder(nullptr);
        CloseDesign();
        fApp.reset();
        delete gProgressIndicator;
        gProgressIndicator = fSavedProgress;
        gOverlayFilesFSSpec = fSavedGraphics;
        gNodeFSSpec = fSavedNodes;
        SetDisplayProvider(nullptr);
        DeleteMenu(10);
        DeleteMenu(13);
    }

    // A new, empty layout of `kind` (576 x 720 points) in its design window,
    // as the editor opens it.
    TLayoutView* OpenDesign(OSType kind = kTemplateLayoutType)
    {
        CloseDesign();
        const short viewID = kind == kNodeLayoutType ? 1102 : TDesignWindow::kTemplateViewID;
        fDesign = dynamic_cast<TDesignWindow*>(NewTemplateWindow(viewID, nullptr));
        EXPECT_NE(fDesign, nullptr);
        if (!fDesign)
            return nullptr;
        TLayoutView* view = fDesign->GetLayoutView();
        EXPECT_NE(view, nullptr);
        view->SetViewSize(CLongPoint_AC(576, 720));
        view->SetLayoutInfo(true, FSSpec {}, kind, 72);
        fDesign->Show(true, true);
        fDesign->UpdateWindow();
        return view;
    }
    void CloseDesign()
    {
        FlushEvents(mDownMask | mUpMask, 0);
        if (!fDesign)
            return;
        if (TLayoutView* view = fDesign->GetLayoutView())
            view->SetChanged(false);
        fDesign->Close();
        fDesign = nullptr;
    }

    CLongPoint_AC InWindow(TView* view, CLongPoint_AC local) const
    {
        view->LocalToWindow(local);
        return local;
    }
    // A quick click on the tool button `tool` of the palette.
    void ClickTool(unsigned long tool)
    {
        TView* button = fDesign->FindSubView(Id("prim"))->FindSubView(tool);
        ASSERT_NE(button, nullptr) << Code(tool);
        const CLongPoint_AC at = InWindow(button, CLongPoint_AC(17, 17));
        vorltest::DragInWindow(fDesign, at, at, 1);
        FlushEvents(mDownMask | mUpMask, 0); // the release the click left queued
    }
    // Puts an object of `tool` on the page with `gesture`: at `from` (the
    // layout view's coordinates), or over `from`-`to` for a drag on the page.
    void Put(unsigned long tool, Gesture gesture, CLongPoint_AC from, CLongPoint_AC to)
    {
        TLayoutView* view = fDesign->GetLayoutView();
        switch (gesture) {
        case Gesture::clickThenClick:
            ClickTool(tool);
            ASSERT_EQ(view->GetCurrentTool(), tool) << "a quick click on " << Code(tool) << " makes it the tool";
            vorltest::DragInWindow(fDesign, InWindow(view, from), InWindow(view, from), 1);
            break;
        case Gesture::clickThenDrag:
            ClickTool(tool);
            ASSERT_EQ(view->GetCurrentTool(), tool) << "a quick click on " << Code(tool) << " makes it the tool";
            vorltest::DragInWindow(fDesign, InWindow(view, from), InWindow(view, to));
            break;
        case Gesture::dragOffThePalette: {
            TView* button = fDesign->FindSubView(Id("prim"))->FindSubView(tool);
            ASSERT_NE(button, nullptr) << Code(tool);
            vorltest::DragInWindow(fDesign, InWindow(button, CLongPoint_AC(17, 17)), InWindow(view, from));
            break;
        }
        }
        FlushEvents(mDownMask | mUpMask, 0);
    }
    // The same gestures as a press the window takes with the mouse
    // following a script in which every tick of the clock is one step, for
    // pages that hold an image object: its drawing waits a tick, which the
    // window system's clock above gives only between events.
    void PutScripted(unsigned long tool, Gesture gesture, CLongPoint_AC from, CLongPoint_AC to)
    {
        TLayoutView* view = fDesign->GetLayoutView();
        TView* button = fDesign->FindSubView(Id("prim"))->FindSubView(tool);
        ASSERT_NE(button, nullptr) << Code(tool);
        const CLongPoint_AC onButton(17, 17);
        if (gesture != Gesture::dragOffThePalette) {
            Press(button, onButton, vorltest::ScriptedInput::HoldAt(button->LocalToGlobal(onButton), 2));
            ASSERT_EQ(view->GetCurrentTool(), tool) << "a quick click on " << Code(tool) << " makes it the tool";
        }
        switch (gesture) {
        case Gesture::clickThenClick:
            Press(view, from, vorltest::ScriptedInput::HoldAt(view->LocalToGlobal(from), 2));
            break;
        case Gesture::clickThenDrag:
            Press(view, from,
                  vorltest::ScriptedInput::HoldAt(view->LocalToGlobal(from), 60, 30, view->LocalToGlobal(to)));
            break;
        case Gesture::dragOffThePalette:
            Press(button, onButton,
                  vorltest::ScriptedInput::HoldAt(button->LocalToGlobal(onButton), 60, 30, view->LocalToGlobal(from)));
            break;
        }
    }
    void Press(TView* view, CLongPoint_AC local, vorltest::ScriptedInput::Script script)
    {
        vorltest::ScriptedInput input(std::move(script));
        TToolboxEvent event;
        event.fEventRecord.what = mouseDown;
        event.fClickCount = 1;
        view->LocalToWindow(local);
        fDesign->HandleMouseDown(local, &event, CPoint_AC(), kSingleClick);
        gApplication->RunPostedCommands();
    }
    // Where the gesture puts the object (view coordinates): the click's
    // 100 x 100 square, or the rectangle dragged on the page.
    static CLongRect_AC Place(Gesture gesture, CLongPoint_AC from, CLongPoint_AC to)
    {
        if (gesture == Gesture::clickThenDrag)
            return CLongRect_AC(from.h, from.v, to.h, to.v);
        return CLongRect_AC(from.h, from.v, from.h + 100, from.v + 100);
    }
    // The object's rectangle on the screen is `place`, within `pixels`; with
    // `heightOfGraphic` its height follows its graphic's proportions instead.
    void ExpectAt(TLayoutObject* object, const CLongRect_AC& place, bool heightOfGraphic = false, long pixels = 1)
    {
        CLongRect_AC shown;
        object->GetViewBounds(fDesign->GetLayoutView(), shown);
        EXPECT_NEAR(shown.left, place.left, pixels);
        EXPECT_NEAR(shown.top, place.top, pixels);
        EXPECT_NEAR(shown.right, place.right, pixels);
        EXPECT_NEAR(shown.bottom, heightOfGraphic ? shown.top + place.Width() * 80 / 120 : place.bottom, pixels);
    }
    TLayoutObject* Last() const
    {
        CList_AC* objects = fDesign->GetLayoutView()->GetLayoutObjects();
        return objects->GetSize() ? static_cast<TLayoutObject*>(objects->At(objects->GetSize())) : nullptr;
    }
    long Count() const { return fDesign->GetLayoutView()->GetLayoutObjects()->GetSize(); }

    std::string fFrames;
    TDesignWindow* fDesign { nullptr };
    vorltest::RecordingAlertPresenter fAlerts;

private:
    std::unique_ptr<TApplication> fApp;
    TMyProgressIndicator* fSavedProgress { nullptr };
    FSSpec fSavedGraphics {};
    FSSpec fSavedNodes {};
};

// Every object tool of the template palette, each way of putting it on the
// page: the object lands where it was put (a file overlay as high as its
// graphic's proportions make it, a background over the page; a node is
// placed through its file chooser), selected, and the arrow is the tool
// again.
TEST_F(PaletteToolPlacingTest, EveryObjectToolPutsItsObjectWhereItIsPut)
{
    struct Case {
        OSType tool;
        enum { atThePlace, widthAtThePlace, coversThePage, asksForTheNode } lands;
        bool asksForGraphic;
    };
    const Case cases[] = {
        { Id("text"), Case::atThePlace, false },    { Id("stmp"), Case::atThePlace, false },
        { Id("edtx"), Case::atThePlace, false },    { Id("fovl"), Case::widthAtThePlace, true },
        { Id("tran"), Case::atThePlace, true },     { Id("bkco"), Case::coversThePage, false },
        { Id("node"), Case::asksForTheNode, false },
    };
    const CLongPoint_AC from(150, 120), to(330, 250);
    for (const Case& c : cases)
        for (Gesture gesture : { Gesture::clickThenClick, Gesture::clickThenDrag, Gesture::dragOffThePalette }) {
            SCOPED_TRACE(Code(c.tool) + ": " + Name(gesture));
            TLayoutView* view = OpenDesign();
            ASSERT_NE(view, nullptr);
            vorltest::FileDialogResponder files;
            if (c.asksForGraphic)
                files.AnswerPath(fFrames + "/Frame.png");
            Put(c.tool, gesture, from, to);
            EXPECT_EQ(view->GetCurrentTool(), Id("mous")) << "the arrow is the tool again";
            if (c.lands == Case::asksForTheNode) {
                EXPECT_EQ(files.Records().size(), 1u) << "the node's file chooser";
                EXPECT_EQ(Count(), 0);
                continue;
            }
            EXPECT_EQ(files.Records().size(), c.asksForGraphic ? 1u : 0u);
            ASSERT_EQ(Count(), 1) << "no object on the page";
            TLayoutObject* made = Last();
            EXPECT_EQ(made->fObjectType, c.tool);
            EXPECT_TRUE(view->IsObjectSelected(made));
            if (c.lands == Case::coversThePage)
                EXPECT_EQ(made->fBounds, CLongRect_AC(0, 0, 576 << 16, 720 << 16));
            else
                ExpectAt(made, Place(gesture, from, to), c.lands == Case::widthAtThePlace);
        }
}

// The first image object asks for its size starting where it was put, and
// in a template for rows and columns; answered with OK, it lands there. The
// second asks nothing and lands where it was put as well.
TEST_F(PaletteToolPlacingTest, FirstAndSecondImageObjectsLandWhereTheyArePut)
{
    std::vector<std::string> asked;
    SetModalResponder([&asked](TWindow* window) -> IDType {
        asked.push_back(window->GetTitle().ToUtf8());
        return Id("ok  "); // OK, the values as the window shows them

    });
    struct Case {
        OSType kind;
        std::vector<std::string> firstAsks;
    };
    const Case cases[] = {
        { kTemplateLayoutType, { "Object Size", "Duplicate Image Object" } },
        { kNodeLayoutType, { "Object Size" } },
    };
    const CLongPoint_AC firstFrom(150, 120), firstTo(330, 250), secondFrom(200, 400), secondTo(420, 560);
    // The scripted press's drop point comes through the window's place on
    // the screen, which may lie 2 pixels off its surface's.
    const auto near = [](Gesture gesture) { return gesture == Gesture::dragOffThePalette ? 2L : 1L; };
    for (const Case& c : cases)
        for (Gesture gesture : { Gesture::clickThenClick, Gesture::clickThenDrag, Gesture::dragOffThePalette }) {
            SCOPED_TRACE(Code(c.kind) + ": " + Name(gesture));
            TLayoutView* view = OpenDesign(c.kind);
            ASSERT_NE(view, nullptr);
            asked.clear();
            PutScripted(Id("imag"), gesture, firstFrom, firstTo);
            EXPECT_EQ(asked, c.firstAsks);
            ASSERT_EQ(Count(), 1) << "no image object on the page";
            TLayoutObject* first = Last();
            EXPECT_EQ(first->fObjectType, Id("imag"));
            ExpectAt(first, Place(gesture, firstFrom, firstTo), false, near(gesture));
            EXPECT_TRUE(view->IsObjectSelected(first));
            EXPECT_EQ(view->GetCurrentTool(), Id("mous"));
            if (c.kind == kNodeLayoutType)
                continue; // a node holds one image object

            asked.clear();
            PutScripted(Id("imag"), gesture, secondFrom, secondTo);
            EXPECT_TRUE(asked.empty()) << "the second image object asked " << asked.size() << " windows";
            ASSERT_EQ(Count(), 2);
            ExpectAt(first, Place(gesture, firstFrom, firstTo), false, near(gesture));
            ExpectAt(Last(), Place(gesture, secondFrom, secondTo), false, near(gesture));
            EXPECT_EQ(view->GetCurrentTool(), Id("mous"));
        }
}

} // namespace
