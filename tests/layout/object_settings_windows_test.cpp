// The settings windows of the file overlay (1122), the group photo (1133),
// the transparent overlay (1136) and the image box (1105), driven through
// their controls in a layout window; the overlay tools dropped from the
// palette, which ask for their graphic; and the image box's rotation icons
// in the editor and the template preview.

#include "support/FrameworkResponders.h"

#include "layout/LayoutWindowFixture.h"

#include "layout/TFileOverlayObject.h"
#include "layout/TFileOverlaySettingsWindow.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TImageObject.h"
#include "layout/TImageSettingsWindow.h"
#include "layout/TTransparentOverlayObject.h"
#include "layout/TTransparentOverlaySettingsWindow.h"

#include "foundation/AppFolders.h"
#include "foundation/DataDragger.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"

#include "base/CList_AC.h"
#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "framework/Controls.h"
#include "graphics/Icons.h"
#include "graphics/QDOffscreen.h"

#include "foundation/FileTestSupport.h"
#include "support/ColorPickerResponder.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// __has_feature is tested in a nested #if because a preprocessor without it could not parse the
// call on one line with defined(). The macro turns on the checks for freed and leaked objects in
// the dropped-overlay test.
#define VORL_HAS_ASAN 1
#endif
#endif

#include <optional>
#include <string>
#include <vector>

namespace {

using layouttest::Points;

// The two escaped bytes are the UTF-8 form of the letter U+0192 that ends the folder name; as
// escapes they do not depend on the encoding of the source.
const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92"; // the disk name (UTF-8)

// The parameter is an array of exactly five chars, four letters and the terminator, so a literal
// of any other length does not compile.
IDType Id(const char (&id)[5])
{
    return MakeOSType(id);
}

// Keeps the change codes in the order they arrive, so a test can compare both their number and
// their sequence. It lives on the test's stack and has to be removed from the object before it
// goes out of scope.
struct CodeRecorder : MDependable_AC {
    void DoUpdate(long code, MDependable_AC*, void*, CDependencySpace_AC*) override { codes.push_back(code); }
    std::vector<long> codes;
};

// A PNG frame `width` x `height`: opaque red edges, a transparent centre.
void WriteFrame(const std::string& path, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A tenth of the width, at least 2 pixels, and used for all four sides. For 1000 x 1000 the
    // border is 100; for 400 x 100 it is 40, which leaves a transparent centre of 320 x 20.
    const int border = std::max(2, width / 10);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            image.setPixel(x, y, edge ? qRgba(200, 0, 0, 255) : qRgba(0, 0, 0, 0));
        }
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller runs on
    // with the failure recorded.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

// ---- The operator's hand on a window's controls ------------------------------------------------

void Click(TWindow* window, IDType id)
{
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(id));
    ASSERT_NE(control, nullptr) << id;
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << id;
    // Qt's click() does nothing on a disabled button, so the state is checked first; otherwise a
    // dead control would show up only as a puzzling failure later on.
    ASSERT_TRUE(button->isEnabled() && button->isVisible()) << id;
    button->click();
}

// `item` counts from 1 as in the popup, while the combo box counts from 0, so item 3 becomes index
// 2.
void Choose(TWindow* window, IDType id, short item)
{
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(id));
    ASSERT_NE(popup, nullptr) << id;
    auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
    ASSERT_NE(combo, nullptr) << id;
    combo->setCurrentIndex(item - 1);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand to make the window react.
    emit combo->activated(item - 1);
}

// A missing popup gives -1, which cannot match an item, since items count from 1.
short Item(TWindow* window, IDType id)
{
    auto* popup = dynamic_cast<TPopup*>(window->FindSubView(id));
    return popup ? popup->GetCurrentItem() : -1;
}

// A missing check box reads as off, so an expectation of true also proves that the box is there.
bool On(TWindow* window, IDType id)
{
    auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(id));
    return box && box->IsOn();
}

std::string Text(TWindow* window, IDType id)
{
    CStr255_AC text;
    // A view that is missing or of another class leaves the text as constructed instead of failing
    // here.
    if (auto* field = dynamic_cast<TTitledControl*>(window->FindSubView(id)))
        field->GetText(text);
    return text.ToUtf8();
}

void SetNumber(TWindow* window, IDType id, long value)
{
    auto* field = dynamic_cast<TNumberText*>(window->FindSubView(id));
    ASSERT_NE(field, nullptr) << id;
    field->SetValue(value, false);
}

// ---- The fixture -------------------------------------------------------------------------------

