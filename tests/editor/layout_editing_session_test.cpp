// A template edited from start to end in the design window, the way the
// operator does it: new objects dragged out of the tool palette onto the
// page, an object moved, another resized, one deleted and brought back,
// saved, opened again and saved under a new name; then the template printed
// at 300 dpi against its golden page.

#include "editor/TDesignWindow.h"
#include "editor/ToolPalette.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/Fields.h"
#include "foundation/ProgressIndicator.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "layout/OverlayFiles.h"
#include "layout/TTransparentOverlayObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "print/handlers/TVorlPrintHandler.h"
#include "print/view/TPrintView.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "files/CFSSpec_AC.h"
#include "base/FixMath.h"
#include "base/MacDates.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/IconRadio.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "print/JobTestSupport.h"
#include "print/PageTestSupport.h"
#include "support/DecodedImage.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/PrintServerFolderScope.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

IDType Id(const char (&code)[5])
{
    // The parameter takes an array of exactly five characters, so a code that is not four letters
    // plus the terminator fails to compile.
    return MakeOSType(code);
}

const CRGBColor_AC kCardColour(65535, 60000, 48000);

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // which is why callers check that the saved template is not empty before they compare it with
    // a second file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CLongRect_AC Points(long left, long top, long right, long bottom)
{
    // Object bounds are held in 16.16 fixed point, so whole points are converted here: 72 becomes
    // 72 * 65536. Comparing bounds with plain numbers would fail.
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

// "Card": 576 x 720 points, one background object over the whole page.
void WriteCard(const std::string& path)
{
    // Builds the template through the layout view's own writer instead of from a fixture file, so
    // it has the format the editor reads back. Only the view size and one coloured object go into
    // it.
    TLayoutView view;
    view.SetViewSize(CLongPoint_AC(576, 720));
    TBackColorObject* object = TBackColorObject::New(Points(0, 0, 576, 720));
    object->fColor = kCardColour;
    view.AddObject(object);
    CBufferStream_AC stream;
    view.WriteTo(&stream);
    // The temporary stream is closed when the statement ends, so the file is there in full before
    // its Finder information is set.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(stream.GetBuffer()), std::streamsize(stream.GetSize()));
    const FSSpec file = filetest::ItemSpec(std::filesystem::path(path).parent_path().string(),
                                           std::filesystem::path(path).filename().string());
    FInfo info {};
    // The existing information is read first and two fields are changed, so the other Finder
    // fields go back as they were. The type marks the file as a template layout.
    FSpGetFInfo(&file, &info);
    info.fdType = kTemplateLayoutType;
    info.fdCreator = MakeOSType("ZARe");
    FSpSetFInfo(&file, &info);
}

// The golden pages' preferences while the scope lives.
class GoldenPrefsScope {
public:
    // The three members are copied before the body installs the golden preferences; the destructor
    // writes them back. Anything printed against a golden page has to happen while the scope
    // lives.
    GoldenPrefsScope()
        : fInput(*getMyInputPrefs())
        , fPreview(*getMyPreviewPrefs())
        , fResize(*getMyResizePrefs())
    {
        pagetest::UseGoldenPagePrefs();
    }
    ~GoldenPrefsScope()
    {
        *getMyInputPrefs() = fInput;
        *getMyPreviewPrefs() = fPreview;
        *getMyResizePrefs() = fResize;
    }
    // A copy would restore the preferences a second time, perhaps over later changes, so copying
    // is ruled out.
    GoldenPrefsScope(const GoldenPrefsScope&) = delete;
    GoldenPrefsScope& operator=(const GoldenPrefsScope&) = delete;

private:
    tInputPrefs fInput;
    tPreviewPrefStruct fPreview;
    tResizePrefStruct fResize;
};

void ReadTemplate(TPrintView& printView, const std::string& path)
{
    FSSpec file {};
    // These assertions end just this helper, so a caller goes on with a view whose template was
    // not read and fails at its own checks.
    ASSERT_EQ(PathToFSSpec(path, &file), noErr);
    ASSERT_EQ(printView.ReadObjects(file, true), kPrintViewTemplateRead);
}

// The template at `path` printed at 300 dpi for the current sitting (an
// 8 x 10 inch page) equals the golden page `golden`.
void ExpectPrintedAt300(const std::string& path, const std::string& golden)
{
    TPrintView printView;
    printView.DoPostCreate(nullptr);
    ReadTemplate(printView, path);
    // The page size follows from the template and the resolution: 576 x 720 points are 8 x 10
    // inches, and at 300 dpi that makes 2400 x 3000 pixels.
    pagetest::Page page(printView.Draw4Printing(300, 1, nullptr, nullptr, CRect_AC(), false));
    ASSERT_NE(page.world, nullptr);
    EXPECT_EQ(page.Width(), 2400);
    EXPECT_EQ(page.Height(), 3000);
    pagetest::ExpectGolden(page, golden);
    DisposeCurrentImageGWorldPtr();
}

TToolboxEvent Press()
{
    TToolboxEvent event;
    event.fEventRecord.what = mouseDown;
    // A click count of 1 makes this a plain press, not part of a double click. The position is
    // left out because the caller hands it over separately.
    event.fClickCount = 1;
    return event;
}

TLayoutObject* At(CList_AC* list, long i)
{
    // CList_AC counts from 1, so valid positions run from 1 to GetSize(). The cast is unchecked
    // and relies on the list holding layout objects.
    return static_cast<TLayoutObject*>(list->At(i));
}

TLayoutObject* FindOfKind(CList_AC* list, OSType tag)
{
    // Searches from the bottom of the drawing order and returns the first match, or null when
    // there is none. The tests put at most one object of a kind on the page, so the answer is
    // unambiguous.
    for (long i = 1; i <= list->GetSize(); ++i)
        if (At(list, i)->fObjectType == tag)
            return At(list, i);
    return nullptr;
}

class LayoutEditingSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        setCurrentLayoutVersion(0);
        // The clock stands at one fixed time, so nothing that records the time can differ between
        // two runs or between two saves.
        SetWallClock([] { return std::time_t(1765800000); });
        // The folder globals are saved here and then pointed at scratch folders, so templates are
        // read and written away from the real ones. TearDown puts them back.
        fSavedTemplates = gTemplateFSSpec;
        fSavedNodes = gNodeFSSpec;
        const std::string root = filetest::Scratch("editing-session");
        fTemplates = filetest::MakeFolders(root + "/TEMPLATES");
        gTemplateFSSpec = filetest::FolderSpec(fTemplates);
        gNodeFSSpec = filetest::FolderSpec(filetest::MakeFolders(root + "/NODES"));
        fSavedProgress = gProgressIndicator;
        gProgressIndicator = new TMyProgressIndicator;
        // One display of 1280 x 1024 is reported whatever the machine has, so window placement
        // does not depend on the computer that runs the test.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // The posted commands run through gApplication, so one has to exist. It is made only when
        // there is none, and fApp then owns it; otherwise fApp stays empty and its reset in
        // TearDown does nothing.
        if (!gApplication)
            fApp = std::make_unique<TApplication>();
    }
    void TearDown() override
    {
        FlushEvents(mDownMask | mUpMask, 0); // the release the operator's last click left queued
        SetModalResponder(nullptr);
        // The windows go first, while the application, the progress indicator and the folder
        // globals they may use are still in place. The main window is still null if no template
        // was opened, and deleting null is harmless.
        CloseDesignWindows();
        delete fMainWindow;
        fApp.reset();
        delete gProgressIndicator;
        gProgressIndicator = fSavedProgress;
        SetDisplayProvider(nullptr);
        SetWallClock(nullptr);
        gTemplateFSSpec = fSavedTemplates;
        gNodeFSSpec = fSavedNodes;
        DeleteMenu(10);
        DeleteMenu(13);
    }

    static std::vector<TDesignWindow*> DesignWindows()
    {
        std::vector<TDesignWindow*> found;
        for (TWindow* window : GetWindowList())
            if (auto* design = dynamic_cast<TDesignWindow*>(window))
                found.push_back(design);
        return found;
    }
    static void CloseDesignWindows()
    {
        // DesignWindows returns a separate vector, so closing windows, which changes the window
        // list, cannot disturb this loop.
        for (TDesignWindow* design : DesignWindows()) {
            // Edits not yet saved are given up here: the view is marked unchanged before its
            // window closes. A test that wants to keep them has to save first. Pointers to the
            // view and its objects must not be used afterwards.
            if (TLayoutView* view = design->GetLayoutView())
                view->SetChanged(false);
            design->SetWindowToShowOnReturn(nullptr);
            design->Close();
        }
    }

    // The card written anew as "Card" of the templates folder, opened in the
    // layout editor and drawn; null, with a failure, when it does not open.
    TDesignWindow* OpenFreshCard()
    {
        // The file is written again on each call, so a test that has saved over "Card" still
        // starts from the single background object next time.
        WriteCard(fTemplates + "/Card");
        TDesignWindow* design = OpenTemplate("Card");
        EXPECT_TRUE(design && design->GetLayoutView()) << "the card's layout editor";
        if (!design || !design->GetLayoutView())
            return nullptr;
        // Drawn once before use, as an operator would see the page before clicking on it.
        design->UpdateWindow();
        return design;
    }

    // Opens the template `name` from the main window's utilities popup (item
    // 4, "Edit Existing").
    TDesignWindow* OpenTemplate(const std::string& name)
    {
        // Made at the first call and kept for later ones; TearDown deletes it.
        if (!fMainWindow)
            fMainWindow = NewTemplateWindow(1000, nullptr);
        vorltest::FileDialogResponder files;
        // The file answer and the modal answer are set up before the click, because the dialogs
        // run inside it. Both responders end with this function, so they answer nothing that comes
        // later.
        files.AnswerPath(fTemplates + "/" + name);
        vorltest::ModalResponderScope answers(Id("opex"));
        if (!fMainWindow->IsShown())
            fMainWindow->Open();
        // The menu a Control-click on Setup pops up.
        EXPECT_EQ(vorltest::ControlClickItem(fMainWindow->FindSubView(Id("setu")), 4), 4);
        const std::vector<TDesignWindow*> open = DesignWindows();
        // Returns null unless exactly one design window is open. Callers therefore close the
        // previous one before they open a template again, or they would get null even though the
        // new window opened.
        return open.size() == 1 ? open.front() : nullptr;
    }

    // A press in `view` at `local`, the mouse following `script`; then the
    // posted commands run (trackers and draggers follow the rest of it).
    void Press(TDesignWindow* window, TView* view, CLongPoint_AC local, vorltest::ScriptedInput::Script script)
    {
        vorltest::ScriptedInput input(std::move(script));
        // The qualifier picks the free function that builds the event; without it the name would
        // find this member.
        TToolboxEvent event = ::Press();
        // Converts the function's own copy in place: from here on `local` holds window
        // coordinates, which is what HandleMouseDown is given. The script must already hold global
        // points, so Drag and Click work them out before they call this.
        view->LocalToWindow(local);
        window->HandleMouseDown(local, &event, CPoint_AC(), kSingleClick);
        // The press can merely post a tracker or dragger, so nothing may have moved yet when
        // HandleMouseDown returns. Running the posted commands plays the rest of the script and
        // finishes the action.
        gApplication->RunPostedCommands();
    }
    // Pressed at `from` of `view`, held, moved to the global point `to` at
    // tick 30, released there at tick 60.
    void Drag(TDesignWindow* window, TView* view, CLongPoint_AC from, Point to)
    {
        Press(window, view, from, vorltest::ScriptedInput::HoldAt(view->LocalToGlobal(from), 60, 30, to));
    }
    void Click(TDesignWindow* window, TView* view, CLongPoint_AC at)
    {
        // The mouse stays at one point for 2 ticks, too short and too still to count as a drag.
        Press(window, view, at, vorltest::ScriptedInput::HoldAt(view->LocalToGlobal(at), 2));
    }
    // The tool `tool` dragged out of the palette onto page point `page`.
    void DragTool(TDesignWindow* window, const char (&tool)[5], CLongPoint_AC page)
    {
        TLayoutView* view = window->GetLayoutView();
        // Goes through the palette view 'prim' to reach the button, so the tool's code is looked
        // up among the palette's views and not in the whole window.
        TView* button = window->FindSubView(Id("prim"))->FindSubView(Id(tool));
        ASSERT_NE(button, nullptr) << tool;
        // (17, 17) is just the point where the button is gripped. It does not shift the result:
        // text dropped at page point (72, 72) has its corner exactly there.
        Drag(window, button, CLongPoint_AC(17, 17), PagePoint(view, page));
    }
    // The image tool onto page point `page`: 3 x 2 inches there (window
    // 1116), one row and column (1115).
    void DragImageTool(TDesignWindow* window, CLongPoint_AC page)
    {
        // One responder serves both windows and tells them apart by the 'hsiz' field. Positions
        // are typed in inches: page point (180, 288) gives 2.5 and 4. With 3 x 2 inches, or 216 x
        // 144 points, the image ends at (396, 432). The point is captured by value, since the
        // lambda is stored.
        SetModalResponder([page](TWindow* asked) -> IDType {
            if (auto* width = dynamic_cast<TFloatText*>(asked->FindSubView(Id("hsiz")))) {
                dynamic_cast<TFloatText*>(asked->FindSubView(Id("xloc")))->SetValue(page.h / 72.0, false);
                dynamic_cast<TFloatText*>(asked->FindSubView(Id("yloc")))->SetValue(page.v / 72.0, false);
                width->SetValue(3, false);
                dynamic_cast<TFloatText*>(asked->FindSubView(Id("vsiz")))->SetValue(2, false);
            } else {
                dynamic_cast<TNumberText*>(asked->FindSubView(Id("rows")))->SetValue(1, false);
                dynamic_cast<TNumberText*>(asked->FindSubView(Id("cols")))->SetValue(1, false);
            }
            return Id("ok  ");
        });
        DragTool(window, "imag", page);
        // Removed at once, so a later modal window is not filled in by this lambda, which would
        // expect one of these two sets of fields.
        SetModalResponder(nullptr);
    }
    // The delete key on the selection, and the command it posts run.
    static void PressBackspace(TLayoutView* view)
    {
        TToolboxEvent backspace;
        backspace.fEventRecord.what = keyDown;
        // 8 is the character code of the backspace.
        backspace.fEventRecord.message = 8;
        view->DoKeyEvent(&backspace);
        gApplication->RunPostedCommands();
    }
    // Edit > Undo, chosen as the operator does: the item must be enabled.
    static void ChooseUndo()
    {
        std::string why;
        // Choosing through the menu also tests that Undo is enabled, which a direct command call
        // would pass over; `why` carries the reason into the failure message.
        ASSERT_TRUE(vorltest::ChooseCommand(cUndo, &why)) << "Edit > Undo: " << why;
        gApplication->RunPostedCommands();
    }
    static Point PagePoint(TLayoutView* view, CLongPoint_AC page)
    {
        // Takes whole page points, turns them into fixed point and lets the view convert them in
        // place to its own coordinates, then goes on to global ones. Used for the place where a
        // drag from another view ends.
        CLongPoint_AC local(Long2Fix(page.h), Long2Fix(page.v));
        view->Real2ViewPt(local);
        return view->LocalToGlobal(local);
    }
    static CLongPoint_AC ViewPoint(TLayoutView* view, CLongPoint_AC page)
    {
        // The same conversion stopped at view coordinates, which Press and Drag expect for their
        // starting point. Passing a value that is already fixed point would scale it twice.
        CLongPoint_AC local(Long2Fix(page.h), Long2Fix(page.v));
        view->Real2ViewPt(local);
        return local;
    }

    std::string fTemplates;
    TWindow* fMainWindow { nullptr };
    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TApplication> fApp;

