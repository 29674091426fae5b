// The capture preview view: the capture cycle the image list drives (the
// "Acquiring Image…" message read back from the window's backing port, the
// automatic preview of the next inserted image), the other change codes,
// what showing an image writes around the view, the colour-adjust window
// and its sliders, the RGB values window's place and the colour picker that
// fills it, and the no-highlight controls through an activation.

#include "preview/TCameraPreviewImage.h"

#include "PreviewTestSupport.h"

#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "capture/TCameraHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/TRGBValuesView.h"
#include "sittings/PopupControls.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorCorrectionValues.h"
#include "prefs/ColorSyncPrefs.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPreviewImageWindow.h"
#include "preview/TRGBValuesWindow.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "foundation/FileTestSupport.h"
#include "imaging/WorldHelpers.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDQtBridge.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr short kCaptureWindowID = 9700;     // 'file', 'fold', and 'cpic' (400 x 300) 30 pixels down
constexpr short kNoHighLightWindowID = 9701; // 'nhlp' and 'nhlc'
constexpr int kViewTop = 30;

class StationHandler : public TAllFilesHandler, public TCameraHandler {
public:
    void GetPreviewMessageString(CStr255_AC& text) override { text = CStr255_AC("Camera 2 ready"); }
};

struct Rgb {
    int r, g, b;
};

bool Near(QRgb pixel, Rgb c, int tolerance = 24)
{
    return std::abs(qRed(pixel) - c.r) <= tolerance && std::abs(qGreen(pixel) - c.g) <= tolerance
        && std::abs(qBlue(pixel) - c.b) <= tolerance;
}

constexpr Rgb kGreen { 40, 160, 60 };
constexpr Rgb kWhite { 255, 255, 255 };

// Rows above `redRows` red, the rest blue (or all `colour` when redRows < 0).
imagefixtures::Bytes JPEG(int width, int height, Rgb colour, int redRows = -1)
{
    imagefixtures::JPEGOptions options;
    options.quality = 95;
    options.subsample420 = false;
    options.pixel = [colour, redRows](int, int y, unsigned char rgb[3]) {
        const Rgb c = redRows < 0 ? colour : y < redRows ? Rgb { 255, 0, 0 } : Rgb { 0, 0, 255 };
        rgb[0] = static_cast<unsigned char>(c.r);
        rgb[1] = static_cast<unsigned char>(c.g);
        rgb[2] = static_cast<unsigned char>(c.b);
    };
    return imagefixtures::MakeJPEG(width, height, options);
}

// The text of a field, by its four-character identifier.
template <std::size_t N>
std::string TextOf(const TView* root, const char (&id)[N])
{
    CStr255_AC text;
    if (auto* field = dynamic_cast<TTitledControl*>(root->FindSubView(MakeOSType(id))))
        field->GetText(text);
    return text.ToUtf8();
}

class CameraPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus()); // the path menu
        saved.Save();
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        getMyPreviewPrefs()->startupMode = 1;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->doAutoPreviewNewImage = 1;
        getMyInputPrefs()->promptToRename = 0;
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        getMyColorSyncPrefs()->useMonitorProfile = 0;
        ResetColorCorrectionValues();
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        handler.SetStartSitting(true);
        sitting = filetest::Scratch("Sitting");
    }
    void TearDown() override
    {
        // The capture window closes its colour-adjust window with it.
        if (window)
            window->Close();
        window = nullptr;
        for (IDType id : { kRGBValuesWindowIdentifier, MakeOSType("tnhl"), MakeOSType("cadj") })
            while (TWindow* w = FindWindowWithIdentifier(id))
                w->Close();
        gProgressIndicator = nullptr;
        handler.SetStartSitting(false);
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        saved.Restore();
        ResetColorCorrectionValues();
    }

    // Writes the file into the sitting and lists it (the list broadcasts
    // 1320 with it); its image object.
    TImageFileObject* Add(const std::string& name, const imagefixtures::Bytes& bytes)
    {
        return previewtest::AddToSitting(handler, sitting, name, bytes);
    }
    void Broadcast(long code, TImageFileObject* image = nullptr) { handler.GetFileList()->Changed(code, image); }

    TCameraPreviewImage* Open()
    {
        window = NewTemplateWindow(kCaptureWindowID, nullptr);
        EXPECT_NE(window, nullptr);
        window->Show(true, false);
        view = dynamic_cast<TCameraPreviewImage*>(window->FindSubView(kPreviewImageViewID));
        EXPECT_NE(view, nullptr);
        return view;
    }

    QImage Drawn()
    {
        view->ForceRedraw();
        window->UpdateWindow();
        return QDPortToQImage(window->GetMacWindow());
    }

    // The columns of the message band (100 to 140 pixels down the view) that
    // are not white: first and last, or (-1, -1).
    std::pair<int, int> MessageColumns(const QImage& port)
    {
        int first = -1, last = -1;
        for (int y = kViewTop + 100; y < kViewTop + 140; ++y)
            for (int x = 0; x < 400; ++x)
                if (!Near(port.pixel(x, y), kWhite, 0)) {
                    first = first < 0 ? x : std::min(first, x);
                    last = std::max(last, x);
                }
        return { first, last };
    }

    previewtest::SavedPreviewPrefs saved;
    StationHandler handler;
    std::string sitting;
    TWindow* window { nullptr };
    TCameraPreviewImage* view { nullptr };
};