class ObjectSettingsWindowsTest : public layouttest::LayoutWindowTest {
protected:
    // Builds a small graphics library in a scratch folder and points the global folder specs at
    // it. The folders and files are made before the specs that name them.
    void SetUp() override
    {
        LayoutWindowTest::SetUp();
        // A fixed display of 1280 x 1024 keeps the window geometry independent of the screen the
        // tests run on.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // Both globals are saved before they are overwritten below; TearDown puts them back.
        fSavedGraphics = gOverlayFilesFSSpec;
        fSavedTestImages = gTestImagesFSSpec;
        root = filetest::Scratch("object-settings");
        graphics = filetest::MakeFolders(root + "/" + kGraphicsFolder);
        frames = filetest::MakeFolders(graphics + "/FRAMES");
        filetest::MakeFolders(graphics + "/GROUP PHOTO FILES");
        WriteFrame(frames + "/Frame.png", 1000, 1000);
        WriteFrame(frames + "/Wide.png", 400, 100);
        // A cache file of another graphic, which the graphic dialog must not list.
        cache = filetest::Touch(frames + "/Other.png cache");
        FSSpec file {};
        PathToFSSpec(cache, &file);
        FInfo info {};
        // The type code is what marks the file as a cache here; the tests then watch whether it is
        // invisible while the file dialog is open.
        info.fdType = MakeOSType("cach");
        FSpSetFInfo(&file, &info);
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        testImages = filetest::MakeFolders(root + "/TEST IMAGES FOLDER \xC6\x92");
        gTestImagesFSSpec = filetest::FolderSpec(testImages);
    }
    void TearDown() override
    {
        // The settings windows are closed first, while the base fixture and the scratch folder
        // specs are still in place.
        for (TWindow* w : GetWindowList())
            if (dynamic_cast<TSettingsWindow*>(w))
                w->Close();
        // These globals outlive the fixture, so without this a later test in the same process
        // would look for its graphics in this test's scratch folder.
        gOverlayFilesFSSpec = fSavedGraphics;
        gTestImagesFSSpec = fSavedTestImages;
        SetDisplayProvider(nullptr);
        LayoutWindowTest::TearDown();
    }

    // The layout window large enough for the whole page: the view stays at
    // 1:1 (its fit-into-window command finds nothing to do when a dialog's
    // event loop runs it).
    TLayoutView* OpenPage()
    {
        TLayoutView* view = OpenLayoutWindow();
        // The corners are left, top, right and bottom, which gives a window of 700 x 900.
        fWindow->SetFrame(CLongRect_AC(20, 20, 720, 920), false);
        fWindow->UpdateWindow();
        return view;
    }

    // Gives null both when the view has no settings window and when the window is of another
    // class, so the tests assert the result before using it.
    template <class W>
    W* SettingsOf(TLayoutView* view)
    {
        return dynamic_cast<W*>(view->GetObjectSettingsWindow());
    }

    // Full paths filled by SetUp: the scratch root, the library, its FRAMES folder, the cache file
    // in it and the folder of test images.
    std::string root, graphics, frames, cache, testImages;

private:
    FSSpec fSavedGraphics {};
    FSSpec fSavedTestImages {};
};

// ---- The file overlay --------------------------------------------------------------------------

