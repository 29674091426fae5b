#pragma once
// What the tests of the layout editor's design windows share: the
// application's classes, resources and menus; TEMPLATES and NODES folders
// of the test's own in place of the application's; a progress indicator;
// one 1280 x 1024 screen; and every design window closed unsaved at the end.

#include "editor/TDesignWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/ProgressIndicator.h"
#include "layout/TLayoutView.h"

#include "files/FinderInfo.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace editortest {

inline std::vector<TDesignWindow*> DesignWindows()
{
    std::vector<TDesignWindow*> found;
    for (TWindow* window : GetWindowList())
        if (auto* design = dynamic_cast<TDesignWindow*>(window))
            found.push_back(design);
    return found;
}

// Gives the file `name` of `folder` the Finder type `type` and the creator 'ZARe'.
inline void SetEditorFileType(const std::string& folder, const std::string& name, OSType type)
{
    const FSSpec file = filetest::ItemSpec(folder, name);
    FInfo info {};
    FSpGetFInfo(&file, &info);
    info.fdType = type;
    info.fdCreator = MakeOSType("ZARe");
    FSpSetFInfo(&file, &info);
}

class DesignFoldersTest : public ::testing::Test {
protected:
    // `scratchName` names the test's folder (a number is added per test).
    explicit DesignFoldersTest(std::string scratchName)
        : fScratchName(std::move(scratchName))
    {
    }

    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        fSavedTemplates = gTemplateFSSpec;
        fSavedNodes = gNodeFSSpec;
        fRoot = filetest::Scratch(fScratchName + "-" + std::to_string(++fCount));
        fTemplates = filetest::MakeFolders(fRoot + "/TEMPLATES");
        fNodes = filetest::MakeFolders(fRoot + "/NODES");
        gTemplateFSSpec = filetest::FolderSpec(fTemplates);
        gNodeFSSpec = filetest::FolderSpec(fNodes);
        fSavedProgress = gProgressIndicator;
        gProgressIndicator = new TMyProgressIndicator;
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    }
    void TearDown() override
    {
        CloseDesignWindows();
        delete gProgressIndicator;
        gProgressIndicator = fSavedProgress;
        SetDisplayProvider(nullptr);
        gTemplateFSSpec = fSavedTemplates;
        gNodeFSSpec = fSavedNodes;
        DeleteMenu(10);
        DeleteMenu(13);
    }

    // Closes every design window without asking to save it.
    static void CloseDesignWindows()
    {
        for (TDesignWindow* design : DesignWindows()) {
            if (TLayoutView* view = design->GetLayoutView())
                view->SetChanged(false);
            design->SetWindowToShowOnReturn(nullptr);
            design->Close();
        }
    }

    std::string fRoot;
    std::string fTemplates;
    std::string fNodes;

private:
    std::string fScratchName;
    FSSpec fSavedTemplates {};
    FSSpec fSavedNodes {};
    TMyProgressIndicator* fSavedProgress { nullptr };
    static inline int fCount = 0;
};

} // namespace editortest