// ---- The capture cycle ----------------------------------------------------------------------

TEST_F(CameraPreview, AnAcquisitionBlanksTheViewAndTheNextInsertedImageIsShown)
{
    Add("IMG_0001.JPG", JPEG(300, 200, kGreen));
    Open();
    EXPECT_TRUE(view->IsShowingMessage()); // the handler's message after set-up
    EXPECT_EQ(view->GetMessage().ToUtf8(), "Camera 2 ready");
    view->PreviewImage(handler.GetFileList()->GetImage(1), false);
    ASSERT_NE(view->GetPreviewOffscreen(), nullptr);

    Broadcast(kNewCaptureArrived);
    EXPECT_EQ(view->GetPreviewOffscreen(), nullptr);
    EXPECT_EQ(TextOf(window, "file"), "---");
    EXPECT_TRUE(view->IsShowingMessage());
    EXPECT_EQ(view->GetMessage(), CStr255_AC("Acquiring Image\xC9"));
    // 32-point text, centred, in the band 100 pixels down the view.
    const auto [first, last] = MessageColumns(Drawn());
    ASSERT_GE(first, 0);
    EXPECT_GT(last - first, 150); // 32-point letters, not a dot
    EXPECT_NEAR((first + last) / 2, 200, 6);
    const QImage port = Drawn();
    for (int y : { 0, 90 })
        for (int x = 0; x < 400; x += 7)
            ASSERT_TRUE(Near(port.pixel(x, kViewTop + y), kWhite, 0)) << x << ", " << y;

    TImageFileObject* captured = Add("IMG_0002.JPG", JPEG(300, 200, kGreen));
    EXPECT_EQ(view->GetImage(), captured);
    ASSERT_NE(view->GetPreviewOffscreen(), nullptr);
    EXPECT_FALSE(view->IsShowingMessage());
    EXPECT_EQ(TextOf(window, "file"), "IMG_0002.JPG  [W:300 H:200]");
    const QImage shown = Drawn();
    EXPECT_TRUE(Near(shown.pixel(200, kViewTop + 120), kGreen)); // the image, no text over it

    // An insert without an acquisition before it is not shown.
    Add("IMG_0003.JPG", JPEG(300, 200, kGreen));
    EXPECT_EQ(view->GetImage(), captured);
}

TEST_F(CameraPreview, WithPromptToRenameTheCapturedImageIsNamedAfterItIsShown)
{
    Add("IMG_0001.JPG", JPEG(300, 200, kGreen));
    Open();
    for (bool prompt : { false, true }) {
        getMyInputPrefs()->promptToRename = prompt;
        std::vector<IDType> posed;
        TImageFileObject* shownWhenAsked = nullptr;
        SetModalResponder([&](TWindow* rename) {
            posed.push_back(rename->GetIdentifier());
            shownWhenAsked = view->GetImage();
            SetPanelText(rename, MakeOSType("name"), CStr255_AC("Portrait.JPG"));
            return MakeOSType("ok  ");
        });
        Broadcast(kNewCaptureArrived);
        TImageFileObject* captured = Add(prompt ? "IMG_0003.JPG" : "IMG_0002.JPG", JPEG(300, 200, kGreen));
        SetModalResponder(nullptr);
        EXPECT_EQ(view->GetImage(), captured) << prompt;
        EXPECT_EQ(posed.size(), prompt ? 1u : 0u);
        if (prompt) {
            EXPECT_EQ(shownWhenAsked, captured);
            EXPECT_EQ(captured->GetFileName().ToUtf8(), "Portrait.JPG");
            EXPECT_TRUE(filetest::Exists(sitting + "/Portrait.JPG"));
        }
    }
}

