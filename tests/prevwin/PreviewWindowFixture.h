#pragma once
// The preview window on injected screens: the preferences it reads at their
// factory values (thumbnail size 2, start-up mode 1), a station input
// handler (image files with a camera face) whose leaving the sitting is
// counted, the menus whose items follow the mode, and helpers to add JPEGs
// to the sitting and open the window from view resource 1202.

#include "preview/TPreviewImageWindow.h"

#include "sittings/CurrentCameraHandler.h"
#include "layout/LayoutFile.h"
#include "foundation/AppFolders.h"
#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPreviewImage.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "foundation/FileTestSupport.h"
#include "preview/PreviewTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/OperatorClicks.h"
#include "support/PrivateCupsServer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/CStr255_AC.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace prevwintest {

// An input handler of the station: the image-file face with a camera face.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
public:
    void ExitToMain() override { ++exits; }
    int exits { 0 };
};

struct Rgb {
    int r, g, b;
};

inline imagefixtures::Bytes SolidJPEG(int width, int height, Rgb colour)
{
    return imagefixtures::MakeSolidJPEG(width, height, static_cast<unsigned char>(colour.r),
                                        static_cast<unsigned char>(colour.g), static_cast<unsigned char>(colour.b));
}

inline bool IsOpen(const TWindow* window)
{
    const std::vector<TWindow*> list = GetWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

inline std::string Utf8(const CStr255_AC& text) { return text.ToUtf8(); }

// Fresh templates and chroma-key templates folders of the test while the
// scope lives, the layout record classes reset on either side.
class TemplateFoldersScope {
public:
    TemplateFoldersScope()
        : fSavedTemplates(gTemplateFSSpec)
        , fSavedCKTemplates(gTemplateFSSpec2)
        , templates(filetest::Scratch("Templates"))
        , ck(filetest::Scratch("CK Templates"))
    {
        ResetLayoutRecordClasses();
        gTemplateFSSpec = filetest::FolderSpec(templates);
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
    }
    ~TemplateFoldersScope()
    {
        gTemplateFSSpec = fSavedTemplates;
        gTemplateFSSpec2 = fSavedCKTemplates;
        ResetLayoutRecordClasses();
    }
    TemplateFoldersScope(const TemplateFoldersScope&) = delete;
    TemplateFoldersScope& operator=(const TemplateFoldersScope&) = delete;

private:
    FSSpec fSavedTemplates {}, fSavedCKTemplates {};

public:
    const std::string templates, ck;
};

class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        // The window's system-printer handler asks for a printer as it opens.
        vorltest::IsolatePrinting();
        RegisterMacAppClasses();
        LoadMenus();
        saved = { *getMyInputPrefs(), *getMyPreviewPrefs(), *getMyAdvanced2Prefs(), *getMyNewOneUpPrefs() };
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        preview = getMyPreviewPrefs();
        preview->thumbnailSize = 2;
        preview->startupMode = 1;
        preview->scrollToEnd = 0;
        preview->doNotloadImageAtStartup = 0;
        getMyInputPrefs()->useThumbNails = 0;
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyAdvanced2Prefs()->wexoStuff = 0;
        // The window's set-up posts the production station's step: off
        // unless a test asks for it.
        getMyAdvanced2Prefs()->advanceToNextUnprocessed = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        UseScreen(1440, 900);
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        sitting = filetest::Scratch("Sitting");
        // A chroma-key mode without its template asks for one: unless a test
        // answers it, the chooser is cancelled.
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    }

    void TearDown() override
    {
        SetModalResponder(nullptr);
        if (window && IsOpen(window))
            window->Close();
        for (TWindow* extra : extras)
            if (IsOpen(extra))
                extra->Close();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        SetDisplayProvider(nullptr);
        *getMyInputPrefs() = saved.input;
        *getMyPreviewPrefs() = saved.preview;
        *getMyAdvanced2Prefs() = saved.advanced2;
        *getMyNewOneUpPrefs() = saved.oneUp;
    }

    static void UseScreen(long width, long height)
    {
        SetDisplayProvider([width, height] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, width, height) }; });
    }

    TImageFileObject* Add(const std::string& name, const imagefixtures::Bytes& bytes)
    {
        return previewtest::AddToSitting(handler, sitting, name, bytes);
    }

    TPreviewImageWindow* Open()
    {
        window = dynamic_cast<TPreviewImageWindow*>(NewTemplateWindow(kPreviewWindowViewID, nullptr));
        EXPECT_NE(window, nullptr);
        if (window)
            window->Open();
        return window;
    }

    // A shown floating window of its own, closed at the end.
    TWindow* Floating(const char (&id)[5])
    {
        auto* floating = new TFloatWindow;
        floating->SetIdentifier(MakeOSType(id));
        floating->SetFrame(CLongRect_AC(10, 10, 110, 60), false);
        floating->Open();
        extras.push_back(floating);
        return floating;
    }

    bool Shown(IDType id) const
    {
        TView* view = window->FindSubView(id);
        return view && view->IsShown();
    }

    // The names of the images in the list, sorted.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        TImageFileList* list = handler.GetFileList();
        for (long i = 1; list && i <= list->GetSize(); ++i)
            names.push_back(list->GetImage(i)->GetFileName().ToUtf8());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The window in front and the item of `command` chosen in the menu bar
    // as the operator chooses it (an application serving the bar while it
    // runs, when the test has none). False, with the reason, when no menu of
    // the bar carries the command or its item is dimmed.
    bool ChooseFromMenuBar(CommandNumber command, std::string* why = nullptr)
    {
        std::unique_ptr<TApplication> serving;
        if (!gApplication)
            serving = std::make_unique<TApplication>();
        window->Select();
        return vorltest::ChooseCommand(command, why);
    }

    // Shown and enabled: a control the operator can click.
    bool Active(IDType id) const
    {
        TView* view = window->FindSubView(id);
        return view && view->IsShownInWindow() && view->IsEnabledInWindow();
    }

    struct {
        tInputPrefs input;
        tPreviewPrefStruct preview;
        tAdvanced2Prefs advanced2;
        tNewOneUpPrefStruct oneUp;
    } saved;
    tPreviewPrefStruct* preview { nullptr };
    vorltest::RecordingAlertPresenter alerts;
    StationHandler handler;
    std::string sitting;
    TPreviewImageWindow* window { nullptr };
    std::vector<TWindow*> extras;
};

// The window over a sitting of customers: the list's broadcasts recorded
// from the moment it opens, and the customer's images and name at hand.
class CustomerListTest : public PreviewWindowTest {
protected:
    void TearDown() override
    {
        if (handler.GetFileList())
            handler.GetFileList()->RemoveDependent(&recorder);
        PreviewWindowTest::TearDown();
    }

    void OpenAndRecord()
    {
        ASSERT_NE(Open(), nullptr);
        handler.GetFileList()->AddDependent(&recorder);
    }

    std::string Student() const { return handler.GetCurrentStudent().ToUtf8(); }

    imagelisttest::RecordingDependent recorder;
};

} // namespace prevwintest
