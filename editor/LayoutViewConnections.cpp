/*
 * Gives the layout view two callbacks, one that asks for a page size and one that opens a node
 * file in the editor. The view has neither from here until ConnectLayoutViewToEditor has run.
 */
#include "editor/LayoutViewConnections.h"

#include "editor/EditorEntry.h"
#include "editor/TLayoutSizeWindow.h"
#include "layout/TLayoutView.h"

#include "foundation/Fields.h"

#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <memory>

bool AskForLayoutPageSize(const CLongPoint_AC& current, CLongPoint_AC& newSize)
{
    TWindow* made = NewTemplateWindow(TLayoutSizeWindow::kViewID, nullptr);
    // Closes the window on every way out, including a failed cast and Cancel. The new size is read
    // while the window still exists.
    std::unique_ptr<TWindow, void (*)(TWindow*)> window(made, [](TWindow* w) {
        if (w)
            w->Close();
    });
    auto* sizeWindow = dynamic_cast<TLayoutSizeWindow*>(made);
    if (!sizeWindow)
        return false;
    // 72 points make an inch, so a width of 612 is shown as 8.5.
    if (auto* width = dynamic_cast<TFloatText*>(made->FindSubView(MakeOSType("hsiz"))))
        width->SetValue(current.h / 72.0, false);
    if (auto* height = dynamic_cast<TFloatText*>(made->FindSubView(MakeOSType("vsiz"))))
        height->SetValue(current.v / 72.0, false);
    if (made->PoseModally() != MakeOSType("ok  "))
        return false;
    short resolution = 72;
    sizeWindow->GetLayoutSize(newSize, resolution);
    return true;
}

void OpenNodeInEditor(const FSSpec& nodeFile, TWindow* returnWindow)
{
    gotoTemplateEditor(kNodeLayoutType, nodeFile, returnWindow);
}

void ConnectLayoutViewToEditor()
{
    setLayoutPageSizeAsker(AskForLayoutPageSize);
    setNodeEditorOpener(OpenNodeInEditor);
}
