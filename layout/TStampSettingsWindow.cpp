/*
 * Edits one stamp through popups and checkboxes. SetStampObject binds the stamp and fills the
 * controls from it; events on the type and date format popups then alter only what the window
 * shows. Other events go to the base window, whose Apply and Revert calls are virtual and so reach
 * the versions here. Apply reads the controls into the stamp, Revert copies fields back from the
 * kept clone, and both drop the stamp's cached text image before they announce the change. A
 * control the window lacks is skipped, and its field keeps its value on Apply.
 */
#include "layout/TStampSettingsWindow.h"

#include "layout/TLayoutView.h"
#include "layout/TStampObject.h"

#include "foundation/DateUtilities.h"

#include <utility>

namespace {

// Subviews are looked up by these identifiers, so they must match the ones in the window's view
// resource.
const IDType kTypePopup = MakeOSType("pstm");
const IDType kHideExtensionBox = MakeOSType("hiex");
const IDType kHideImageNumberBox = MakeOSType("hiin");
const IDType kSwapNamesBox = MakeOSType("swap");
const IDType kDateFormatPopup = MakeOSType("dtfm");
const IDType kDateSample = MakeOSType("dtst");
const IDType kFolderPartPopup = MakeOSType("fosc");
const IDType kFilePartPopup = MakeOSType("fnch");
const IDType kSpacesToReturnsBox = MakeOSType("rpsp");
const IDType kNotForPrintBox = MakeOSType("notp");
const IDType kSeparatorPopup = MakeOSType("sepa");
const IDType kPrintFormPopup = MakeOSType("prwh");
const IDType kDateGroup = MakeOSType("view");
const IDType kFileNameGroup = MakeOSType("vw02");
const IDType kFileNameAndCodeGroup = MakeOSType("vw03");

} // namespace

// The bound stamp is a plain pointer, so the copied window edits the same stamp as the original.
TStampSettingsWindow::TStampSettingsWindow(const TStampSettingsWindow& other) = default;

TStampSettingsWindow::~TStampSettingsWindow() = default;

// Decides each group afresh, so a change of type hides the old groups as well as showing the new
// ones. A file-name stamp shows two groups, kFileNameGroup and kFileNameAndCodeGroup; a group-code
// stamp shows only the latter. A type not named in the table hides all five.
void TStampSettingsWindow::ShowGroupsFor(short type)
{
    const std::pair<IDType, bool> groups[] = {
        { kFileNameGroup, type == kFileNameStamp },
        { kDateGroup, type == kDateStamp },
        { kFolderPartPopup, type == kFolderNameStamp },
        { kFilePartPopup, type == kCustomFileNameStamp },
        { kFileNameAndCodeGroup, type == kFileNameStamp || type == kGroupCodeStamp },
    };
    for (const auto& [id, shown] : groups)
        if (TView* view = FindSubView(id))
            view->Show(shown, true);
}

// Takes the stamp's zero-based format, not the popup's item number.
void TStampSettingsWindow::ShowDateSample(short format)
{
    if (auto* sample = dynamic_cast<TStaticText*>(FindSubView(kDateSample)))
        sample->SetText(getCurrentDateString(format), true);
}

void TStampSettingsWindow::SetStampObject(TStampObject* stamp)
{
    // Binding null makes Apply and Revert do nothing; the controls keep what they last showed.
    fStampObject = stamp;
    if (!stamp)
        return;
    fCancelCopy.KeepFirst(*stamp);
    ShowStyle(stamp->fTextInfo);
    if (TPopup* popup = Popup(kTypePopup))
        popup->SetCurrentItem(stamp->fNumber, true);
    ShowRotation(stamp->fRotation);
    ShowFlag(kHideExtensionBox, stamp->fHideExtension);
    ShowFlag(kHideImageNumberBox, stamp->fHideImageNumber);
    ShowFlag(kSwapNamesBox, stamp->fSwapNames);
    if (TPopup* popup = Popup(kDateFormatPopup)) {
        // The stamp counts date formats from 0 and the popup counts items from 1, so format 0
        // selects item 1. The type, name-part and separator popups store the item number itself
        // and need no shift.
        popup->SetCurrentItem(static_cast<short>(stamp->fDateFormat + 1), true);
        ShowDateSample(stamp->fDateFormat);
    }
    if (TPopup* popup = Popup(kFolderPartPopup))
        popup->SetCurrentItem(stamp->fFolderNamePart, true);
    if (TPopup* popup = Popup(kFilePartPopup))
        popup->SetCurrentItem(stamp->fFileNamePart, true);
    // The groups depend on the stamp's type, and setting the popup's item alone is not relied on
    // to switch them.
    ShowGroupsFor(stamp->fNumber);
    ShowFlag(kSpacesToReturnsBox, stamp->fSpacesToReturns);
    ShowFlag(kNotForPrintBox, stamp->fStampNoPrintToFile);
    if (TPopup* popup = Popup(kSeparatorPopup))
        popup->SetCurrentItem(stamp->fSeparator, true);
    ShowCodeType(stamp->fCodeType);
}