private:
    FSSpec fSavedTemplates {};
    FSSpec fSavedNodes {};
    TMyProgressIndicator* fSavedProgress { nullptr };
};

TEST_F(LayoutEditingSession, CardMadeWithThePaletteSavedReopenedAndPrinted)
{
    const std::string card = fTemplates + "/Card";
    TDesignWindow* design = OpenFreshCard();
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    // This list and the view belong to the open window. They are fetched again below after the
    // template is closed and reopened.
    CList_AC* objects = view->GetLayoutObjects();
    ASSERT_EQ(objects->GetSize(), 1);

    // The image tool onto the page: 3 x 2 inches, one row and column, where
    // it was let go.
    DragImageTool(design, CLongPoint_AC(180, 288));
    TLayoutObject* image = FindOfKind(objects, kImageObjectTag);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->fBounds, Points(180, 288, 396, 432));

    DragTool(design, "text", CLongPoint_AC(72, 72));
    TLayoutObject* text = FindOfKind(objects, kTextObjectTag);
    ASSERT_NE(text, nullptr);
    // The text and stamp tools ask for no size here: each drops an object of 100 x 100 points with
    // its corner at the release point.
    EXPECT_EQ(text->fBounds, Points(72, 72, 172, 172));
    DragTool(design, "stmp", CLongPoint_AC(72, 600));
    TLayoutObject* stamp = FindOfKind(objects, kStampObjectTag);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->fBounds, Points(72, 600, 172, 700));
    // Dropping an object hands the pointer tool back, so the next press on the page selects or
    // moves and does not add another object.
    EXPECT_EQ(view->GetCurrentTool(), Id("mous"));
    ASSERT_EQ(objects->GetSize(), 4);

    // The text 36 pixels to the right.
    const CLongPoint_AC onText = ViewPoint(view, CLongPoint_AC(120, 120));
    // The view shows one pixel for each point here, so 36 pixels move the left edge from 72 to
    // 108. The press at (120, 120) lies well inside the text, away from its handles.
    Drag(design, view, onText, view->LocalToGlobal(CLongPoint_AC(onText.h + 36, onText.v)));
    EXPECT_EQ(text->fBounds, Points(108, 72, 208, 172));

    // The image's bottom-right handle (4) pulled 36 pixels out.
    Click(design, view, ViewPoint(view, CLongPoint_AC(288, 360)));
    ASSERT_TRUE(view->IsObjectSelected(image));
    // One point inside the corner at (396, 432), so the press falls on the handle.
    const CLongPoint_AC handle = ViewPoint(view, CLongPoint_AC(395, 431));
    Drag(design, view, handle, view->LocalToGlobal(CLongPoint_AC(handle.h + 36, handle.v + 36)));
    const CLongRect_AC resized = image->fBounds;
    // The opposite corner must stay where it was, while the right and bottom edges just have to
    // grow; the exact new size is left open.
    EXPECT_EQ(resized.left, Long2Fix(180));
    EXPECT_EQ(resized.top, Long2Fix(288));
    EXPECT_GT(resized.right, Long2Fix(396));
    EXPECT_GT(resized.bottom, Long2Fix(432));

    // The stamp deleted, and back with Undo.
    Click(design, view, ViewPoint(view, CLongPoint_AC(120, 650)));
    ASSERT_TRUE(view->IsObjectSelected(stamp));
    ASSERT_EQ(view->GetSelection()->GetSize(), 1);
    PressBackspace(view);
    EXPECT_EQ(objects->GetSize(), 3);
    ChooseUndo();
    ASSERT_EQ(objects->GetSize(), 4);
    EXPECT_NE(FindOfKind(objects, kStampObjectTag), nullptr);

    // A quick click on a tool button makes it the layout view's tool.
    TView* textTool = design->FindSubView(Id("prim"))->FindSubView(Id("text"));
    Click(design, textTool, CLongPoint_AC(17, 17));
    EXPECT_EQ(view->GetCurrentTool(), Id("text"));
    // Set back to the pointer from the layout view's side this time. The palette button has to
    // follow, so the link between tool and palette is tested in both directions.
    view->SetCurrentTool(Id("mous"));
    EXPECT_TRUE(dynamic_cast<TIconRadio*>(design->FindSubView(Id("prim"))->FindSubView(Id("mous")))->IsOn());

    // What the window shows: the tool icons and the four objects.
    design->UpdateWindow();
    // Takes the window's pixels as they are now, after the forced update; the checks below read
    // this picture. It is also saved, to be looked at after a failure.
    const QImage surface = design->GetSurface()->grab().toImage();
    const std::string shot = vorltest::TestRoot() + "/card-design-window.png";
    surface.save(QString::fromStdString(shot));
    std::cout << "design window: " << shot << std::endl;
    for (IDType tool : { Id("mous"), Id("zoom"), Id("text"), Id("imag"), Id("stmp"), Id("edtx"), Id("node"),
                         Id("fovl"), Id("bkco"), Id("tran") }) {
        const CLongRect_AC r = design->FindSubView(tool)->GetFrameInWindow();
        // Counts the pixels darker than mid grey in the button. More than 10 is enough to show
        // that an icon was drawn and not an empty button.
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                dark += qGray(surface.pixel(x, y)) < 128;
        EXPECT_GT(dark, 10) << "icon of " << tool;
    }
    // A sample near the left edge of the page, left of the three objects, which begin at 72 points
    // or further in. It gives the colour the bare card has on this surface.
    const QRgb cardColour = surface.pixel(int(view->GetFrameInWindow().left + 20),
                                          int(view->GetFrameInWindow().top + 300));
    for (TLayoutObject* object : { image, text, FindOfKind(objects, kStampObjectTag) }) {
        // A copy, because the two conversions below change the rectangle in place and the object's
        // own bounds must not move.
        CLongRect_AC r = object->fBounds;
        view->Real2ViewRect(r);
        view->LocalToWindow(r);
        long other = 0;
        // Two pixels are left out on each side, so that neighbouring pixels do not count as part
        // of the object. More than 50 that differ from the card prove that something was drawn
        // there.
        for (long y = r.top + 2; y < r.bottom - 2; ++y)
            for (long x = r.left + 2; x < r.right - 2; ++x)
                other += surface.pixel(int(x), int(y)) != cardColour;
        EXPECT_GT(other, 50) << "object " << object->fObjectType;
    }

    // Saved (30), opened again and saved as "Card 2" (1056): the same bytes.
    view->DoMenuCommand(cSaveLayout);
    // Saving must clear the changed mark, otherwise the editor would still offer Save.
    EXPECT_FALSE(view->IsChanged());
    const std::string saved = ReadAll(card);
    ASSERT_FALSE(saved.empty());
    // Closing the window before reopening makes sure the objects checked next were read from the
    // file.
    CloseDesignWindows();
    design = OpenTemplate("Card");
    ASSERT_NE(design, nullptr);
    view = design->GetLayoutView();
    ASSERT_EQ(view->GetLayoutObjects()->GetSize(), 4);
    {
        vorltest::FileDialogResponder files;
        files.AnswerSave(0, fTemplates, "Card 2");
        view->DoMenuCommand(cSaveLayoutAs);
    }
    // Equal bytes mean that reading and writing again lost or altered nothing of what the first
    // save had put down.
    EXPECT_EQ(ReadAll(fTemplates + "/Card 2"), saved);
    CloseDesignWindows();

    // "Card" printed at 300 dpi with one picture.
    GoldenPrefsScope goldenPrefs;
    {
        // The scope is declared after the handler and so ends before it: the current handler is
        // put back before this one is destroyed.
        pagetest::PictureHandler handler;
        imagelisttest::CurrentHandlerScope scope(handler);
        pagetest::AddPictures(handler, vorltest::TestRoot() + "/card-sitting", { { 900, 600, 5 } });
        ExpectPrintedAt300(card, "card-edited-300dpi");
    }
}

