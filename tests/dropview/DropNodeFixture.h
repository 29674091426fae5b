#pragma once
// The image node's tests: a handler that answers a picture of four coloured
// quadrants, the preview window as the nodes see it (its mode), and a page
// of 12 x 12 inches with nodes made from the node's view resource.

#include "DropPageFixture.h"
#include "sittings/ImageListTestSupport.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeySettings.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/CropGeometry.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Offscreen.h"
#include "imaging/SepiaPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "print/PreviewWindowForPrinting.h"
#include "preview/TPreviewImageWindow.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "system/UserDefaults.h"
#include <cstring>
#include <filesystem>

namespace droptest {

inline const Rgb kRed { 255, 0, 0 };
inline const Rgb kGreen { 0, 255, 0 };
inline const Rgb kBlue { 0, 0, 255 };
inline const Rgb kYellow { 255, 255, 0 };
inline const Rgb kWhite { 255, 255, 255 };

inline UInt32 Argb(Rgb c) { return 0xFF000000u | UInt32(c.r) << 16 | UInt32(c.g) << 8 | UInt32(c.b); }

// A picture of four quadrants: red, green (top), blue, yellow (bottom).
inline GWorldPtr Quadrants(short width, short height)
{
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = myNewGWorld(&bounds);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            imagingtest::SetPixel(world, x, y, Argb(bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed)));
        }
    return world;
}

inline CRect_AC BoundsOf(GWorldPtr world)
{
    Rect bounds {};
    GetPortBounds(world, &bounds);
    return CRect_AC(bounds);
}

// Answers the quadrant picture, and records each read: 'p' preview, 't' thumbnail.
class QuadrantHandler : public imagelisttest::NamedImagesHandler {
public:
    GWorldPtr GetPreviewImage() override { return Answer('p'); }
    GWorldPtr GetThumbnailImage() override { return Answer('t'); }
    short width { 1600 };
    short height { 1067 };
    bool fails { false };
    std::string reads;
    float lastRotation { 0 };

private:
    GWorldPtr Answer(char kind)
    {
        reads += kind;
        lastRotation = GetRotation();
        return fails ? nullptr : Quadrants(width, height);
    }
};

// The preview window as the nodes see it: its identifier and its mode.
class ModeWindow : public TWindow, public PreviewWindowForPrinting {
public:
    explicit ModeWindow(short mode)
        : fMode(mode)
    {
        SetIdentifier(MakeOSType("prev"));
        fTemplate.name[0] = 5;
        std::memcpy(fTemplate.name + 1, "Beach", 5);
    }
    short GetMode() const override { return fMode; }
    short GetImageToPrint(bool) const override { return -1; }
    short GetCurrentImageInOperationsWindow() const override { return 0; }
    const FSSpec& GetTemplateSpec() const override { return fTemplate; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }
    short fMode;
    FSSpec fTemplate {};
};

// An image of `handler`'s list with a file of its own in `folder` (empty:
// the handler reads it).
inline TImageFileObject* NewImageFile(imagelisttest::NamedImagesHandler& handler, const std::string& folder,
                                      const std::string& name)
{
    const std::string path = filetest::Touch(folder + "/" + name);
    auto* file = new TFile();
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    EXPECT_EQ(file->Specify(fileSpec), noErr);
    auto* image = new TImageFileObject();
    image->SetFile(file);
    handler.GetFileList()->Insert(image);
    return image;
}

class DropNodeTest : public DropPageTest {
protected:
    void SetUp() override
    {
        DropPageTest::SetUp();
        fSavedPreview = *getMyPreviewPrefs();
        fSavedInput = *getMyInputPrefs();
        fSavedOneUp = *getMyNewOneUpPrefs();
        fSavedSitting = *getMyStartSittingPrefs();
        fSavedCanvas = getCurrentCanvas();
        fSavedExclusion = gExclusionMaskRect;
        fImages = filetest::Scratch("Images");
        getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
        WriteTemplate(fTemplates + "/Empty", {}, 12, 12);
        fPage = NewPage();
        fPage->DrawViews(CRect_AC(0, 0, 864, 864), Named("Empty"), false);
    }
    void TearDown() override
    {
        fWindow.reset();
        DropPageTest::TearDown();
        *getMyPreviewPrefs() = fSavedPreview;
        *getMyInputPrefs() = fSavedInput;
        *getMyNewOneUpPrefs() = fSavedOneUp;
        *getMyStartSittingPrefs() = fSavedSitting;
        SetCurrentCanvas(fSavedCanvas);
        gExclusionMaskRect = fSavedExclusion;
    }

    // An image of the list with a file of its own (empty: the handler reads it).
    TImageFileObject* NewImage(const std::string& name) { return NewImageOf(fHandler, name); }
    // The same in another handler's list.
    TImageFileObject* NewImageOf(imagelisttest::NamedImagesHandler& handler, const std::string& name)
    {
        return NewImageFile(handler, fImages, name);
    }
    TDropPreviewImage* NewNode(CRect_AC frame, short resizeMode = 1)
    {
        auto* node = dynamic_cast<TDropPreviewImage*>(CreateDropSubView(fPage, kDropNodeViewResource));
        EXPECT_NE(node, nullptr);
        node->SetFrame(CLongRect_AC(frame), false);
        node->SetResizeMode(resizeMode);
        return node;
    }
    void InMode(short mode) { fWindow = std::make_unique<ModeWindow>(mode); }

    QuadrantHandler fHandler;
    imagelisttest::CurrentHandlerScope fScope { fHandler };
    TDropView* fPage { nullptr };
    std::string fImages;
    std::unique_ptr<ModeWindow> fWindow;
    tPreviewPrefStruct fSavedPreview {};
    tInputPrefs fSavedInput {};
    tNewOneUpPrefStruct fSavedOneUp {};
    tStartSittingPrefStruct fSavedSitting {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    tJunkMaskStructure fSavedExclusion {};
};

} // namespace droptest