TEST_F(ObjectSettingsWindowsTest, FileOverlayTakesAGraphicOfTheLibraryAndFitsItsBox)
{
    TLayoutView* view = OpenPage();
    TFileOverlayObject* overlay = TFileOverlayObject::New(Points(72, 144, 272, 244)); // 200 x 100
    view->AddObject(overlay);
    overlay->SetConstants();
    overlay->fNotpFlag = 1;
    CodeRecorder recorder;
    // Attached before the window opens, so the codes compared further down also cover whatever
    // opening the window announces.
    overlay->AddDependent(&recorder);
    overlay->SetObjectSettings(view);
    auto* window = SettingsOf<TFileOverlaySettingsWindow>(view);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetIdentifier(), Id("fovl"));
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(On(window, Id("notp")));
    EXPECT_TRUE(dynamic_cast<TRadio*>(window->FindSubView(Id("mod1")))->IsOn());

    {
        // The responder has to exist and hold its answer before the click, because the click
        // itself runs the dialog. Its scope ends with the block, so the second choice below starts
        // with fresh records.
        vorltest::FileDialogResponder files;
        bool hiddenWhileShown = false;
        // The callback runs while the dialog is up, the one moment at which the cache file should
        // be invisible; after the dialog the file must be visible again.
        files.WhileShown([&](QDialog*) { hiddenWhileShown = IsInvisibleItemAtPath(cache); });
        files.AnswerPath(frames + "/Frame.png");
        Click(window, Id("slfi"));
        ASSERT_EQ(files.Records().size(), 1u);
        EXPECT_EQ(files.Records()[0].folder.toStdString(), graphics);
        EXPECT_EQ(files.Records()[0].prompt.toStdString(), "Please choose a graphics file.");
        EXPECT_EQ(files.Records()[0].title.toStdString(), "Choose a Graphics file(s)\u2026");
        EXPECT_TRUE(hiddenWhileShown);
    }
    EXPECT_FALSE(IsInvisibleItemAtPath(cache));
    // Applied at once: 1000 x 1000 pixels into 200 x 100 points.
    EXPECT_EQ(overlay->fBounds, Points(72, 144, 172, 244));
    // The square graphic is limited by the height of the box: 100 / 1000 gives a scale of 0.1 and
    // so 100 x 100 points. The top left corner stays and the right edge goes from 272 to 172.
    // fWidth is in inches, 100 / 72.
    EXPECT_FLOAT_EQ(overlay->fWidth, 100.0f / 72);
    EXPECT_EQ(Text(window, Id("file")), "Frame.png");
    EXPECT_EQ(Text(window, Id("fold")), "FRAMES");
    EXPECT_EQ(filetest::Name(overlay->fGraphicFile.name), "Frame.png");
    EXPECT_EQ(overlay->fCategory.ToUtf8(), "FRAMES");
    EXPECT_NE(overlay->GetOverlayOffscreen(), nullptr);
    EXPECT_EQ(recorder.codes, (std::vector<long> { 1000, 1000 }));

    // The same graphic again, while it is loaded: only the boxes and the kind.
    overlay->fBounds = Points(72, 144, 272, 244);
    // The bounds were just set back to 200 x 100 by hand. Fitting the graphic again would bring
    // the right edge back to 172, so bounds that stay at 272 prove that no second fit took place.
    recorder.codes.clear();
    // These clicks change only the window; choosing the file then applies them together with the
    // graphic. 'notp' was on when the window opened, so one click turns it off.
    Click(window, Id("usec"));
    Click(window, Id("stat"));
    Click(window, Id("mod2"));
    Click(window, Id("notp"));
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(frames + "/Frame.png");
        Click(window, Id("slfi"));
    }
    EXPECT_EQ(overlay->fBounds, Points(72, 144, 272, 244));
    EXPECT_TRUE(recorder.codes.empty());
    EXPECT_TRUE(overlay->fUseCurrentCategory);
    EXPECT_TRUE(overlay->fStatFlag);
    EXPECT_EQ(overlay->fOverlayKind, 2);
    EXPECT_EQ(overlay->fNotpFlag, 0);

    // Revert does nothing; Apply takes the boxes without a dialog.
    Click(window, Id("stat"));
    Click(window, Id("rvrt"));
    EXPECT_TRUE(overlay->fStatFlag);
    // The click on 'stat' before Revert had turned the window's box off. That Apply now stores
    // false shows that Revert left the box in the window alone as well.
    Click(window, Id("appl"));
    EXPECT_FALSE(overlay->fStatFlag);
    // The recorder is a local and the overlay lives on in the view, so the link is cut before the
    // test returns.
    overlay->RemoveDependent(&recorder);
}

TEST_F(ObjectSettingsWindowsTest, FileOverlayRefusesAGraphicOutsideTheLibraryAndCancel)
{
    // The stray folder is also called FRAMES, so the refusal has to come from where the folder
    // lies and not from its name.
    const std::string elsewhere = filetest::MakeFolders(root + "/elsewhere/FRAMES");
    WriteFrame(elsewhere + "/Stray.png", 100, 100);
    TLayoutView* view = OpenPage();
    TFileOverlayObject* overlay = TFileOverlayObject::New(Points(0, 0, 200, 100));
    view->AddObject(overlay);
    overlay->SetObjectSettings(view);
    auto* window = SettingsOf<TFileOverlaySettingsWindow>(view);
    ASSERT_NE(window, nullptr);

    vorltest::FileDialogResponder files;
    // Answers are used in the order in which they are queued: first the stray file, then the
    // cancel.
    files.AnswerPath(elsewhere + "/Stray.png");
    files.AnswerCancel();
    EXPECT_FALSE(window->SelectOverlayFile());
    EXPECT_EQ(filetest::Messages(fAlerts),
              std::vector<std::string> { "Please select a file from a folder in the 'VORL GRAPHICS FOLDER \xC6\x92'" });
    // A cancel returns false just as a refusal does, but without a message, so the count of alerts
    // stays at one.
    EXPECT_FALSE(window->SelectOverlayFile());
    EXPECT_EQ(fAlerts.Messages().size(), 1u);
    // An overlay without a graphic has the volume number -999; finding it here shows that the
    // refused file was not stored even in part.
    EXPECT_EQ(overlay->fGraphicFile.vRefNum, -999);
    EXPECT_EQ(overlay->fBounds, Points(0, 0, 200, 100));
    EXPECT_EQ(Text(window, Id("file")), "");
    // The cache file must be visible again after a refused or cancelled choice too, not only after
    // a successful one.
    EXPECT_FALSE(IsInvisibleItemAtPath(cache));
}

TEST_F(ObjectSettingsWindowsTest, FileOverlayWindowWithoutNotpLeavesTheFlag)
{
    TLayoutView* view = OpenPage();
    TFileOverlayObject* overlay = TFileOverlayObject::New(Points(0, 0, 200, 100));
    view->AddObject(overlay);
    overlay->fNotpFlag = 1;
    // The window is opened by its resource number, 9122, instead of through SetObjectSettings, to
    // get a layout that has no 'notp' control. The check for a null view below confirms that
    // premise.
    auto* window = TSettingsWindow::OpenFor(9122, view, overlay, &TFileOverlaySettingsWindow::SetFileOverlayObject);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->FindSubView(Id("notp")), nullptr);
    Click(window, Id("appl"));
    // Apply must not take a missing control for one that is switched off: the flag set before the
    // window opened stays 1.
    EXPECT_EQ(overlay->fNotpFlag, 1);
}

