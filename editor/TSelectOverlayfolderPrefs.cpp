/*
 * Moves the graphics preferences between the shared record and the controls of a panel.
 * DoPostCreate fills the category menu, keeps a copy of the record in fSavedSettings and shows the
 * record through SetSettings. While the panel is open the operator's choices live in the controls
 * alone; the destructor reads them back into the record, so the controls must still be there when
 * it runs. Revert and SetFactorySettings both end in SetSettings, and IsChanged compares the
 * controls with the saved copy.
 */
#include "editor/TSelectOverlayfolderPrefs.h"

#include "editor/GraphicsFolderPopup.h"
#include "prefs/PanelControls.h"

#include "base/CStr255_AC.h"
#include "framework/Controls.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr IDType kCategoryPopup = MakeOSType("ovfo");
constexpr IDType kPromptBeforePrinting = MakeOSType("prom");
constexpr IDType kOpenAtStartup = MakeOSType("opst");
constexpr IDType kPictureView = MakeOSType("pich");

CStr255_AC NameOf(const tSelectOverlayfolderPrefStruct* prefs)
{
    // The first byte holds the length and the text follows it. The length is cut to what the array
    // can hold, so a damaged length byte cannot make the read run past the record.
    const std::size_t length = std::min<std::size_t>(prefs->name[0], sizeof prefs->name - 1);
    return CStr255_AC::FromBytes(std::string_view(reinterpret_cast<const char*>(prefs->name + 1), length));
}

} // namespace

TSelectOverlayfolderPrefs::~TSelectOverlayfolderPrefs()
{
    tSelectOverlayfolderPrefStruct* prefs = getMySelectOverlayfolderPrefs();
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kCategoryPopup))) {
        CStr255_AC text;
        popup->GetItemText(popup->GetCurrentItem(), text);
        const std::size_t length = std::min<std::size_t>(text.Length(), sizeof prefs->name - 1);
        // The whole array is cleared first, so that a shorter name leaves no tail of the longer
        // one before it.
        std::memset(prefs->name, 0, sizeof prefs->name);
        prefs->name[0] = UInt8(length);
        std::memcpy(prefs->name + 1, text.Bytes().data(), length);
    }
    prefs->promptBeforePrinting = GetPanelSwitch(this, kPromptBeforePrinting, prefs->promptBeforePrinting);
    prefs->openAtStartup = GetPanelSwitch(this, kOpenAtStartup, prefs->openAtStartup);
}

void TSelectOverlayfolderPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    createGraphicsFolderPopup();
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kCategoryPopup)))
        popup->SetMenuID(kGraphicsFolderMenuID);
    // The copy is taken before the operator can touch a control; it is what Revert shows again and
    // what IsChanged measures against.
    fSavedSettings = *getMySelectOverlayfolderPrefs();
    SetSettings(getMySelectOverlayfolderPrefs());
}

void TSelectOverlayfolderPrefs::SetSettings(const tSelectOverlayfolderPrefStruct* prefs)
{
    if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kCategoryPopup))) {
        const CStr255_AC name = NameOf(prefs);
        for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            popup->GetItemText(item, text);
            // The search runs on after a match, so among items with equal text the last one ends
            // up selected.
            if (text == name)
                popup->SetCurrentItem(item, true);
        }
    }
    SetPanelCheckBox(this, kPromptBeforePrinting, prefs->promptBeforePrinting != 0);
    SetPanelCheckBox(this, kOpenAtStartup, prefs->openAtStartup != 0);
}

void TSelectOverlayfolderPrefs::Revert()
{
    SetSettings(&fSavedSettings);
}

void TSelectOverlayfolderPrefs::SetFactorySettings()
{
    // The defaults go straight into the shared record, while fSavedSettings keeps the earlier
    // values; a later Revert can therefore still bring those back to the controls.
    setMySelectOverlayfolderPrefToFactoryDefaults(getMySelectOverlayfolderPrefs());
    SetSettings(getMySelectOverlayfolderPrefs());
}

bool TSelectOverlayfolderPrefs::IsChanged()
{
    return GetPanelSwitch(this, kPromptBeforePrinting, fSavedSettings.promptBeforePrinting)
               != fSavedSettings.promptBeforePrinting
        || GetPanelSwitch(this, kOpenAtStartup, fSavedSettings.openAtStartup) != fSavedSettings.openAtStartup;
}

void TSelectOverlayfolderPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    EnablePanelControl(this, kPictureView, enable);
}

void TSelectOverlayfolderPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TPreferencesView::DoEvent(eventNumber, source, event);
}
