/*
 * Gives the print code its way to the open preview window through one registered function. That
 * function is asked again at each call, so no window pointer is kept here that could outlive its
 * window. The drop-page helpers start from it and do nothing when it answers null.
 */
#include "print/PreviewWindowForPrinting.h"

#include "layout/DropViewPlacing.h"
#include "prefs/AppMode.h"
#include "framework/View.h"
#include "system/Log.h"

bool IsSpecialReturnToMainPrinting = false;

namespace {
PreviewWindowForPrintingSource gPreviewWindowSource = nullptr;
} // namespace

void setPreviewWindowForPrintingSource(PreviewWindowForPrintingSource source)
{
    gPreviewWindowSource = source;
}

PreviewWindowForPrinting* getPreviewWindowForPrinting()
{
    if (!gPreviewWindowSource) {
        NSLog("Print: no preview window source is connected; printing as without a preview window");
        return nullptr;
    }
    return gPreviewWindowSource();
}

bool isNewOneUpMode()
{
    return isPreviewWindowInKeyMode();
}

TView* getKeyModeDropView()
{
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    if (!window)
        return nullptr;
    const short mode = window->GetMode();
    if (mode != 5 && mode != 6)
        return nullptr;
    TView* main = window->GetPreviewMainView(mode);
    return main ? main->FindSubView(MakeOSType("view")) : nullptr;
}

// The answer of a window that does not override this: false, so the caller counts no print as
// made.
bool PreviewWindowForPrinting::DoChooserPrint(bool, bool, long command)
{
    NSLog("DoChooserPrint: this window has no system print path; command %ld not printed", command);
    return false;
}

void ResetTextsOfPreviewDropPage()
{
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    if (!window)
        return;
    // Mode 3 has a drop page too, but getKeyModeDropView answers null for it, so the view is
    // looked up here directly.
    const short mode = window->GetMode();
    if (mode != 3 && mode != 5 && mode != 6)
        return;
    TView* main = window->GetPreviewMainView(mode);
    if (DropPageForLayout* page = main ? AsDropPage(main->FindSubView(MakeOSType("view"))) : nullptr)
        page->ResetEditText(CPoint_AC(0, 0));
}