// The operator's own way, through the window system's events: a quick click
// on the text tool chooses it; pressed again, held, moved onto the page and
// released there, it adds a text object (the release of the click before
// does not end the new press); Layout > Save is enabled then, and Command-S
// writes the template with it.
TEST_F(LayoutEditingSession, TextToolDraggedOntoThePageAndSavedWithCommandS)
{
    TDesignWindow* design = OpenFreshCard();
    ASSERT_NE(design, nullptr);
    gApplication->Start(); // the key dispatch
    TLayoutView* view = design->GetLayoutView();
    CList_AC* objects = view->GetLayoutObjects();
    ASSERT_EQ(objects->GetSize(), 1);
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cSaveLayout)) << "nothing to save yet";

    TView* textTool = design->FindSubView(Id("prim"))->FindSubView(Id("text"));
    ASSERT_NE(textTool, nullptr);
    // DragInWindow takes window coordinates, so both points are converted in place, one from the
    // button and one from the page.
    CLongPoint_AC from(17, 17);
    textTool->LocalToWindow(from);
    CLongPoint_AC to = ViewPoint(view, CLongPoint_AC(72, 72));
    view->LocalToWindow(to);
    // Start and end are the same point: a press and release that merely chooses the tool.
    vorltest::DragInWindow(design, from, from, 1);
    EXPECT_EQ(view->GetCurrentTool(), Id("text"));
    ASSERT_EQ(objects->GetSize(), 1) << "a quick click adds nothing";

    // The second press begins on the same button while the first click has just ended. If the
    // earlier release were taken for this one, the drag would end at the button and add no object.
    vorltest::DragInWindow(design, from, to);
    TLayoutObject* text = FindOfKind(objects, kTextObjectTag);
    ASSERT_NE(text, nullptr) << "no text object on the page";
    EXPECT_EQ(text->fBounds, Points(72, 72, 172, 172));
    EXPECT_TRUE(view->IsChanged());

    EXPECT_TRUE(vorltest::IsCommandItemEnabled(cSaveLayout)) << "Layout > Save";
    // The key goes through the window as a real keystroke, so the menu shortcut is tested along
    // with the saving.
    vorltest::PressCommandKey(design, Qt::Key_S, 's');
    EXPECT_FALSE(view->IsChanged());
    CloseDesignWindows();
    design = OpenTemplate("Card");
    ASSERT_NE(design, nullptr);
    objects = design->GetLayoutView()->GetLayoutObjects();
    // Two objects, the background and the text, show that Command-S wrote the file; the changed
    // mark alone would not prove it.
    EXPECT_EQ(objects->GetSize(), 2);
    EXPECT_NE(FindOfKind(objects, kTextObjectTag), nullptr) << "the saved template lacks the text object";
}

