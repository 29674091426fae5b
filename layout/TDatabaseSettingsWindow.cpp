/*
 * Edits a database object through a settings window. Binding shows the object's text, field
 * number, style, rotation and print flag in the controls, Apply copies the controls back, and
 * Revert puts back values kept at the first binding. SetTextObject has to come first: with no
 * object bound, Apply and Revert return at once. Both end by dropping the drawn text and
 * announcing the change.
 */
#include "layout/TDatabaseSettingsWindow.h"

#include "layout/TDatabaseObject.h"
#include "layout/TLayoutView.h"

namespace {

const IDType kTextField = MakeOSType("ftxt");
const IDType kFieldPopup = MakeOSType("fdrp");
const IDType kNotForPrintBox = MakeOSType("notp");

} // namespace

TDatabaseSettingsWindow::TDatabaseSettingsWindow(const TDatabaseSettingsWindow& other) = default;

TDatabaseSettingsWindow::~TDatabaseSettingsWindow() = default;

void TDatabaseSettingsWindow::SetTextObject(TDatabaseObject* object)
{
    fDbObject = object;
    if (!object)
        return;
    // The copy is taken before a control can write to the object; taken later, it would hold
    // edited values.
    fRevertCopy.KeepFirst(*object);
    ShowStyle(object->fTextInfo);
    if (TEditText* field = TextField(kTextField))
        field->SetText(object->fText, true);
    if (TPopup* popup = Popup(kFieldPopup))
        popup->SetCurrentItem(object->fNumber, true);
    fFieldChoice = object->fNumber;
    ShowRotation(object->fRotation);
    ShowFlag(kNotForPrintBox, object->fFieldNoPrintToFile);
}

void TDatabaseSettingsWindow::Apply()
{
    TDatabaseObject* object = fDbObject;
    if (!object)
        return;
    if (TEditText* field = TextField(kTextField))
        field->GetText(object->fText);
    if (TPopup* popup = Popup(kFieldPopup))
        object->fNumber = popup->GetCurrentItem();
    ApplyStyle(*object);
    ApplyRotation(*object);
    // The text drawn earlier is dropped before Changed, so a redraw it causes starts from the new
    // values.
    object->DisposeTextOffscreen();
    if (TCheckBox* box = Box(kNotForPrintBox))
        object->fFieldNoPrintToFile = box->IsOn() ? 1 : 0;
    object->Changed(kLayoutObjectChanged, object);
}

void TDatabaseSettingsWindow::Revert()
{
    TDatabaseObject* object = fDbObject;
    if (!object || !fRevertCopy)
        return;
    object->fText = fRevertCopy->fText;
    object->fNumber = fRevertCopy->fNumber;
    object->fTextInfo = fRevertCopy->fTextInfo;
    object->fFieldNoPrintToFile = fRevertCopy->fFieldNoPrintToFile;
    // The controls are refilled as well, because the next Apply reads them back into the object.
    if (TEditText* field = TextField(kTextField))
        field->SetText(object->fText, true);
    ShowStyle(object->fTextInfo);
    if (TPopup* popup = Popup(kFieldPopup))
        popup->SetCurrentItem(object->fNumber, true);
    // The box shows what the object now holds, so that Apply keeps it.
    ShowFlag(kNotForPrintBox, object->fFieldNoPrintToFile);
    object->DisposeTextOffscreen();
    object->Changed(kLayoutObjectChanged, object);
}