// ---- The group photo --------------------------------------------------------------------------

TEST_F(ObjectSettingsWindowsTest, GroupPhotoWindowShowsAndAppliesTheNumber)
{
    TLayoutView* view = OpenPage();
    struct Case {
        const char* file;
        short item;
    };
    // The number comes from the file name, with or without an extension; a name without a number,
    // such as "Class.jpg", falls back to item 1.
    for (const Case c : { Case { "Group Photo 12.jpg", 12 }, Case { "Class.jpg", 1 }, Case { "Group Photo 7", 7 } }) {
        SCOPED_TRACE(c.file);
        TGroupPhotoObject* group = TGroupPhotoObject::New(Points(0, 0, 144, 144));
        view->AddObject(group);
        // The file is placed in FRAMES on purpose, so the folder checked below can only be right
        // if opening the window pointed the spec at GROUP PHOTO FILES.
        group->fGraphicFile = filetest::ItemSpec(frames, c.file);
        // With the stored number at 0, the item shown has to come from the file name.
        group->fGroupNumber = 0;
        group->SetObjectSettings(view);
        auto* window = SettingsOf<TGroupPhotoSettingsWindow>(view);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Item(window, Id("numb")), c.item);
        // Opening applies the number shown.
        const std::string name = "Group Photo " + std::to_string(c.item);
        EXPECT_EQ(filetest::Name(group->fGraphicFile.name), name);
        EXPECT_EQ(SInt32(group->fGraphicFile.parID), filetest::DirIDOf(graphics + "/GROUP PHOTO FILES"));
        EXPECT_EQ(group->fGroupNumber, c.item);
        EXPECT_EQ(Text(window, Id("file")), name);
        EXPECT_EQ(Text(window, Id("fold")), "GROUP PHOTO FILES");
    }

    TGroupPhotoObject* group = TGroupPhotoObject::New(Points(0, 0, 144, 144));
    view->AddObject(group);
    group->SetObjectSettings(view);
    auto* window = SettingsOf<TGroupPhotoSettingsWindow>(view);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Item(window, Id("numb")), 1); // no file yet
    Choose(window, Id("numb"), 20);
    // After Revert the object still has number 1, while the popup keeps item 20: the Apply that
    // follows stores 20 without a new choice.
    Click(window, Id("rvrt"));
    EXPECT_EQ(group->fGroupNumber, 1);
    Click(window, Id("notp"));
    Click(window, Id("appl"));
    EXPECT_EQ(group->fGroupNumber, 20);
    EXPECT_EQ(filetest::Name(group->fGraphicFile.name), "Group Photo 20");
    EXPECT_EQ(group->fNotpFlag, 1);
}

// ---- The transparent overlay --------------------------------------------------------------------

TEST_F(ObjectSettingsWindowsTest, TransparentOverlayAppliesAChosenGraphicAtOnce)
{
    TLayoutView* view = OpenPage();
    // The box is 300 x 100 and the graphic 400 x 100. Fitting it as the file overlay does would
    // shrink the box to 300 x 75, so an unchanged box shows that no fit is made here.
    TTransparentOverlayObject* overlay = TTransparentOverlayObject::New(Points(36, 36, 336, 136));
    view->AddObject(overlay);
    overlay->SetObjectSettings(view);
    auto* window = SettingsOf<TTransparentOverlaySettingsWindow>(view);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetIdentifier(), Id("tran"));
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(frames + "/Wide.png");
        Click(window, Id("slfi"));
    }
    EXPECT_EQ(filetest::Name(overlay->fGraphicFile.name), "Wide.png");
    EXPECT_EQ(overlay->fCategory.ToUtf8(), "FRAMES");
    ASSERT_NE(overlay->fImage, nullptr);
    EXPECT_EQ(CGImageGetWidth(overlay->fImage), 400u);
    EXPECT_EQ(overlay->fBounds, Points(36, 36, 336, 136)); // the box is kept
    EXPECT_EQ(Text(window, Id("fold")), "FRAMES");

    // Apply with the same file while the image is loaded: nothing moves or reloads.
    const CGImageRef image = overlay->fImage;
    // Attached only after the graphic was chosen, so the list stays empty unless the second Apply
    // announces something.
    CodeRecorder recorder;
    overlay->AddDependent(&recorder);
    Click(window, Id("mod2"));
    Click(window, Id("appl"));
    EXPECT_EQ(overlay->fImage, image);
    EXPECT_TRUE(recorder.codes.empty());
    // The kind is stored although the file part of Apply is skipped.
    EXPECT_EQ(overlay->fOverlayKind, 2);
    Click(window, Id("mod0"));
    Click(window, Id("rvrt"));
    // The click on 'mod0' changed the window alone, and Revert does not write to the object, so
    // the kind applied before remains.
    EXPECT_EQ(overlay->fOverlayKind, 2);
    overlay->RemoveDependent(&recorder);
}

