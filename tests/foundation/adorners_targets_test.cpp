// Adorners and target controls of view resource 9993: the sunken frame's
// pixels, leading zeros, the target frame, the folder icon and a boxless
// cluster of radio icons.

#include "app/ViewClassRegistration.h"
#include "foundation/Adorners.h"
#include "foundation/TargetControls.h"
#include "framework/Application.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "support/FrameworkResponders.h"
#include "support/EventRecorder.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vorltest::EventRecorder;

// Holds the application, a recorder and a shown window built from template 9993. The window is
// declared last and so is destroyed first, while the application and the recorder it points to
// still exist.
struct AdornerWindow {
    AdornerWindow()
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        // The view classes are registered before the template is read, because the window's views
        // are created from them.
        RegisterMacAppClasses();
        window.reset(NewTemplateWindow(9993, nullptr));
        // The recorder follows the window in the handler chain, so it sees events that the window
        // passes on.
        window->SetNextHandler(&recorder);
        window->Show(true, true);
    }
    template <class T>
    T* Find(const char (&id)[5])
    {
        // Gives null when the id is missing or the view has another class, so tests check the
        // pointer before using it. The array of 5 holds four characters and the terminator.
        return dynamic_cast<T*>(window->FindSubView(MakeOSType(id)));
    }
    void Click(TView* view)
    {
        // The event goes straight to the view at (2, 2) in its own coordinates, with no search for
        // the view under the mouse.
        EventRecord record;
        record.what = mouseDown;
        TToolboxEvent event(record);
        CLongPoint_AC where(2, 2);
        view->DoMouseCommand(where, &event, CPoint_AC(2, 2));
    }
    TApplication app;
    EventRecorder recorder;
    std::unique_ptr<TWindow> window;
};

} // namespace

