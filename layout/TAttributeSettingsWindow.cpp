/*
 * Edits the settings of one attribute object through a popup and three check boxes.
 * SetAttributeObject loads the controls from the object, and the apply button makes DoEvent call
 * Apply, which writes them back and announces the change. Until then the object keeps its old
 * values, whatever the controls show.
 */
#include "layout/TAttributeSettingsWindow.h"

#include "layout/TAttributeObject.h"
#include "layout/TLayoutView.h"

#include "framework/Controls.h"

#include <utility>

namespace {

const IDType kResizePopup = MakeOSType("rsze");
const IDType kTemplateAsIsBox = MakeOSType("asis");
const IDType kScaledForWebBox = MakeOSType("igno");
const IDType kOriginalAsIsBox = MakeOSType("orig");

} // namespace

// Null detaches the window and leaves the controls as they are. Apply writes through this pointer
// later, so the object must live as long as it is set here.
void TAttributeSettingsWindow::SetAttributeObject(TAttributeObject* object)
{
    fAttributeObject = object;
    if (!object)
        return;
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kResizePopup)))
        popup->SetCurrentItem(object->fCKResizeMethod, true);
    const std::pair<IDType, short> boxes[] = { { kTemplateAsIsBox, object->fSaveCKTemplateAsIs },
                                               { kScaledForWebBox, object->fSaveScaledOriginalForWeb },
                                               { kOriginalAsIsBox, object->fSaveOriginalAsIs } };
    for (const auto& [id, value] : boxes)
        if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(id)))
            box->SetState(value != 0, true);
}

void TAttributeSettingsWindow::Apply()
{
    if (!fAttributeObject)
        return;
    // A control that is missing or of another class gives null from the cast, and its setting
    // keeps its value.
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kResizePopup)))
        fAttributeObject->fCKResizeMethod = popup->GetCurrentItem();
    // Pointers to the fields this time, where loading used values, so that the loop can store into
    // them.
    const std::pair<IDType, short*> boxes[] = { { kTemplateAsIsBox, &fAttributeObject->fSaveCKTemplateAsIs },
                                                { kScaledForWebBox, &fAttributeObject->fSaveScaledOriginalForWeb },
                                                { kOriginalAsIsBox, &fAttributeObject->fSaveOriginalAsIs } };
    for (const auto& [id, field] : boxes)
        if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(id)))
            *field = box->IsOn() ? 1 : 0;
    // Sent once, after the last field is stored, so dependents see the new settings together.
    fAttributeObject->Changed(kLayoutObjectChanged, fAttributeObject);
}

void TAttributeSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    // A revert click ends here and is not passed to the base class; events from other sources are.
    if (id == kApplyButton)
        Apply();
    else if (id != kRevertButton)
        TSettingsWindow::DoEvent(eventNumber, source, event);
}
