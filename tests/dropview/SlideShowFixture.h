#pragma once
// The slide show's tests: an application object holding the show's
// behaviour, an injected tick clock, a 1920 x 1080 screen, the slide-show
// preferences at their factory values, and a sitting of JPEG files in a
// file handler of the station.

#include "dropview/SlideShow.h"
#include "dropview/SlideShowPage.h"
#include "dropview/SlideShowPrefs.h"
#include "dropview/ExternalVideoPrefs.h"

#include "app/ViewClassRegistration.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "dropview/DropPageFixture.h"
#include "foundation/FileTestSupport.h"
#include "preview/PreviewTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace slidetest {

using droptest::PixelRgb;
using droptest::Rgb;

// Within `tolerance` of each channel (JPEG and scaled solid areas).
inline bool Alike(Rgb a, Rgb b, int tolerance = 12)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline imagefixtures::Bytes SolidJPEG(int width, int height, Rgb colour)
{
    imagefixtures::JPEGOptions options;
    options.quality = 95;
    return imagefixtures::MakeSolidJPEG(width, height, static_cast<unsigned char>(colour.r),
                                        static_cast<unsigned char>(colour.g), static_cast<unsigned char>(colour.b),
                                        options);
}

inline bool IsOpen(const TWindow* window)
{
    const std::vector<TWindow*> list = GetWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

inline IDType Cell(int k)
{
    return MakeOSType("ima0") + IDType(k);
}

// A file handler of the station whose image reads can run a step of the
// test (a click while a page is built, a look at the status line).
class HookedHandler : public TAllFilesHandler {
public:
    GWorldPtr GetPreviewImage() override
    {
        ++reads;
        if (onRead)
            onRead(reads);
        return TAllFilesHandler::GetPreviewImage();
    }
    std::function<void(int)> onRead;
    int reads { 0 };
};

class SlideShowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        LoadMenus();
        fApp = std::make_unique<TApplication>();
        SetTickClock([this] { return fTicks; });
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080) }; });
        fSavedSlide = *getMySlideShowPrefs();
        fSavedVideo = *getMyExternalVideoPref();
        setMySlideShowPrefToFactoryDefaults(getMySlideShowPrefs());
        setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref());
        prefs = getMySlideShowPrefs();
        setCurrentInputHandler(&handler);
        sitting = filetest::Scratch("Sitting");
        behavior = new TSlideShowBehavior(kSlideShowBehaviorID);
        fApp->AddBehavior(behavior);
        getTMyProgressIndicator();
    }

    void TearDown() override
    {
        // The windows of the show and of the test; the progress window stays
        // with its indicator.
        for (TWindow* window : GetWindowList())
            if (window != behavior->GetExpertControlWindow() && window->GetIdentifier() != MakeOSType("prog"))
                window->Close();
        fApp.reset();
        ShowMenuBar();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        SetDisplayProvider(nullptr);
        SetTickClock(nullptr);
        *getMySlideShowPrefs() = fSavedSlide;
        *getMyExternalVideoPref() = fSavedVideo;
    }

    TImageFileObject* Add(const std::string& name, const imagefixtures::Bytes& bytes)
    {
        return previewtest::AddToSitting(handler, sitting, name, bytes);
    }

    // Images "IMG_0001.JPG" ... in shades of grey apart enough to tell.
    void AddImages(int count, int width = 300, int height = 200)
    {
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            Add(name, SolidJPEG(width, height, { 20 * i, 255 - 20 * i, 100 }));
        }
    }

    TWindow* OpenControlWindow()
    {
        TWindow* control = NewTemplateWindow(kSlideControlWindowResource, nullptr);
        EXPECT_NE(control, nullptr);
        if (control)
            control->Open();
        return control;
    }

    // The clock moves on by `ticks` and the application idles.
    void Idle(UInt32 ticks)
    {
        fTicks += ticks;
        fApp->IdleTick();
    }

    static CStr255_AC TextOf(TWindow* window, IDType id)
    {
        CStr255_AC text;
        if (auto* control = dynamic_cast<TTitledControl*>(window ? window->FindSubView(id) : nullptr))
            control->GetText(text);
        return text;
    }

    static std::string Utf8(const CStr255_AC& text) { return text.ToUtf8(); }

    std::unique_ptr<TApplication> fApp;
    UInt32 fTicks { 1000 };
    tSlideShowPrefStruct fSavedSlide;
    tExternalVideoPrefStruct fSavedVideo;
    tSlideShowPrefStruct* prefs { nullptr };
    HookedHandler handler;
    std::string sitting;
    TSlideShowBehavior* behavior { nullptr };
};

} // namespace slidetest
