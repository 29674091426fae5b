/*
 * Edits are made on a working copy of the colour: SetBackColorObject loads it, a click on the
 * swatch changes it and Draw shows it, while the object keeps its old values until Apply writes
 * them back.
 */
#include "layout/TBackColorSettingsWindow.h"

#include "layout/TBackColorObject.h"
#include "layout/TLayoutView.h"

#include "base/CStr255_AC.h"
#include "framework/Controls.h"
#include "graphics/QuickDraw.h"

namespace {

const IDType kSwatch = MakeOSType("clor");
const IDType kNotForPrintBox = MakeOSType("notp");

} // namespace

void TBackColorSettingsWindow::SetBackColorObject(TBackColorObject* object)
{
    fBackColorObject = object;
    // A null object detaches the window: Apply then does nothing, and the working colour stays as
    // it was.
    if (!object)
        return;
    fColor = object->fColor;
    if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(kNotForPrintBox)))
        box->SetState(object->fNotpFlag != 0, true);
    if (TView* swatch = FindSubView(kSwatch))
        swatch->ForceRedraw();
}

void TBackColorSettingsWindow::Apply()
{
    if (!fBackColorObject)
        return;
    fBackColorObject->fColor = fColor;
    // A window without the check box leaves the stored flag as it is.
    if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(kNotForPrintBox)))
        fBackColorObject->fNotpFlag = box->IsOn() ? 1 : 0;
    // Sent after both fields are written, so a dependent that reads the object sees the new state.
    fBackColorObject->Changed(kLayoutObjectChanged, fBackColorObject);
}

void TBackColorSettingsWindow::Draw(const CLongRect_AC& area)
{
    TSettingsWindow::Draw(area);
    PaintSwatch(kSwatch, fColor);
}

void TBackColorSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    if (id == kSwatch) {
        PickSwatchColour(fColor, source);
    } else if (id == kApplyButton) {
        Apply();
    } else if (id != kRevertButton) {
        // The revert identifier stops here without reaching the base class.
        TSettingsWindow::DoEvent(eventNumber, source, event);
    }
}
