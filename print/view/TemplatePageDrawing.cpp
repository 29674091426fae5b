/*
 * Builds a print view for a single drawing; the unique_ptr frees it on every path, and only the
 * GWorld outlives the call.
 */
#include "print/view/TemplatePageDrawing.h"

#include "print/view/TPrintView.h"

#include "framework/ViewResources.h"

#include <memory>

GWorldPtr DrawTemplatePageForThumbnail(FSSpec templateFile)
{
    std::unique_ptr<TView> made(DoCreateViews(nullptr, nullptr, kPrintViewResourceID));
    auto* view = dynamic_cast<TPrintView*>(made.get());
    if (!view)
        return nullptr;
    return view->DrawViewForThumbNail(templateFile);
}