// Copies every control into the bound stamp, whichever groups are visible: the options of a hidden
// group are stored too.
void TStampSettingsWindow::Apply()
{
    TStampObject* stamp = fStampObject;
    if (!stamp)
        return;
    if (TPopup* popup = Popup(kTypePopup))
        stamp->fNumber = popup->GetCurrentItem();
    ApplyStyle(*stamp);
    ApplyRotation(*stamp);
    // The cached image was drawn with the old style and rotation. It has to be gone before
    // Changed, or a redraw could still use it.
    stamp->DisposeTextOffscreen();
    if (TCheckBox* box = Box(kHideExtensionBox))
        stamp->fHideExtension = box->IsOn();
    if (TCheckBox* box = Box(kHideImageNumberBox))
        stamp->fHideImageNumber = box->IsOn();
    if (TCheckBox* box = Box(kSwapNamesBox))
        stamp->fSwapNames = box->IsOn() ? 1 : 0;
    // Undoes the shift made when the format was shown: item 3 stores format 2.
    if (TPopup* popup = Popup(kDateFormatPopup))
        stamp->fDateFormat = static_cast<short>(popup->GetCurrentItem() - 1);
    if (TPopup* popup = Popup(kFolderPartPopup))
        stamp->fFolderNamePart = popup->GetCurrentItem();
    if (TPopup* popup = Popup(kFilePartPopup))
        stamp->fFileNamePart = popup->GetCurrentItem();
    if (TCheckBox* box = Box(kSpacesToReturnsBox))
        stamp->fSpacesToReturns = box->IsOn() ? 1 : 0;
    if (TCheckBox* box = Box(kNotForPrintBox))
        stamp->fStampNoPrintToFile = box->IsOn() ? 1 : 0;
    if (TPopup* popup = Popup(kSeparatorPopup))
        stamp->fSeparator = popup->GetCurrentItem();
    // The code type also counts from 0, as ShowCodeType expects: item 1 stores 0.
    if (TPopup* popup = Popup(kPrintFormPopup))
        stamp->fCodeType = static_cast<short>(popup->GetCurrentItem() - 1);
    // Announced once everything is set, so that whoever redraws at once sees
    // the stamp as applied.
    stamp->Changed(kLayoutObjectChanged, stamp);
}

// Restores field by field instead of assigning the whole clone, so the stamp keeps its identity
// and whatever is not listed here.
void TStampSettingsWindow::Revert()
{
    TStampObject* stamp = fStampObject;
    if (!stamp || !fCancelCopy)
        return;
    stamp->fNumber = fCancelCopy->fNumber;
    if (TPopup* popup = Popup(kTypePopup))
        popup->SetCurrentItem(stamp->fNumber, true);
    // The restored type may differ from the one on show, so the option groups must follow it.
    ShowGroupsFor(stamp->fNumber);
    stamp->fTextInfo = fCancelCopy->fTextInfo;
    stamp->fHideExtension = fCancelCopy->fHideExtension;
    ShowFlag(kHideExtensionBox, stamp->fHideExtension);
    stamp->fHideImageNumber = fCancelCopy->fHideImageNumber;
    ShowFlag(kHideImageNumberBox, stamp->fHideImageNumber);
    stamp->fSwapNames = fCancelCopy->fSwapNames;
    ShowFlag(kSwapNamesBox, stamp->fSwapNames);
    stamp->fSpacesToReturns = fCancelCopy->fSpacesToReturns;
    stamp->fStampNoPrintToFile = fCancelCopy->fStampNoPrintToFile;
    stamp->fSeparator = fCancelCopy->fSeparator;
    // No control here shows this field; it is restored in the stamp only.
    stamp->fExtra = fCancelCopy->fExtra;
    stamp->fCodeType = fCancelCopy->fCodeType;
    ShowFlag(kSpacesToReturnsBox, stamp->fSpacesToReturns);
    // The controls show what the stamp now holds, so that Apply keeps it.
    ShowFlag(kNotForPrintBox, stamp->fStampNoPrintToFile);
    if (TPopup* popup = Popup(kSeparatorPopup))
        popup->SetCurrentItem(stamp->fSeparator, true);
    ShowCodeType(stamp->fCodeType);
    stamp->DisposeTextOffscreen();
    // Also resets the window's working style, which the next Apply would otherwise write back over
    // the restored one.
    ShowStyle(stamp->fTextInfo);
    stamp->Changed(kLayoutObjectChanged, stamp);
}

// The two popups handled here are kept from the base, and a change in them reaches the stamp only
// through Apply.
void TStampSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    if (id == kTypePopup) {
        if (auto* popup = dynamic_cast<TPopup*>(source))
            ShowGroupsFor(popup->GetCurrentItem());
    } else if (id == kDateFormatPopup) {
        if (auto* popup = dynamic_cast<TPopup*>(source))
            ShowDateSample(static_cast<short>(popup->GetCurrentItem() - 1));
    } else {
        // The base ends with ReadFaceAfter itself, so returning here keeps it from running twice
        // for one event.
        TTextSettingsWindow::DoEvent(eventNumber, source, event);
        return; // the base read the face
    }
    ReadFaceAfter(eventNumber);
}