// ---- The image box ----------------------------------------------------------------------------

TEST_F(ObjectSettingsWindowsTest, ImageWindowShowsTheBoxSettings)
{
    TLayoutView* view = OpenPage();
    struct Case {
        const char* name;
        // Rotations of 0, 90, 180 and 270 degrees stand for 'rota' items 1 to 4. A set other-angle
        // flag gives item 5, whatever the rotation says.
        float rotation;
        short anyAngle;
        // The size item is the mode plus one, so mode 2 shows item 3; a mode without an item, such
        // as 7, shows item 1.
        short sizeMode;
        // The items run against the stored values: orientation 2 shows item 1 and orientation 1
        // shows item 2. The value 0 shows item 2 as well.
        short orientation;
        short rotaItem;
        short sizeItem;
        short foroItem;
        // The expected place of the view that holds the other-angle controls: (0, 67) when they
        // are in use, (300, 300) when they are moved out of the way.
        CLongPoint_AC group;
        short resizeMode;
        short rszeItem;
    };
    const Case cases[] = {
        { "turned 90", 90, 0, 0, 2, 2, 1, 1, CLongPoint_AC(300, 300), 1, 1 },
        { "turned 270, size 1", 270, 0, 1, 1, 4, 2, 2, CLongPoint_AC(300, 300), 2, 2 },
        { "another angle, size 7", 0, 1, 7, 0, 5, 1, 2, CLongPoint_AC(0, 67), 0, 2 },
        { "upright, size 2", 0, 0, 2, 2, 1, 3, 1, CLongPoint_AC(300, 300), 9, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImageObject* box = TImageObject::New(Points(36, 36, 180, 252));
        view->AddObject(box);
        box->fImageRotation = c.rotation;
        box->fUseAnyAngle = c.anyAngle;
        box->SetImageSize(c.sizeMode);
        box->fOrientation = c.orientation;
        box->fAngleDirection = 2;
        box->fAngle = 33;
        box->fResizeMode = c.resizeMode;
        box->SetObjectSettings(view);
        auto* window = SettingsOf<TImageSettingsWindow>(view);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Item(window, Id("rsze")), c.rszeItem); // a mode without an item fits: "Fit"
        EXPECT_EQ(Item(window, Id("rota")), c.rotaItem);
        EXPECT_EQ(Item(window, Id("size")), c.sizeItem);
        EXPECT_EQ(Item(window, Id("foro")), c.foroItem);
        // Direction and angle are filled in for each case, even when their controls are moved
        // away, so switching to the other angle later starts from the stored values.
        EXPECT_EQ(Item(window, Id("rotn")), 2);
        EXPECT_EQ(dynamic_cast<TNumberText*>(window->FindSubView(Id("angl")))->GetValue(), 33);
        const CLongRect_AC frame = window->FindSubView(Id("myvw"))->GetFrame();
        EXPECT_EQ(frame.left, c.group.h);
        EXPECT_EQ(frame.top, c.group.v);
    }
}

