// The graphics-folder window made with the preview window: shown at once
// only when the graphics preference asks for it.

#include "PreviewWindowFixture.h"

#include "editor/GraphicsFolderPrefs.h"
#include "editor/SelectOverlayFolderWindow.h"

#include <gtest/gtest.h>

using namespace prevwintest;

namespace {

// Opens the preview window once with the startup preference off and once with it on, and picks the
// companion window out of the global window list by its identifier. It must exist exactly once
// either way; the preference decides only whether it is shown.
std::vector<TWindow*> GraphicsFolderWindows()
{
    std::vector<TWindow*> found;
    for (TWindow* each : GetWindowList())
        if (each->GetIdentifier() == MakeOSType("slow"))
            found.push_back(each);
    return found;
}

TEST_F(PreviewWindowTest, TheGraphicsFolderWindowOpensWithThePreviewWindowWhenAsked)
{
    // A copy by value, because the getter hands out a pointer to the live preferences that the
    // loop changes.
    const tSelectOverlayfolderPrefStruct saved = *getMySelectOverlayfolderPrefs();
    for (const bool openAtStartup : { false, true }) {
        SCOPED_TRACE(openAtStartup);
        getMySelectOverlayfolderPrefs()->openAtStartup = openAtStartup ? 1 : 0;
        ASSERT_NE(Open(), nullptr);
        const std::vector<TWindow*> found = GraphicsFolderWindows();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(dynamic_cast<TSelectOverlayFolderWindow*>(found.front()), nullptr);
        EXPECT_EQ(found.front()->IsShown(), openAtStartup);
        // Closed by itself, so that the second pass again counts one window, not two.
        found.front()->Close();
        window->Close();
        window = nullptr;
    }
    *getMySelectOverlayfolderPrefs() = saved;
}

} // namespace