TEST_F(CameraPreview, WithoutAutoPreviewOrWithTheWindowHiddenTheViewStays)
{
    TImageFileObject* first = Add("IMG_0001.JPG", JPEG(300, 200, kGreen));
    Open();
    view->PreviewImage(first, false);

    // Without automatic preview 1323 and 1320 change nothing.
    getMyInputPrefs()->doAutoPreviewNewImage = 0;
    Broadcast(kCaptureReady); // message on, not drawn over the image
    Broadcast(kNewCaptureArrived);
    Add("IMG_0002.JPG", JPEG(300, 200, kGreen));
    EXPECT_EQ(view->GetImage(), first);
    EXPECT_NE(view->GetPreviewOffscreen(), nullptr);
    EXPECT_TRUE(view->IsShowingMessage());
    EXPECT_EQ(view->GetLastChange(), kImageInserted);

    // A hidden window (or no sitting) only turns the message off.
    getMyInputPrefs()->doAutoPreviewNewImage = 1;
    for (bool hidden : { true, false }) {
        window->Show(!hidden, false);
        handler.SetStartSitting(hidden);
        Broadcast(kNewCaptureArrived);
        EXPECT_TRUE(view->IsShowingMessage());
        Add(hidden ? "IMG_0003.JPG" : "IMG_0004.JPG", JPEG(300, 200, kGreen));
        EXPECT_EQ(view->GetImage(), first) << hidden;
        EXPECT_FALSE(view->IsShowingMessage()) << hidden;
    }
}

TEST_F(CameraPreview, MessagesShowOnAnEmptyViewAndChosenImagesAreShown)
{
    TImageFileObject* image = Add("IMG_0001.JPG", JPEG(300, 200, kGreen));
    Open();
    view->ResetView();

    // "Ready…" and the handler's own message are drawn on an empty view.
    const struct {
        long code;
        const char* message;
    } messages[] = { { kCaptureReady, "Ready\xC9" }, { kNewPreviewMessage, "Camera 2 ready" } };
    std::vector<std::pair<int, int>> drawn;
    for (const auto& m : messages) {
        Broadcast(m.code);
        EXPECT_TRUE(view->IsShowingMessage());
        EXPECT_EQ(view->GetMessage(), CStr255_AC(m.message));
        drawn.push_back(MessageColumns(Drawn()));
        EXPECT_GE(drawn.back().first, 0) << m.code;
    }
    EXPECT_NE(drawn[0], drawn[1]);

    // 1324 and 1335 show the image they carry; 1324 only into a visible view.
    for (long code : { kShowImageInPreview, kShowImage }) {
        view->ResetView();
        Broadcast(code, image);
        EXPECT_EQ(view->GetImage(), image) << code;
    }
    EXPECT_FALSE(view->IsShowingMessage());
    view->ResetView();
    window->Show(false, false);
    Broadcast(kShowImageInPreview, image);
    EXPECT_EQ(view->GetImage(), nullptr);
    window->Show(true, false);

    // Over a shown image the message is kept but not drawn.
    view->PreviewImage(image, false);
    const QImage before = Drawn();
    Broadcast(kCaptureReady);
    EXPECT_TRUE(view->IsShowingMessage());
    EXPECT_EQ(Drawn(), before);
}

