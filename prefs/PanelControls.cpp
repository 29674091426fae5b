/*
 * Reads and changes the controls of a preference panel through one typed lookup, so an absent
 * control, a null panel and a control of another class are all handled alike. The getters and
 * setters are thin wrappers over that lookup; the number functions build on the value and text
 * setters. The dialog functions create a window, let callbacks fill it and read it back through
 * the same accessors, and close it on the way out. The last function turns a chosen folder into a
 * preference record.
 */
#include "prefs/PanelControls.h"

#include "foundation/EventPolling.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderNames.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <cstring>
#include <string>

namespace {

// The cast makes a view of the wrong class look the same as a missing one. The panel is const, yet
// the control found can be changed.
template <class T>
T* Find(const TView* panel, IDType id)
{
    return panel ? dynamic_cast<T*>(panel->FindSubView(id)) : nullptr;
}

} // namespace

// Any class of view counts here, so true does not promise that a typed getter will find its
// control.
bool PanelHasControl(const TView* panel, IDType id)
{
    return panel && panel->FindSubView(id) != nullptr;
}

bool IsEventFrom(TEventHandler* source, IDType id)
{
    // A null source, or a sender that is not a view, gives a null pointer here and the answer
    // false.
    auto* view = dynamic_cast<TView*>(source);
    return view && view->GetIdentifier() == id;
}

bool GetPanelCheckBox(const TView* panel, IDType id, bool fallback)
{
    if (auto* box = Find<TCheckBox>(panel, id))
        return box->IsOn();
    return fallback;
}

void SetPanelCheckBox(TView* panel, IDType id, bool on)
{
    if (auto* box = Find<TCheckBox>(panel, id))
        box->SetState(on, true);
}

SInt16 GetPanelSwitch(const TView* panel, IDType id, SInt16 fallback)
{
    if (auto* box = Find<TCheckBox>(panel, id))
        return box->IsOn() ? 1 : 0;
    return fallback;
}

bool IsPanelRadioOn(const TView* panel, IDType id)
{
    auto* radio = Find<TRadio>(panel, id);
    return radio && radio->IsOn();
}

void ChoosePanelRadio(TView* panel, IDType id)
{
    if (auto* radio = Find<TRadio>(panel, id))
        radio->SetState(true, true);
}

IDType GetPanelClusterChoice(const TView* panel, IDType cluster)
{
    if (auto* box = Find<TCluster>(panel, cluster))
        return box->GetClusterValue();
    return kNoIdentifier;
}

short GetPanelPopupItem(const TView* panel, IDType id, short fallback)
{
    if (auto* popup = Find<TPopup>(panel, id))
        return popup->GetCurrentItem();
    return fallback;
}

void SetPanelPopupItem(TView* panel, IDType id, short item)
{
    if (auto* popup = Find<TPopup>(panel, id))
        popup->SetCurrentItem(item, true);
}

long GetPanelValue(const TView* panel, IDType id, long fallback)
{
    // The number field is tried before the range control; the fallback is returned only when the
    // identifier is neither.
    if (auto* number = Find<TNumberText>(panel, id))
        return number->GetValue();
    if (auto* range = Find<TRangeControl>(panel, id))
        return range->GetValue();
    return fallback;
}

void SetPanelValue(TView* panel, IDType id, long value)
{
    if (auto* number = Find<TNumberText>(panel, id))
        number->SetValue(value, true);
    else if (auto* range = Find<TRangeControl>(panel, id))
        range->SetValue(value, true);
}

void SetPanelNumber(TView* panel, IDType id, long value)
{
    // SetPanelValue does nothing for a text and reports nothing, so the class is tested first.
    // With 12, a number field takes the value 12 and a static text the characters "12".
    if (Find<TNumberText>(panel, id) || Find<TRangeControl>(panel, id))
        SetPanelValue(panel, id, value);
    else
        SetPanelText(panel, id, CStr255_AC(std::to_string(value).c_str()));
}

void ShowPanelValueBeside(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    TView* superView = view ? view->GetSuperView() : nullptr;
    if (!superView)
        return;
    // The value is read back by the source's identifier, so a source that is neither a number
    // field nor a range control shows 0.
    SetPanelNumber(superView, MakeOSType("valu"), GetPanelValue(superView, view->GetIdentifier(), 0));
}

bool GetPanelText(const TView* panel, IDType id, CStr255_AC& text)
{
    // When neither class matches, `text` keeps what the caller had in it.
    if (auto* edit = Find<TEditText>(panel, id)) {
        edit->GetText(text);
        return true;
    }
    if (auto* label = Find<TTitledControl>(panel, id)) {
        label->GetText(text);
        return true;
    }
    return false;
}

void SetPanelText(TView* panel, IDType id, const CStr255_AC& text)
{
    if (auto* edit = Find<TEditText>(panel, id))
        edit->SetText(text, true);
    else if (auto* label = Find<TTitledControl>(panel, id))
        label->SetText(text, true);
}

void EnablePanelControl(TView* panel, IDType id, bool enable)
{
    if (TView* view = panel ? panel->FindSubView(id) : nullptr)
        EnableControl(view, enable);
}

void ShowPanelControl(TView* panel, IDType id, bool show)
{
    if (TView* view = panel ? panel->FindSubView(id) : nullptr)
        view->Show(show, true);
}

bool PosePanelDialog(short resourceID, const std::function<void(TWindow*)>& setUp,
                     const std::function<void(TWindow*)>& readBack)
{
    TWindow* window = NewTemplateWindow(resourceID, nullptr);
    if (!window)
        return false;
    bool ok = false;
    try {
        if (setUp)
            setUp(window);
        ok = window->PoseModally() == MakeOSType("ok  ");
        if (ok && readBack)
            readBack(window);
    } catch (...) {
        // An exception from either callback or from the modal loop would otherwise skip the Close
        // below; it goes on to the caller once the window is closed.
        window->Close();
        throw;
    }
    window->Close();
    return ok;
}

bool AskPanelName(const CStr255_AC& label, const CStr255_AC& current, CStr255_AC& name)
{
    // The callbacks capture by reference, which holds because both run before PosePanelDialog
    // returns. After a cancel `name` is unchanged.
    return PosePanelDialog(
        kPanelNameWindowID,
        [&](TWindow* window) {
            SetPanelText(window, MakeOSType("text"), label);
            SetPanelText(window, MakeOSType("name"), current);
        },
        [&](TWindow* window) { GetPanelText(window, MakeOSType("name"), name); });
}

bool ChosenFolderRecord(short vRefNum, long dirID, const tFolderFSSpec& current, tFolderFSSpec& folder)
{
    constexpr SInt32 kUnsetID = -9999;
    CStr255_AC folderName;
    TemplatePascalStr<64> volumeName;
    getFolderName(vRefNum, dirID, folderName, volumeName);

    // Placeholders only: when the lookup below fails the function returns before they can reach
    // `folder`.
    FSSpec folderSpec { static_cast<SInt16>(kUnsetID), kUnsetID, { 0 } };
    const CStr63_AC invalid("Not a Valid Folder");
    std::memcpy(folderSpec.name, invalid.Data(), sizeof folderSpec.name);
    if (GetFolderFSSpec(vRefNum, dirID, &folderSpec) != noErr)
        return false;

    // The whole record is copied first, then the volume name and item form are replaced; the other
    // order would lose them. Until here `folder` has not been touched.
    folder = current;
    folder.volName = CStr31_AC(volumeName.Data());
    SetItemForm(folder, folderSpec);
    return true;
}
