/*
 * Keeps two popups in step with the global resize record. DoPostCreate copies the record into
 * fCopy and shows it; Revert and IsChanged work against that copy, while SetFactorySettings
 * changes the record itself at once. A popup choice stays in the control until the destructor
 * reads both popups back.
 */
#include "imaging/ResizePanel.h"

#include "prefs/PanelControls.h"

#include "framework/ViewResources.h"

namespace {

constexpr IDType kDownsizing = MakeOSType("out1");
constexpr IDType kUpsizing = MakeOSType("out2");

} // namespace

TResizePreferences::~TResizePreferences()
{
    tResizePrefStruct* prefs = getMyResizePrefs();
    prefs->resizeType4DownSizing = static_cast<UInt16>(GetPanelPopupItem(this, kDownsizing, prefs->resizeType4DownSizing));
    prefs->resizeType4UpSizing = static_cast<UInt16>(GetPanelPopupItem(this, kUpsizing, prefs->resizeType4UpSizing));
}

void TResizePreferences::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyResizePrefs();
    SetSettings(fCopy);
}

void TResizePreferences::SetSettings(const tResizePrefStruct& prefs)
{
    SetPanelPopupItem(this, kDownsizing, static_cast<short>(prefs.resizeType4DownSizing));
    SetPanelPopupItem(this, kUpsizing, static_cast<short>(prefs.resizeType4UpSizing));
}

// Compares the popups, not the record, with the copy taken at opening: opened at 2 and 2, choosing
// 4 for enlarging gives true, and choosing 2 again gives false.
bool TResizePreferences::IsChanged()
{
    return GetPanelPopupItem(this, kDownsizing, fCopy.resizeType4DownSizing) != fCopy.resizeType4DownSizing
        || GetPanelPopupItem(this, kUpsizing, fCopy.resizeType4UpSizing) != fCopy.resizeType4UpSizing;
}

void TResizePreferences::Revert()
{
    SetSettings(fCopy);
}

void TResizePreferences::SetFactorySettings()
{
    // fCopy keeps the opening values, so Revert can still bring them back afterwards.
    setMyResizePrefToFactoryDefaults(getMyResizePrefs());
    SetSettings(*getMyResizePrefs());
}

void TResizePreferences::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    EnablePanelControl(this, kDownsizing, enable);
    EnablePanelControl(this, kUpsizing, enable);
}

void RegisterResizePanelClass()
{
    RegisterViewClass<TResizePreferences>("TResizePreferences");
}