TEST_F(ObjectSettingsWindowsTest, ImageWindowAppliesRevertsAndRefusesATurnOffThePage)
{
    TLayoutView* view = OpenPage();
    // 144 x 216 points at the bottom right: turned it would leave the page.
    TImageObject* box = TImageObject::New(Points(400, 480, 544, 696));
    view->AddObject(box);
    // A quarter turn swaps the sides of the box from 144 x 216 to 216 x 144 and so needs 72 points
    // more in width; a half turn keeps the sides, which is why it is accepted below.
    box->SetConstants();
    // This is the value that Revert must bring back at the end, after Apply has replaced it with
    // 2.
    box->fResizeMode = 1;
    box->fOrientation = 1;
    box->SetObjectSettings(view);
    auto* window = SettingsOf<TImageSettingsWindow>(view);
    ASSERT_NE(window, nullptr);

    // A turn that does not fit: the message, and the popup returns.
    Choose(window, Id("rota"), 2);
    EXPECT_EQ(filetest::Messages(fAlerts), std::vector<std::string> { filetest::ListText(4600, 6) });
    EXPECT_EQ(Item(window, Id("rota")), 1);
    Choose(window, Id("rota"), 3); // upside down fits
    // Still the one message from the refused turn.
    EXPECT_EQ(fAlerts.Messages().size(), 1u);

    // The other angle shows its controls.
    Choose(window, Id("rota"), 5);
    // The same position as in the table of the previous test: the controls for the angle have
    // moved into place.
    EXPECT_EQ(window->FindSubView(Id("myvw"))->GetFrame().top, 67);
    Choose(window, Id("rotn"), 1);
    SetNumber(window, Id("angl"), 15);
    Choose(window, Id("rsze"), 2);
    Choose(window, Id("size"), 3);
    Click(window, Id("comp"));
    Click(window, Id("brdr"));
    SetNumber(window, Id("bdsz"), 4);
    Choose(window, Id("foro"), 1);
    Click(window, Id("foor"));
    const RGBColor green { 0, 65535, 0 };
    {
        vorltest::ColorPickerResponder pick(green);
        // The swatch is a plain view without a button widget, so its mouse command is called
        // directly. The picker runs inside that call, which is why the responder with its answer
        // is made first.
        TView* swatch = window->FindSubView(Id("clor"));
        CLongPoint_AC where(2, 2);
        swatch->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
        ASSERT_EQ(pick.Pickers().size(), 1u);
        EXPECT_EQ(pick.Pickers()[0].prompt, "Pick color");
    }
    // Nothing reaches the box before Apply.
    EXPECT_EQ(box->fBorderColor.green, 0);
    EXPECT_EQ(box->fUseAnyAngle, 0);

    CodeRecorder recorder;
    // Attached after all the choices, so the single 1000 expected below comes from Apply alone,
    // however many settings it changes.
    box->AddDependent(&recorder);
    Click(window, Id("appl"));
    EXPECT_EQ(box->fResizeMode, 2);
    // The half turn chosen earlier was replaced by item 5 before Apply, so the rotation is 0 and
    // the angle of 15 carries the turn.
    EXPECT_EQ(box->GetImageRotation(), 0.0f);
    EXPECT_EQ(box->fUseAnyAngle, 1);
    EXPECT_EQ(box->fAngleDirection, 1);
    EXPECT_EQ(box->fAngle, 15);
    // Item 3 was chosen, and the item minus one is stored.
    EXPECT_EQ(box->GetImageSize(), 2);
    EXPECT_TRUE(box->fDoComposite);
    EXPECT_EQ(box->fBorderOn, 1);
    EXPECT_EQ(box->fBorderWidth, 4);
    EXPECT_EQ(box->fBorderColor.green, 65535);
    EXPECT_TRUE(box->fForceOrientation);
    // Item 1 of 'foro' stores orientation 2, the reverse of the order in the popup.
    EXPECT_EQ(box->fOrientation, 2);
    EXPECT_EQ(recorder.codes, std::vector<long> { 1000 });

    // Another item clears the other-angle flag; size item 1 stores 0,
    // 'foro' item 2 stores 1.
    Choose(window, Id("rota"), 3);
    Choose(window, Id("size"), 1);
    Choose(window, Id("foro"), 2);
    Click(window, Id("appl"));
    EXPECT_EQ(box->fUseAnyAngle, 0);
    EXPECT_EQ(box->GetImageRotation(), 180.0f);
    EXPECT_EQ(box->GetImageSize(), 0);
    EXPECT_EQ(box->fOrientation, 1);

    // Revert restores the resize mode the window opened with, nothing else.
    Click(window, Id("rvrt"));
    // Revert writes to the box at once, with no Apply: the mode goes from the applied 2 back to 1,
    // and the popup follows.
    EXPECT_EQ(box->fResizeMode, 1);
    EXPECT_EQ(Item(window, Id("rsze")), 1);
    // The half turn applied just before survives, so Revert is not a general undo of what Apply
    // stored.
    EXPECT_EQ(box->GetImageRotation(), 180.0f);
    box->RemoveDependent(&recorder);
}

