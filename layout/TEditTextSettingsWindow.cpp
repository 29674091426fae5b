/*
 * Edits a text object together with a numbered list of predefined texts that outlives the window's
 * binding. The current index ties the two together: it names the predefined text that the field is
 * showing, and both switching and Apply store the field's text under it. DoPostCreate fills the
 * popup, SetTextObject then sets the index from the object, and DoEvent routes the popup and the
 * edit button here and the rest to the base class.
 */
#include "layout/TEditTextSettingsWindow.h"

#include "layout/PredefinedStrings.h"
#include "layout/PredefinedTextWindows.h"
#include "layout/TLayoutView.h"
#include "layout/TTextObject.h"

#include <string>

namespace {

const IDType kTextField = MakeOSType("txtf");
const IDType kPredefinedPopup = MakeOSType("prdf");
const IDType kLoadBox = MakeOSType("load");
const IDType kNotForPrintBox = MakeOSType("notp");
const IDType kEditButton = MakeOSType("edit");

} // namespace

TEditTextSettingsWindow::TEditTextSettingsWindow(const TEditTextSettingsWindow& other) = default;

TEditTextSettingsWindow::~TEditTextSettingsWindow() = default;

void TEditTextSettingsWindow::DoPostCreate(TDocument* itsDocument)
{
    TTextSettingsWindow::DoPostCreate(itsDocument);
    TPopup* popup = Popup(kPredefinedPopup);
    if (!popup)
        return;
    // Emptied first, so that the item positions start at 1 and match the predefined numbers.
    popup->DeleteAllItems();
    for (short n = 1; n <= kPredefinedStringCount; ++n) {
        CStr255_AC label;
        getPredefinedLabel(n, label);
        // An empty label is replaced by its number, so text 7 without a label shows as "7" and
        // still takes position 7.
        if (label.Length() == 0)
            label = CStr255_AC::FromUtf8(std::to_string(n));
        popup->AppendItem(label);
    }
}

void TEditTextSettingsWindow::SetTextObject(TEditTextObject* text)
{
    fEditTextObject = text;
    if (!text)
        return;
    fCancelCopy.KeepFirst(*text);
    ShowStyle(text->fTextInfo);
    if (TEditText* field = TextField(kTextField))
        field->SetText(text->fText, true);
    if (TPopup* popup = Popup(kPredefinedPopup))
        popup->SetCurrentItem(text->fNumber, true);
    // The index has to follow the object's number, since the next switch stores the field's text
    // under it.
    fCurrentIndex = text->fNumber;
    ShowRotation(text->fRotation);
    ShowFlag(kLoadBox, text->fLoadOption);
    ShowFlag(kNotForPrintBox, text->fNoPrintToFile);
}

void TEditTextSettingsWindow::ChoosePredefinedText(short index)
{
    // Choosing the current text again leaves what was typed in the field alone.
    if (index == fCurrentIndex)
        return;
    TEditText* field = TextField(kTextField);
    if (field) {
        CStr255_AC shown;
        field->GetText(shown);
        // Stored before the index moves. Going from 3 to 5 saves the field under 3, then shows
        // text 5; in the other order the typed text would overwrite text 5.
        setPredefinedString(fCurrentIndex, shown);
    }
    fCurrentIndex = index;
    if (field)
        field->SetText(getPredefinedString(fCurrentIndex), true);
}

void TEditTextSettingsWindow::EditPredefinedTexts()
{
    // When the editor returns false the field keeps its typed text; otherwise it is reloaded, as
    // the current text may have been edited there.
    if (!GoToSetupStringsWindowAll())
        return;
    if (TEditText* field = TextField(kTextField))
        field->SetText(getPredefinedString(fCurrentIndex), true);
}

void TEditTextSettingsWindow::Apply()
{
    TEditTextObject* text = fEditTextObject;
    if (!text)
        return;
    if (TEditText* field = TextField(kTextField))
        field->GetText(text->fText);
    // The number comes from the index, not from the popup, so it matches the text the field was
    // loaded with.
    text->fNumber = fCurrentIndex;
    setPredefinedString(text->fNumber, text->fText);
    ApplyStyle(*text);
    ApplyRotation(*text);
    if (TCheckBox* box = Box(kLoadBox))
        text->fLoadOption = box->IsOn() ? 1 : 0;
    text->DisposeTextOffscreen();
    if (TCheckBox* box = Box(kNotForPrintBox))
        text->fNoPrintToFile = box->IsOn() ? 1 : 0;
    text->Changed(kLayoutObjectChanged, text);
}

void TEditTextSettingsWindow::Revert()
{
    TEditTextObject* text = fEditTextObject;
    if (!text || !fCancelCopy)
        return;
    text->fText = fCancelCopy->fText;
    text->fNumber = fCancelCopy->fNumber;
    if (TEditText* field = TextField(kTextField))
        field->SetText(text->fText, true);
    text->fTextInfo = fCancelCopy->fTextInfo;
    ShowStyle(text->fTextInfo);
    if (TPopup* popup = Popup(kPredefinedPopup))
        popup->SetCurrentItem(text->fNumber, true);
    // Moved back with the text and the popup, so that the next Apply stores under the restored
    // number.
    fCurrentIndex = text->fNumber;
    text->fNoPrintToFile = fCancelCopy->fNoPrintToFile;
    // The box shows what the object now holds, so that Apply keeps it.
    ShowFlag(kNotForPrintBox, text->fNoPrintToFile);
    text->DisposeTextOffscreen();
    text->Changed(kLayoutObjectChanged, text);
}

void TEditTextSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    if (id == kEditButton) {
        EditPredefinedTexts();
    } else if (id == kPredefinedPopup) {
        if (auto* popup = dynamic_cast<TPopup*>(source))
            ChoosePredefinedText(popup->GetCurrentItem());
    } else {
        TTextSettingsWindow::DoEvent(eventNumber, source, event);
        return; // the base read the face
    }
    // Reached by the two branches handled here, which skip the base class and so still need the
    // face read.
    ReadFaceAfter(eventNumber);
}