TEST_F(CameraPreview, ShowingAnImageClearsTheColourAndFillsTheFolderAndPath)
{
    TImageFileObject* first = Add("IMG_0001.JPG", JPEG(60, 40, kGreen));
    TImageFileObject* second = Add("IMG_0002.JPG", JPEG(60, 40, kGreen));
    Open();
    view->PreviewImage(first, false);
    view->RedrawImageWithNewColorSettings(myImageColorAdjustInfo { 10, 0, -5, 0, 0, 3 }, true);

    view->PreviewImage(second, false);
    myImageColorAdjustInfo settings { 1, 1, 1, 1, 1, 1 };
    view->GetColorAdjustValues(&settings);
    EXPECT_EQ(settings, myImageColorAdjustInfo {});
    EXPECT_EQ(handler.GetCurrentFile(), 2);

    CStr255_AC folder;
    TemplatePascalStr<64> volume;
    handler.GetFolderInfo(folder, volume);
    ASSERT_GT(folder.Length(), 0u);
    EXPECT_EQ(TextOf(window, "fold"), folder.ToUtf8());

    MenuRef path = GetMenuHandle(kPathMenuID);
    ASSERT_NE(path, nullptr);
    ASSERT_GE(CountMenuItems(path), 2);
    std::vector<std::string> items;
    for (short i = 1; i <= 2; ++i) {
        Str255 text;
        GetMenuItemText(path, i, text);
        items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    EXPECT_EQ(items, (std::vector<std::string> { "IMG_0002.JPG", "Sitting" }));
}

// ---- The colour-adjust window -------------------------------------------------------------------

class ColorAdjust : public CameraPreview {
protected:
    void SetUp() override
    {
        CameraPreview::SetUp();
        image = Add("IMG_0001.JPG", JPEG(60, 40, kGreen));
        Open();
        view->PreviewImage(image, false);
        original = imagingtest::Pixel(view->GetPreviewOffscreen(), 15, 10);
        view->RedrawImageWithNewColorSettings(myImageColorAdjustInfo { 4, -3, 2, 0, 1, -1 }, true);
        view->OpenColorAdjustWindow();
        panel = Panel();
        ASSERT_NE(panel, nullptr);
    }
    TPreviewColorAdjustView* Panel() const
    {
        TWindow* w = view->GetColorAdjustWindow();
        return w ? dynamic_cast<TPreviewColorAdjustView*>(w->FindSubView(kColorAdjustViewID)) : nullptr;
    }
    TSlider* Slider(IDType id) const { return dynamic_cast<TSlider*>(panel->FindSubView(id)); }
    // The operator moves a slider.
    void Move(IDType id, long value)
    {
        Slider(id)->SetValue(value, true);
        panel->DoEvent(mSliderHit, Slider(id), nullptr);
    }
    void Click(IDType id) { panel->DoEvent(mButtonHit, panel->FindSubView(id), nullptr); }
    myImageColorAdjustInfo Settings() const
    {
        myImageColorAdjustInfo settings;
        view->GetColorAdjustValues(&settings);
        return settings;
    }
    UInt32 Centre() const { return imagingtest::Pixel(view->GetPreviewOffscreen(), 15, 10); }

    TImageFileObject* image { nullptr };
    TPreviewColorAdjustView* panel { nullptr };
    UInt32 original { 0 };
};

TEST_F(ColorAdjust, TheWindowShowsTheViewsValuesOnSixSliders)
{
    TWindow* adjust = view->GetColorAdjustWindow();
    EXPECT_TRUE(adjust->IsShown());
    EXPECT_NE(dynamic_cast<TColorAdjustWindow*>(adjust), nullptr);
    EXPECT_EQ(panel->GetPreviewImageView(), view);
    const long expected[6] = { 4, -3, 2, 0, 1, -1 };
    for (int i = 0; i < 6; ++i) {
        TSlider* slider = Slider(kColorSliderIDs[i]);
        ASSERT_NE(slider, nullptr) << i;
        EXPECT_EQ(slider->GetMinimum(), -32);
        EXPECT_EQ(slider->GetMaximum(), 32);
        EXPECT_EQ(slider->GetValue(), expected[i]) << i;
        EXPECT_EQ(TextOf(slider->GetSuperView(), "valu"), std::to_string(expected[i])) << i;
    }
}

TEST_F(ColorAdjust, ApplyRedrawsWithTheSlidersAndResetReloadsTheImage)
{
    TMyProgressIndicator progress;
    gProgressIndicator = &progress;
    Move(kColorRedSliderID, 20);
    Move(kColorGammaSliderID, -8);
    // Outside the entertainment mode a move only shows the value.
    EXPECT_EQ(TextOf(Slider(kColorRedSliderID)->GetSuperView(), "valu"), "20");
    EXPECT_EQ(Settings(), (myImageColorAdjustInfo { 4, -3, 2, 0, 1, -1 }));
    EXPECT_NE(progress.GetWindowID(), 9007);

    Click(kColorApplyButtonID);
    EXPECT_EQ(Settings(), (myImageColorAdjustInfo { 20, -3, 2, 0, 1, -8 }));
    EXPECT_EQ(progress.GetWindowID(), 9007);
    EXPECT_FALSE(progress.IsVisible());
    const UInt32 applied = Centre();
    EXPECT_NE(applied, original);

    Click(kColorResetButtonID);
    EXPECT_EQ(Settings(), myImageColorAdjustInfo {});
    for (IDType id : kColorSliderIDs)
        EXPECT_EQ(Slider(id)->GetValue(), 0);
    EXPECT_EQ(Centre(), original);
}

TEST_F(ColorAdjust, InTheEntertainmentModeEveryMoveRecalculatesWithoutProgress)
{
    getMyPreviewPrefs()->startupMode = 4;
    TMyProgressIndicator progress;
    gProgressIndicator = &progress;
    Move(kColorBlueSliderID, 12);
    EXPECT_EQ(Settings(), (myImageColorAdjustInfo { 4, -3, 12, 0, 1, -1 }));
    EXPECT_NE(Centre(), original);
    EXPECT_NE(progress.GetWindowID(), 9007);
}

TEST_F(ColorAdjust, AClosedWindowIsMadeAgainAndACloneLeavesItOpen)
{
    TWindow* first = view->GetColorAdjustWindow();
    first->Close();
    EXPECT_EQ(view->GetColorAdjustWindow(), nullptr);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("cadj")), nullptr);
    view->OpenColorAdjustWindow();
    TWindow* second = view->GetColorAdjustWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsShown());
    panel = Panel();
    EXPECT_EQ(panel->GetPreviewImageView(), view);

    // A copy starts without the window; freeing it first leaves the
    // original's window open and bound.
    std::unique_ptr<TCameraPreviewImage> copy(view->Clone());
    EXPECT_EQ(copy->GetColorAdjustWindow(), nullptr);
    EXPECT_TRUE(copy->IsShowingMessage() == view->IsShowingMessage());
    copy.reset();
    EXPECT_EQ(view->GetColorAdjustWindow(), second);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("cadj")), second);
    Click(kColorApplyButtonID); // the panel still works on the view

    // A copy of the panel is not the window's panel either.
    delete panel->Clone();
    EXPECT_EQ(view->GetColorAdjustWindow(), second);

    // The view closes its window when it goes.
    window->Close();
    window = nullptr;
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("cadj")), nullptr);
}