// A quick click on an object selects it; the layout is as it was, so Layout >
// Save stays greyed.
TEST_F(LayoutEditingSession, SelectingAnObjectLeavesNothingToSave)
{
    TDesignWindow* design = OpenFreshCard();
    ASSERT_NE(design, nullptr);
    gApplication->Start(); // the menu dispatch
    TLayoutView* view = design->GetLayoutView();
    // The background covers the whole page, so a click at its centre is sure to hit it.
    TLayoutObject* card = FindOfKind(view->GetLayoutObjects(), kBackColorObjectTag);
    ASSERT_NE(card, nullptr);

    CLongPoint_AC at = ViewPoint(view, CLongPoint_AC(288, 360));
    view->LocalToWindow(at);
    vorltest::DragInWindow(design, at, at, 1);
    ASSERT_TRUE(view->IsObjectSelected(card));
    // Selecting must not mark the layout as changed, because the state of Save follows from that
    // mark.
    EXPECT_FALSE(view->IsChanged());
    design->Select();
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cSaveLayout)) << "Layout > Save after a selection only";
}

// An object deleted and brought back with Undo stands where it stood: the
// card's background under the picture and the text, not over them.
TEST_F(LayoutEditingSession, UndoOfADeletePutsEachObjectBackInItsPlace)
{
    struct Case {
        const char* what;
        CLongPoint_AC click; // page point clicked to select; (-1, -1): Edit > Select All
    };
    // After the tools below have run, the image covers 180 to 396 by 288 to 432 and the text 72 to
    // 172 both ways. (520, 700) lies outside both and hits the background, while (288, 360) is the
    // centre of the image.
    const Case cases[] = {
        { "the background under the others", CLongPoint_AC(520, 700) },
        { "the picture between background and text", CLongPoint_AC(288, 360) },
        { "everything at once", CLongPoint_AC(-1, -1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDesignWindow* design = OpenFreshCard();
        ASSERT_NE(design, nullptr);
        TLayoutView* view = design->GetLayoutView();
        CList_AC* objects = view->GetLayoutObjects();
        DragImageTool(design, CLongPoint_AC(180, 288));
        DragTool(design, "text", CLongPoint_AC(72, 72));
        view->CloseObjectSettingsWindow();
        ASSERT_EQ(objects->GetSize(), 3);
        // The pointers are kept, not just the kinds, so the check after Undo demands the same
        // objects in the same places and would not accept equal copies.
        const std::vector<TLayoutObject*> before { At(objects, 1), At(objects, 2), At(objects, 3) };
        ASSERT_EQ(before[0]->fObjectType, kBackColorObjectTag);

        if (c.click.h < 0) {
            std::string why;
            ASSERT_TRUE(vorltest::ChooseCommand(cSelectAll, &why)) << why;
            gApplication->RunPostedCommands();
        } else {
            Click(design, view, ViewPoint(view, c.click));
        }
        // Select All takes three objects and a click one, so 0 or 2 must be left after the delete.
        // The middle case matters most: an Undo that merely appended the object would put the
        // picture over the text.
        const long selected = c.click.h < 0 ? 3 : 1;
        ASSERT_EQ(view->GetSelection()->GetSize(), selected);
        PressBackspace(view);
        ASSERT_EQ(objects->GetSize(), 3 - selected);
        ChooseUndo();
        ASSERT_EQ(objects->GetSize(), 3);
        for (long i = 1; i <= 3; ++i)
            EXPECT_EQ(At(objects, i), before[size_t(i - 1)]) << i;

        // Saved and opened again: the same drawing order.
        SetupTheMenus();
        ASSERT_TRUE(ChooseMenuItem(10, 1)); // Layout > Save
        EXPECT_FALSE(view->IsChanged());
        CloseDesignWindows();
        design = OpenTemplate("Card");
        ASSERT_NE(design, nullptr);
        // The old list went with the closed window. Reopened objects are new ones, so their kinds
        // are compared here and not the pointers.
        objects = design->GetLayoutView()->GetLayoutObjects();
        ASSERT_EQ(objects->GetSize(), 3);
        EXPECT_EQ(At(objects, 1)->fObjectType, kBackColorObjectTag);
        EXPECT_EQ(At(objects, 2)->fObjectType, kImageObjectTag);
        EXPECT_EQ(At(objects, 3)->fObjectType, kTextObjectTag);
        // Needed before the next case, since OpenTemplate accepts only a single open design
        // window.
        CloseDesignWindows();
    }
}


// ---- The controls of a settings window, as the operator uses them ---------------------------------

void ClickControl(TWindow* window, IDType id)
{
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(id));
    ASSERT_NE(control, nullptr) << id;
    // Clicks the Qt button behind the control, so the state changes and the signal is sent as with
    // a real click; setting the control's value directly would test less.
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void ChooseItem(TWindow* window, IDType id, const std::string& text)
{
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(id));
    ASSERT_NE(popup, nullptr) << id;
    auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
    ASSERT_NE(combo, nullptr) << id;
    // findText returns -1 when no item has the text, which the assertion turns into a failure that
    // names it.
    const int index = combo->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand to let the popup's handling run.
    emit combo->activated(index);
}

// A frame 576 x 720 pixels: opaque dark green edges 36 pixels wide around a
// transparent centre.
void WriteCardFrame(const std::string& path)
{
    // QImage does not clear its memory, so the loop writes every pixel, the transparent centre
    // too.
    QImage image(576, 720, QImage::Format_ARGB32);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 576; ++x) {
            // The far edges begin at 576 - 36 = 540 and 720 - 36 = 684.
            const bool edge = x < 36 || y < 36 || x >= 540 || y >= 684;
            image.setPixel(x, y, edge ? qRgba(20, 90, 40, 255) : qRgba(0, 0, 0, 0));
        }
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

TEST_F(LayoutEditingSession, CardWithAFrameAndStyledTextIsSavedReopenedAndPrinted)
{
    const FSSpec savedGraphics = gOverlayFilesFSSpec;
    const std::string graphics = filetest::MakeFolders(filetest::Scratch("card-graphics") + "/VORL GRAPHICS FOLDER \xC6\x92");
    const std::string frames = filetest::MakeFolders(graphics + "/FRAMES");
    WriteCardFrame(frames + "/Frame.png");
    // Set before the overlay tool is used, so that the frame is found in a category of this
    // graphics folder and can later be copied with the job.
    gOverlayFilesFSSpec = filetest::FolderSpec(graphics);

    const std::string card = fTemplates + "/Card";
    TDesignWindow* design = OpenFreshCard();
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    CList_AC* objects = view->GetLayoutObjects();

    // The image tool: 3 x 2 inches (1116), one row and column (1115).
    DragImageTool(design, CLongPoint_AC(180, 288));
    TLayoutObject* image = FindOfKind(objects, kImageObjectTag);
    ASSERT_NE(image, nullptr);

    // The text tool at (72, 72); its window (1111): "Summer 2025", bold, 36.
    DragTool(design, "text", CLongPoint_AC(72, 72));
    auto* text = dynamic_cast<TTextObject*>(FindOfKind(objects, kTextObjectTag));
    ASSERT_NE(text, nullptr);
    // Dropping the text opens its settings window, which the view hands out. The identifier is
    // checked so that the controls looked up next are those of a text object.
    TWindow* textWindow = view->GetObjectSettingsWindow();
    ASSERT_NE(textWindow, nullptr);
    ASSERT_EQ(textWindow->GetIdentifier(), Id("text"));
    dynamic_cast<TEditText*>(textWindow->FindSubView(Id("txtf")))->SetText(CStr255_AC("Summer 2025"), true);
    ClickControl(textWindow, Id("Bold"));
    ChooseItem(textWindow, Id("PUSZ"), "36");
    ClickControl(textWindow, Id("appl"));
    // The object is examined after 'appl' was clicked, so these checks cover the way from the
    // window's controls into the object.
    EXPECT_EQ(text->fText.ToUtf8(), "Summer 2025");
    // Bit 0 of the face is bold in QuickDraw; the mask leaves other styles out of the check.
    EXPECT_EQ(text->fTextInfo.face & 1, 1);
    EXPECT_EQ(text->fTextInfo.size, 36);

    // The stamp tool at (72, 600); its window (1109): the file name, without
    // its extension.
    DragTool(design, "stmp", CLongPoint_AC(72, 600));
    auto* stamp = dynamic_cast<TStampObject*>(FindOfKind(objects, kStampObjectTag));
    ASSERT_NE(stamp, nullptr);
    // The settings window now belongs to the stamp that was dropped last, so it is fetched again
    // and its identifier checked.
    TWindow* stampWindow = view->GetObjectSettingsWindow();
    ASSERT_NE(stampWindow, nullptr);
    ASSERT_EQ(stampWindow->GetIdentifier(), Id("stmp"));
    ChooseItem(stampWindow, Id("pstm"), "File Name");
    ClickControl(stampWindow, Id("hiex"));
    ClickControl(stampWindow, Id("appl"));
    EXPECT_EQ(stamp->fNumber, 3);

    // The text 36 pixels to the right; the image's handle 4 pulled out by 36.
    const CLongPoint_AC onText = ViewPoint(view, CLongPoint_AC(120, 120));
    Drag(design, view, onText, view->LocalToGlobal(CLongPoint_AC(onText.h + 36, onText.v)));
    EXPECT_EQ(text->fBounds.left, Long2Fix(108));
    Click(design, view, ViewPoint(view, CLongPoint_AC(288, 360)));
    ASSERT_TRUE(view->IsObjectSelected(image));
    // A copy made before the drag, to compare with afterwards. It also gives the corner to press,
    // one point inside it.
    const CLongRect_AC before = image->fBounds;
    const CLongPoint_AC handle = ViewPoint(view, CLongPoint_AC(Fix2Long(before.right) - 1, Fix2Long(before.bottom) - 1));
    Drag(design, view, handle, view->LocalToGlobal(CLongPoint_AC(handle.h + 36, handle.v + 36)));
    EXPECT_GT(image->fBounds.right, before.right);

    // The stamp deleted, and back with Undo in its place. (Once the frame covers
    // the page, a click there picks the frame.)
    Click(design, view, ViewPoint(view, CLongPoint_AC(120, 650)));
    ASSERT_TRUE(view->IsObjectSelected(stamp));
    PressBackspace(view);
    ASSERT_EQ(FindOfKind(objects, kStampObjectTag), nullptr);
    ChooseUndo();
    ASSERT_EQ(objects->GetSize(), 4);
    // The last of four places and the very same object: Undo must restore both the drawing order
    // and the identity.
    EXPECT_EQ(At(objects, 4), stamp);

    // The transparent overlay tool onto the page: the graphic is asked for at once.
    {
        vorltest::FileDialogResponder files;
        // The answer is queued before the drag, because the file dialog opens while the object is
        // being dropped. One record afterwards shows that the graphic was asked for exactly once.
        files.AnswerPath(frames + "/Frame.png");
        DragTool(design, "tran", CLongPoint_AC(200, 200));
        ASSERT_EQ(files.Records().size(), 1u);
    }
    auto* frame = dynamic_cast<TTransparentOverlayObject*>(FindOfKind(objects, kTransparentOverlayObjectTag));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(filetest::Name(frame->fGraphicFile.name), "Frame.png");
    // Fit to Page acts on the selection, so the new frame must be selected or the command would
    // resize something else.
    ASSERT_TRUE(view->IsObjectSelected(frame));
    SetupTheMenus();
    ASSERT_TRUE(ChooseMenuItem(10, 12)); // Layout > Fit to Page
    EXPECT_EQ(frame->fBounds, Points(0, 0, 576, 720));

    ASSERT_EQ(objects->GetSize(), 5);
    // The drawing order from bottom to top. It is used three times: for the edited page, for the
    // reopened template and for the objects in the background job.
    const OSType order[] = { kBackColorObjectTag, kImageObjectTag, kTextObjectTag, kStampObjectTag,
                             kTransparentOverlayObjectTag };
    for (long i = 1; i <= 5; ++i)
        EXPECT_EQ(At(objects, i)->fObjectType, order[i - 1]) << i;

    // Saved, reopened with the same objects, saved as "Card 2": the same bytes.
    SetupTheMenus();
    ASSERT_TRUE(ChooseMenuItem(10, 1)); // Layout > Save
    EXPECT_FALSE(view->IsChanged());
    const std::string saved = ReadAll(card);
    ASSERT_FALSE(saved.empty());
    CloseDesignWindows();
    design = OpenTemplate("Card");
    ASSERT_NE(design, nullptr);
    view = design->GetLayoutView();
    objects = view->GetLayoutObjects();
    ASSERT_EQ(objects->GetSize(), 5);
    for (long i = 1; i <= 5; ++i)
        EXPECT_EQ(At(objects, i)->fObjectType, order[i - 1]) << i;
    // The casts rely on the kinds checked in the loop just above.
    EXPECT_EQ(static_cast<TTextObject*>(At(objects, 3))->fText.ToUtf8(), "Summer 2025");
    EXPECT_EQ(filetest::Name(static_cast<TTransparentOverlayObject*>(At(objects, 5))->fGraphicFile.name), "Frame.png");
    {
        vorltest::FileDialogResponder files;
        files.AnswerSave(0, fTemplates, "Card 2");
        SetupTheMenus();
        ASSERT_TRUE(ChooseMenuItem(10, 2)); // Layout > Save As…
    }
    EXPECT_EQ(ReadAll(fTemplates + "/Card 2"), saved);
    CloseDesignWindows();

    // "Card" printed at 300 dpi for a sitting of one picture, IMG_0001.tif.
    GoldenPrefsScope goldenPrefs;
    {
        pagetest::PictureHandler handler;
        imagelisttest::CurrentHandlerScope scope(handler);
        const std::string sitting = vorltest::TestRoot() + "/card-frame-sitting";
        std::filesystem::create_directories(sitting);
        // A few bytes are enough: the file gives the list a name and a place, while the picture's
        // 900 x 600 size is handed to the handler separately below.
        vorltest::WriteFileBytes(sitting + "/IMG_0001.tif", { 0x49, 0x49, 0x2A, 0x00 });
        FSSpec picture {};
        ASSERT_EQ(PathToFSSpec(sitting + "/IMG_0001.tif", &picture), noErr);
        handler.AddFileToList(picture);
        handler.pictures.push_back({ 900, 600, 5 });
        // The first file in the list, counted from 1, becomes the current one; the stamp takes its
        // text from it.
        handler.SetCurrentFile(1);
        ExpectPrintedAt300(card, "card-frame-text-stamp-300dpi");

        // The same page through a canvas of "Card" and Save to File (PNG).
        vorltest::PrintServerFolderScope counts;
        tNewCanvasSizesVersion14 canvas;
        CopyCanvasString(canvas.name, CStr255_AC("Card"));
        canvas.isColorPrint = 1;
        canvas.templateInfo.templateMode1 = 3;
        canvas.templateInfo.dpi = 300;
        // The template's name is written as a Pascal string: the length 4, then the four letters.
        canvas.templateInfo.templateFile.name[0] = 4;
        std::memcpy(canvas.templateInfo.templateFile.name + 1, "Card", 4);
        // The canvas is a local variable made current by address, so the former pointer is kept
        // here and put back before this one goes out of scope.
        tNewCanvasSizesVersion14* savedCanvas = getCurrentCanvas();
        SetCurrentCanvas(&canvas);
        const std::string out = vorltest::TestRoot() + "/card-saved";
        std::filesystem::create_directories(out);
        {
            // The inner block destroys the printer and the dialog responder while the canvas they
            // were given is still current.
            pagetest::HandlerPtr printer = pagetest::Create(11, &canvas);
            ASSERT_TRUE(printer);
            vorltest::FileDialogResponder dialogs;
            dialogs.AnswerSave(9, out, QStringLiteral("Card")); // PNG
            CFSSpec_AC saveTo;
            // Asks for the destination and fills saveTo from the dialog's answer, so it has to
            // come before PrintToFile.
            ASSERT_TRUE(printer->CanPrintToFile(&saveTo));
            printer->SetSaveToFile(true);
            EXPECT_TRUE(printer->PrintToFile(printer->PrepareForPrint(1, false), saveTo));
        }
        SetCurrentCanvas(savedCanvas);
        DisposeCurrentImageGWorldPtr();
        const vorltest::DecodedImage written = vorltest::DecodePNG(out + "/Card.PNG");
        ASSERT_TRUE(written.ok()) << written.error;
        // PNG stores whole pixels per metre: 300 dpi becomes 11811, which reads back as 299.9994,
        // so an exact comparison would fail.
        EXPECT_NEAR(written.xDpi, 300, 0.5);
        const QImage golden = QImage(QString::fromStdString(std::string(VORL_SOURCE_DIR)
                                                            + "/tests/fixtures/pages/card-frame-text-stamp-300dpi.png"))
                                  .convertToFormat(QImage::Format_RGB32);
        // Both sizes are asserted first, because the loop reads the golden page at the written
        // page's coordinates.
        ASSERT_EQ(written.width, golden.width());
        ASSERT_EQ(written.height, golden.height());
        // Counts the differences and reports once; an expectation for each of 2400 x 3000 pixels
        // could flood the log. The mask drops the golden picture's alpha byte, so just red, green
        // and blue are compared.
        long differing = 0;
        for (int y = 0; y < written.height; ++y)
            for (int x = 0; x < written.width; ++x)
                differing += written.At(x, y) != (UInt32(golden.pixel(x, y)) & 0xFFFFFF);
        EXPECT_EQ(differing, 0);
    }

    // "Card" written as a background job for the same sitting.
    {
        jobtest::SpoolerFoldersScope spoolerFolders;
        jobtest::SittingHandler handler;
        imagelisttest::CurrentHandlerScope scope(handler);
        const std::string sitting = vorltest::TestRoot() + "/card-job-sitting";
        std::filesystem::create_directories(sitting);
        // The contents are filler. The checks look at the job's objects, the stamp and the copied
        // graphic, not at this picture's pixels.
        vorltest::WriteFileBytes(sitting + "/IMG_0001.tif", std::vector<unsigned char>(3000, 7));
        FSSpec picture {};
        ASSERT_EQ(PathToFSSpec(sitting + "/IMG_0001.tif", &picture), noErr);
        handler.AddFileToList(picture);
        // The printer type is a global setting. It is put back right after the job is written,
        // ahead of the assertions that could leave the test early.
        const short savedType = getMyPrinterType();
        setMyPrinterType(9);
        TPrintView printView;
        printView.DoPostCreate(nullptr);
        ReadTemplate(printView, card);
        tNewCanvasSizesVersion14 canvas;
        CopyCanvasString(canvas.name, CStr255_AC("Card"));
        canvas.templateInfo.dpi = 300;
        canvas.templateInfo.templateMode1 = 1;
        canvas.isColorPrint = 1;
        EXPECT_TRUE(printView.FillInImageFSSpec4BGPrinting(1, &canvas, nullptr, false, nullptr));
        setMyPrinterType(savedType);

        const std::vector<std::string> names = jobtest::Names(spoolerFolders.jobs);
        // One sitting must give one job file; its name is not known beforehand, so the folder is
        // listed.
        ASSERT_EQ(names.size(), 1u);
        const vorltest::JobFileContents job = vorltest::ReadJobFile(spoolerFolders.jobs + "/" + names[0],
                                                                    vorltest::JobExpectation { 9, false, false });
        ASSERT_TRUE(job.ok) << job.error;
        ASSERT_EQ(job.objects.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(job.objects[i].tag, order[i]) << i;
        // The stamp is fourth in the order, hence index 3. Byte 160 of its record holds the length
        // and the text follows at 161. "IMG_0001" has 8 characters, bytes 161 to 168, so a record
        // longer than 170 bytes holds it whole. The extension is missing because 'hiex' was
        // clicked.
        const std::vector<unsigned char>& stampRecord = job.objects[3].descriptor;
        ASSERT_GT(stampRecord.size(), 170u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&stampRecord[161]), stampRecord[160]), "IMG_0001");

        // The frame's graphic goes with the job, with its dates.
        const std::string copied = spoolerFolders.spooler + "/VORL GRAPHICS FOLDER \xC6\x92/FRAMES/Frame.png";
        ASSERT_TRUE(std::filesystem::exists(copied));
        // The copy must match byte for byte, and it must stand under the same folder and category
        // names in the spooler as in the graphics folder.
        EXPECT_EQ(ReadAll(copied), ReadAll(frames + "/Frame.png"));
        unsigned long created = 0, modified = 0, copyCreated = 0, copyModified = 0;
        // Both calls need somewhere to put the length, and the second overwrites the first; the
        // lengths are not compared, since the contents already were.
        long length = 0;
        getCreationAndModDate(filetest::ItemSpec(frames, "Frame.png"), created, modified, length);
        getCreationAndModDate(filetest::ItemSpec(spoolerFolders.spooler + "/VORL GRAPHICS FOLDER \xC6\x92/FRAMES", "Frame.png"),
                              copyCreated, copyModified, length);
        EXPECT_EQ(copyCreated, created);
        EXPECT_EQ(copyModified, modified);
    }
    gOverlayFilesFSSpec = savedGraphics;
}

} // namespace