TEST_F(ObjectSettingsWindowsTest, ImageWindowColourWithoutApplyAndClosingDeselects)
{
    TLayoutView* view = OpenPage();
    TImageObject* box = TImageObject::New(Points(36, 36, 180, 252));
    view->AddObject(box);
    // The box is selected first so that the loss of the selection after closing can be seen.
    view->SelectObject(box, true, false);
    box->SetObjectSettings(view);
    auto* window = SettingsOf<TImageSettingsWindow>(view);
    ASSERT_NE(window, nullptr);
    {
        vorltest::ColorPickerResponder pick(RGBColor { 65535, 0, 0 });
        TView* swatch = window->FindSubView(Id("clor"));
        CLongPoint_AC where(2, 2);
        swatch->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    }
    // The picked colour is held by the window; the box gets it with Apply. That is why the border
    // of the box is still without red at the end.
    EXPECT_EQ(window->GetBorderColor().red, 65535);
    // The operator closes the window (its close box).
    window->GetSurface()->close();
    // The closing may need several rounds of the event loop. The loop stops as soon as the view
    // has let go of the window, and the limit of 20 turns a window that stays into a failure
    // instead of a hang.
    for (int i = 0; i < 20 && view->GetObjectSettingsWindow(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view->GetObjectSettingsWindow(), nullptr);
    EXPECT_FALSE(view->IsObjectSelected(box));
    EXPECT_EQ(box->fBorderColor.red, 0);
}

TEST_F(ObjectSettingsWindowsTest, ImageWindowSamplePicture)
{
    // A file that is no image, to go through the refusal before the readable picture is chosen.
    filetest::Touch(testImages + "/notes.txt");
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(photo.save(QString::fromStdString(testImages + "/sample.jpg"), "JPEG"));
    TLayoutView* view = OpenPage();
    TImageObject* box = TImageObject::New(Points(36, 36, 180, 252));
    view->AddObject(box);
    box->SetObjectSettings(view);
    auto* window = SettingsOf<TImageSettingsWindow>(view);
    ASSERT_NE(window, nullptr);

    vorltest::FileDialogResponder files;
    files.AnswerPath(testImages + "/notes.txt");
    files.AnswerPath(testImages + "/sample.jpg");
    Click(window, Id("slfi"));
    // One record after the click shows that the unreadable file does not bring the dialog up a
    // second time; the next answer waits for the next click.
    ASSERT_EQ(files.Records().size(), 1u);
    EXPECT_EQ(files.Records()[0].folder.toStdString(), testImages);
    EXPECT_EQ(filetest::Messages(fAlerts), std::vector<std::string> { "The chosen file is not an image file that can be read." });
    EXPECT_EQ(box->fImage, nullptr);

    Click(window, Id("slfi"));
    EXPECT_EQ(fAlerts.Messages().size(), 1u);
    ASSERT_NE(box->fImage, nullptr);
    // The editor draws it into the box.
    fWindow->UpdateWindow();
    const QImage shown = fWindow->GetSurfaceImage();
    CLongRect_AC r = box->fBounds;
    // The bounds are in page coordinates; they go to the view's and then to the window's
    // coordinates, because the surface image covers the whole window.
    view->Real2ViewRect(r);
    CLongPoint_AC centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    view->LocalToWindow(centre);
    const QRgb seen = shown.pixel(int(centre.h), int(centre.v));
    // JPEG is lossy and the picture is scaled, so the blue is checked with limits instead of an
    // exact value.
    EXPECT_LT(qRed(seen) + qGreen(seen), 16);
    EXPECT_GT(qBlue(seen), 240);
}

// ---- The overlay tools dropped from the palette ---------------------------------------------------

void DropTool(TLayoutView* view, OSType tag, const CLongPoint_AC& where)
{
    // Stands in for a drag from the palette: a package of type 'layo' with the tool's tag and a
    // rectangle of 100 x 100 at the drop point. The helper keeps ownership and deletes the package
    // once the drop has returned.
    auto* package = new TLayoutObjectPackage;
    package->ILayoutObjectPackage(view, where, MakeOSType("layo"), CLongRect_AC(where.h, where.v, where.h + 100, where.v + 100),
                                  tag, 0);
    // The drag handler expects the drop point in global coordinates, while the tests give it in
    // those of the view.
    const Point global = view->LocalToGlobal(where);
    view->GetDragHandler()->HandleDrop(CLongPoint_AC(global.h, global.v), package);
    delete package;
}

// The object a view announces as added.
struct AddedRecorder : MDependable_AC {
    void DoUpdate(long code, MDependable_AC*, void* object, CDependencySpace_AC*) override
    {
        // Other codes are skipped. The object is kept as a bare address and is not used through
        // it, since it may have been freed by the time the test looks.
        if (code == kLayoutObjectAdded)
            added.push_back(object);
    }
    std::vector<void*> added;
};

TEST_F(ObjectSettingsWindowsTest, DroppedOverlayAsksForItsGraphicAndACancelLeavesNothing)
{
    for (const OSType tool : { Id("fovl"), Id("tran") }) {
        SCOPED_TRACE(tool);
        // Each pass opens its own layout window, so the counts of objects start from zero for both
        // tools.
        TLayoutView* view = OpenPage();
        AddedRecorder recorder;
        view->AddDependent(&recorder);
        {
            vorltest::FileDialogResponder files;
            files.AnswerCancel();
            DropTool(view, tool, CLongPoint_AC(100, 100));
            // The drop runs the dialog before it returns, so the record is already there.
            EXPECT_EQ(files.Records().size(), 1u);
        }
        EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 0);
        EXPECT_EQ(view->GetObjectSettingsWindow(), nullptr);
        EXPECT_EQ(FindWindowWithIdentifier(tool), nullptr);
        // The object is added to the page before the file is asked for, and the cancel takes it
        // out again. The recorder is what still knows its address.
        ASSERT_EQ(recorder.added.size(), 1u);
#ifdef VORL_HAS_ASAN
        // The object was freed (its memory is in the sanitizer's quarantine),
        // and the leak checker finds nothing left behind.
        EXPECT_TRUE(__asan_address_is_poisoned(recorder.added[0]));
        // The recoverable check returns nonzero on a leak instead of ending the process, so the
        // test can report it.
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif

        {
            vorltest::FileDialogResponder files;
            files.AnswerPath(frames + "/Frame.png");
            DropTool(view, tool, CLongPoint_AC(100, 100));
        }
        ASSERT_EQ(view->GetLayoutObjects()->GetSize(), 1);
        // The list counts from 1, so At(1) is the single object.
        auto* kept = static_cast<TLayoutObject*>(view->GetLayoutObjects()->At(1));
        EXPECT_EQ(kept->fObjectType, tool);
        // The graphic file is reached through the concrete class, so the type tag decides which
        // cast is valid.
        const FSSpec graphic = kept->fObjectType == kFileOverlayObjectTag
            ? static_cast<TFileOverlayObject*>(kept)->fGraphicFile
            : static_cast<TTransparentOverlayObject*>(kept)->fGraphicFile;
        EXPECT_EQ(filetest::Name(graphic.name), "Frame.png");
        EXPECT_NE(view->GetObjectSettingsWindow(), nullptr);
        // The recorder ends with this pass of the loop, so it is removed while the view still
        // exists; the reset after it then discards the window.
        view->RemoveDependent(&recorder);
        fWindow.reset();
    }
}