TEST(ThreeDFrameAdorner, DrawsTheSunkenFrameOnTheExtent)
{
    AdornerWindow t;
    TView* view = t.window->FindSubView(MakeOSType("fram"));
    ASSERT_NE(view, nullptr);
    view->AddAdorner(new T3DFrameAdorner, kTargetFramePriority, true);
    // Drawing has to happen before the pixels are read back below.
    t.window->UpdateWindow();
    // D dark grey 0x90, L light grey 0xF0, . white: the view lies at (20, 20).
    const char* const golden[10] = {
        "DDDDDDDDDL", "DDDDDDDDLL", "DD......LL", "DD......LL", "DD......LL",
        "DD......LL", "DD......LL", "DD......LL", "DLLLLLLLLL", "LLLLLLLLLL",
    };
    const QImage port = QDPortToQImage(t.window->GetMacWindow());
    for (int v = 0; v < 10; ++v) {
        std::string row;
        for (int h = 0; h < 10; ++h) {
            // The mask drops the alpha byte, leaving red, green and blue to compare.
            const QRgb pixel = port.pixel(20 + h, 20 + v) & 0xFFFFFF;
            // A colour outside the three expected becomes '?', which matches no golden row and
            // shows where the drawing went wrong.
            row += pixel == 0x909090 ? 'D' : pixel == 0xF0F0F0 ? 'L' : pixel == 0xFFFFFF ? '.' : '?';
        }
        EXPECT_EQ(row, golden[v]) << "row " << v;
    }
    // Outside the area being drawn it draws nothing.
    const QImage before = QDPortToQImage(t.window->GetMacWindow());
    // Removes the attached frame, so that the direct Draw call below is the one thing that could
    // bring it back.
    view->DeleteAdorner(MakeOSType("frme"), false);
    T3DFrameAdorner adorner;
    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    // Focus selects the view's own coordinates, so the white rectangle covers the frame drawn
    // earlier.
    view->Focus();
    RGBForeColor(&white);
    const Rect extent { 0, 0, 10, 10 };
    PaintRect(&extent);
    // The area from 50 to 60 does not touch the view's extent of 0 to 10, so the corner pixel,
    // dark grey in the golden rows, must stay white.
    adorner.Draw(view, CLongRect_AC(50, 50, 60, 60));
    EXPECT_EQ(QDPortToQImage(t.window->GetMacWindow(), Rect { 20, 20, 30, 30 }).pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(LeadingZerosAdorner, PadsEditTextsToTheirMaximumLength)
{
    AdornerWindow t;
    auto* zero = t.Find<TEditText>("zero");
    ASSERT_NE(zero, nullptr);
    // Drawing changes the text itself: the adorner pads the field to "0007", which the next check
    // reads back.
    t.window->UpdateWindow(); // the field draws with its adorner
    EXPECT_EQ(zero->GetTextUtf8(), "0007");
    TLeadingZerosAdorner adorner;
    struct Case {
        short maxLength;
        const char* text;
        // The number of zeros is the maximum length less the text length: 5 - 2 = 3 gives "00042".
        // A full field stays as it is and an empty one becomes all zeros.
        const char* shown;
    } cases[] = { { 4, "1234", "1234" }, { 3, "", "000" }, { 5, "42", "00042" } };
    for (const Case& c : cases) {
        zero->SetMaxLength(c.maxLength);
        zero->SetTextUtf8(c.text);
        adorner.Draw(zero, zero->GetExtent());
        EXPECT_EQ(zero->GetTextUtf8(), c.shown) << c.text;
    }
    // Not on a static text.
    TStaticText label;
    label.SetText(CStr255_AC("7"), false);
    adorner.Draw(&label, CLongRect_AC(0, 0, 10, 10));
    CStr255_AC text;
    label.GetText(text);
    EXPECT_EQ(text, "7");
}

TEST(TargetControl, HighlightingTwiceAddsOneFrameAndUnhighlightingGivesTheTargetBack)
{
    AdornerWindow t;
    auto* control = t.Find<TTargetControl>("tgt1");
    ASSERT_NE(control, nullptr);
    control->HiliteState(true, true);
    // The repeated call must find the frame already there; a second frame would make the count 2.
    control->HiliteState(true, true);
    EXPECT_EQ(control->CountAdorners(), 1);
    EXPECT_NE(control->FindAdorner(MakeOSType("frme")), nullptr);
    EXPECT_TRUE(control->IsTarget());
    // Removing the highlight deletes the frame and also makes the window the target again.
    control->HiliteState(false, true);
    EXPECT_EQ(control->CountAdorners(), 0);
    EXPECT_TRUE(t.window->IsTarget());
}

TEST(StaysTargetControl, KeepsItsFrameAfterTheReleaseUntilAnotherTakesTheTarget)
{
    AdornerWindow t;
    auto* stays = t.Find<TStaysTargetControl>("tgt2");
    ASSERT_NE(stays, nullptr);
    t.Click(stays); // pressed and released at once: tracked by the control
    // The highlight ends with the release, but the frame and the target stay, unlike with
    // TTargetControl.
    EXPECT_FALSE(stays->IsHilited());
    EXPECT_EQ(stays->CountAdorners(), 1);
    EXPECT_TRUE(stays->IsTarget());
    // Highlighting the other control takes the target away, and that loss is what removes the
    // frame.
    t.Find<TTargetControl>("tgt1")->HiliteState(true, false);
    EXPECT_EQ(stays->CountAdorners(), 0);
}

TEST(FolderIcon, ToggesBetween130And131)
{
    AdornerWindow t;
    auto* folder = t.Find<TFolderIcon>("fold");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetIconID(), 131);
    t.Click(folder);
    EXPECT_EQ(folder->GetIconID(), 130);
    t.Click(folder);
    EXPECT_EQ(folder->GetIconID(), 131);
    // The clicks change the icon without an event reaching the window's next handler.
    EXPECT_TRUE(t.recorder.seen.empty());
}

TEST(NoBoxCluster, ClickingAnIconTurnsTheOthersOffAndTellsTheWindowItsIdentifier)
{
    AdornerWindow t;
    auto* cluster = t.Find<TNoBoxCluster>("clus");
    auto* first = t.Find<TIconSelect>("ico1");
    auto* second = t.Find<TIconSelect>("ico2");
    auto* third = t.Find<TIconSelect>("ico3");
    ASSERT_TRUE(cluster && first && second && third);
    // From the resource: the first is selected and shows its highlighted image.
    EXPECT_TRUE(first->IsSelected());
    EXPECT_EQ(first->GetIconID(), 201);
    EXPECT_EQ(cluster->GetCurrentChoice(), MakeOSType("ico1"));

    // The click must change two icons: the first returns from image 201 to 200, and the second
    // takes its selected image, 203.
    t.Click(second);
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(third->IsSelected());
    EXPECT_EQ(first->GetIconID(), 200);
    EXPECT_EQ(second->GetIconID(), 203);
    EXPECT_EQ(third->GetIconID(), 204);
    EXPECT_EQ(cluster->GetCurrentChoice(), MakeOSType("ico2"));
    // The order matters: the event carrying the icon's identifier comes first, then the ordinary
    // icon hit.
    ASSERT_EQ(t.recorder.seen.size(), 2u);
    EXPECT_EQ(t.recorder.seen[0].number, EventNumber(MakeOSType("ico2")));
    // The source is the cluster and not the icon, so a handler learns which icon was chosen from
    // the event number.
    EXPECT_EQ(t.recorder.seen[0].source, cluster);
    EXPECT_EQ(t.recorder.seen[1].number, mIconHit); // then passed on as a control does
}