// ---- The RGB values window and the colour picker --------------------------------------------------

// The RGB values window opens in the bottom left corner of the part of the
// preview window that the screen shows (3 in from its left, 5 up from its
// bottom), clear of the controls along the window's top; without a preview
// window in the screen's corner. An open one stays where it is when the
// preview window changes its frame.
TEST_F(CameraPreview, TheRGBWindowOpensInTheBottomLeftCornerOfThePreviewWindowOnTheScreen)
{
    std::unique_ptr<TWindow> preview(NewTemplateWindow(9760, nullptr));
    ASSERT_NE(preview, nullptr);
    preview->SetIdentifier(kPreviewWindowIdentifier);
    const CLongRect_AC screen = preview->GetScreenRect();
    const struct {
        const char* what;
        bool shown;
        CLongRect_AC frame; // of the preview window
        long left, bottom;  // where the RGB window opens
    } cases[] = {
        { "no preview window shown", false, CLongRect_AC(1, 195, 1001, 700), 3, screen.bottom - 5 },
        { "running below the screen", true, CLongRect_AC(1, 195, 1001, screen.bottom + 18), 4, screen.bottom - 5 },
        // (Kept on the screen, a window a pixel past its right edge lies a
        // pixel further left.)
        { "narrowed on the left (mode 6)", true, CLongRect_AC(247, 195, screen.right + 1, screen.bottom + 21), 249,
          screen.bottom - 5 },
        { "ending above the screen's bottom", true, CLongRect_AC(1, 195, 801, screen.bottom - 100), 3,
          screen.bottom - 105 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preview->SetFrame(c.frame, false);
        preview->Show(c.shown, false);
        TRGBValuesWindow* rgb = OpenRGBValuesWindow();
        ASSERT_NE(rgb, nullptr);
        EXPECT_TRUE(rgb->IsShown());
        EXPECT_EQ(FindOpenRGBValuesWindow(), rgb);
        const CLongRect_AC frame = rgb->GetFrame();
        EXPECT_EQ(frame.left, c.left);
        EXPECT_EQ(frame.bottom, c.bottom);
        EXPECT_EQ(frame.GetSize(), CLongPoint_AC(150, 104));
        // An open window stays where it is.
        preview->SetFrame(CLongRect_AC(400, 300, 900, 500), false);
        EXPECT_EQ(OpenRGBValuesWindow(), rgb);
        EXPECT_EQ(rgb->GetFrame(), frame);
        rgb->Close();
    }
}

TEST_F(CameraPreview, ThePickerReadsTheDrawnPixelUnderTheMouseAndNothingBeside)
{
    // 300 x 200, red above row 100: drawn 400 x 266 from 17 down the view,
    // red above 17 + 133.
    TImageFileObject* image = Add("IMG_0001.JPG", JPEG(300, 200, kGreen, 100));
    Open();
    view->PreviewImage(image, false);
    Drawn();
    auto pick = [this](int h, int v) {
        InjectMouseState(false, view->LocalToGlobal(CLongPoint_AC(h, v)));
        view->GetCursorID();
    };
    pick(200, 140);
    TRGBValuesWindow* rgb = OpenRGBValuesWindow();
    ASSERT_NE(rgb, nullptr);
    TView* readout = rgb->FindSubView(kRGBValuesViewID);
    // The readout: red, green, blue, then the point.
    auto shown = [readout] {
        std::vector<int> values;
        for (const std::string& text : { TextOf(readout, "red "), TextOf(readout, "gree"), TextOf(readout, "blue"),
                                         TextOf(readout, "horz"), TextOf(readout, "vert") })
            values.push_back(std::stoi(text));
        return values;
    };
    EXPECT_EQ(shown(), (std::vector<int> { 0, 0, 0, 0, 0 })); // nothing before the window was open

    const struct {
        int h, v;
        Rgb colour;
        int shownH, shownV;
    } cases[] = {
        // Red in the screen copy's row 123, which the view's row 140 shows
        // (row 140 of the copy would be blue).
        { 200, 140, { 255, 0, 0 }, 200, 140 },
        { 10, 200, { 0, 0, 255 }, 10, 200 },
        { 399, 282, { 0, 0, 255 }, 399, 282 },
        // The margins above and below the image show nothing new.
        { 200, 10, { 0, 0, 255 }, 399, 282 },
        { 200, 290, { 0, 0, 255 }, 399, 282 },
    };
    for (const auto& c : cases) {
        pick(c.h, c.v);
        const std::vector<int> values = shown();
        // JPEG colours are near, not exact.
        EXPECT_TRUE(Near(qRgb(values[0], values[1], values[2]), c.colour)) << c.h << ", " << c.v;
        EXPECT_EQ(values[3], c.shownH) << c.h << ", " << c.v;
        EXPECT_EQ(values[4], c.shownV) << c.h << ", " << c.v;
    }

    // A hidden RGB window gets nothing.
    rgb->Show(false, false);
    pick(200, 140);
    EXPECT_EQ(TextOf(readout, "vert"), "282");
}

// ---- The no-highlight controls ------------------------------------------------------------------

TEST_F(CameraPreview, ActivationLeavesTheNoHighLightControlsAsDrawn)
{
    TWindow* controls = NewTemplateWindow(kNoHighLightWindowID, nullptr);
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(dynamic_cast<TNoHighLightPicture*>(controls->FindSubView(MakeOSType("nhlp"))), nullptr);
    ASSERT_NE(dynamic_cast<TNoHighLightControl*>(controls->FindSubView(MakeOSType("nhlc"))), nullptr);
    controls->Open(); // closed by TearDown
    controls->Select();
    controls->UpdateWindow();
    const QImage active = QDPortToQImage(controls->GetMacWindow());
    Open();
    window->Select();
    controls->UpdateWindow();
    EXPECT_EQ(QDPortToQImage(controls->GetMacWindow()), active);
    controls->Select();
    controls->UpdateWindow();
    EXPECT_EQ(QDPortToQImage(controls->GetMacWindow()), active);
    // Something was drawn: the picture is not all white.
    bool drawn = false;
    for (int y = 10; y < 90 && !drawn; ++y)
        for (int x = 10; x < 90 && !drawn; ++x)
            drawn = !Near(active.pixel(x, y), kWhite, 0);
    EXPECT_TRUE(drawn);
}

} // namespace