// ---- The image box's icons ------------------------------------------------------------------------

// The icon `id` plotted into a white world of `size`.
std::vector<UInt32> IconPixels(short id, CPoint_AC size)
{
    // A Rect takes top, left, bottom, right, so the height comes before the width.
    Rect bounds { 0, 0, size.v, size.h };
    GWorldPtr world = myNewGWorld(&bounds);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    // The current port is saved and set again after plotting, so that later drawing does not land
    // in this world.
    GetGWorld(&port, &device);
    SetGWorld(world, nullptr);
    EraseRect(&bounds);
    // An EXPECT, not an ASSERT: the function returns a value, and the port must still be restored
    // and the world disposed of when the icon is missing.
    EXPECT_EQ(PlotIconID(&bounds, kAlignNone, kTransformNone, id), noErr) << id;
    SetGWorld(port, device);
    std::vector<UInt32> pixels;
    PixelWorldAccess access(world);
    for (int y = 0; y < size.v; ++y)
        for (int x = 0; x < size.h; ++x)
            pixels.push_back(loadPixel(pixelRow(access.info(), y) + x) & 0xFFFFFF);
    myDisposeGWorld(world, false);
    return pixels;
}

TEST_F(ObjectSettingsWindowsTest, ImageBoxShowsTheIconOfItsRotation)
{
    TLayoutView* view = OpenPage();
    const float rotations[] = { 0, 90, 180, 270 };
    std::vector<TImageObject*> boxes;
    for (int i = 0; i < 4; ++i) {
        // Four boxes of 80 x 100 points, 90 apart, so they do not overlap: the first spans 20 to
        // 100, the second 110 to 190.
        TImageObject* box = TImageObject::New(Points(20 + 90 * i, 20, 100 + 90 * i, 120));
        box->fImageRotation = rotations[i];
        view->AddObject(box);
        boxes.push_back(box);
    }
    view->SelectObject(boxes[1], true, false);
    // The last argument is true here so that the box selected before stays selected; the loop
    // below expects both.
    view->SelectObject(boxes[3], true, true);
    view->ForceRedraw();
    fWindow->UpdateWindow();
    const QImage shown = fWindow->GetSurfaceImage();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rotations[i]);
        const bool selected = i == 1 || i == 3;
        CLongRect_AC r = boxes[i]->fBounds;
        view->Real2ViewRect(r);
        view->LocalToWindow(r);
        const CPoint_AC size(short(r.right - r.left), short(r.bottom - r.top));
        // The icons 1101 to 1104 follow the rotations 0 to 270, and the selected look is 10
        // higher: the box turned 90 and selected shows 1112.
        const std::vector<UInt32> icon = IconPixels(short(1101 + i + (selected ? 10 : 0)), size);
        // Inside the frame and the selection handles the box shows the icon.
        int differing = 0;
        for (int y = 8; y < size.v - 8; ++y)
            for (int x = 8; x < size.h - 8; ++x)
                differing += (shown.pixel(int(r.left + x), int(r.top + y)) & 0xFFFFFF) != icon[std::size_t(y * size.h + x)];
        EXPECT_EQ(differing, 0);
    }

    // The template preview plots the icon, never its selected look.
    Rect page { 0, 0, 200, 400 }; // 400 x 200 pixels at 72 dpi
    GWorldPtr preview = myNewGWorld(&page);
    {
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        GetGWorld(&port, &device);
        // The new world is erased to white first, since IconPixels also plots on white and the
        // transparent parts have to match.
        SetGWorld(preview, nullptr);
        EraseRect(&page);
        SetGWorld(port, device);
    }
    boxes[1]->SetConstants();
    // This box is still selected in the editor, so a match with 1102 rather than 1112 shows that
    // the preview ignores the selection.
    boxes[1]->Draw4Preview(preview);
    const std::vector<UInt32> icon = IconPixels(1102, CPoint_AC(80, 100));
    PixelWorldAccess access(preview);
    int differing = 0;
    // At 72 dpi a point is a pixel, so the box starts at column 110 and row 20 of the preview.
    // There are no selection handles here, so a margin of 4 pixels is enough where the editor
    // needed 8.
    for (int y = 4; y < 96; ++y)
        for (int x = 4; x < 76; ++x)
            differing += (loadPixel(pixelRow(access.info(), 20 + y) + 110 + x) & 0xFFFFFF) != icon[std::size_t(y * 80 + x)];
    EXPECT_EQ(differing, 0);
    myDisposeGWorld(preview, false);
}

} // namespace
