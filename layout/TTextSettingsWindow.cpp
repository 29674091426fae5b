/*
 * Edits a text object's words, style, rotation and print options, and gives derived settings
 * windows the helpers for showing and applying them. fTextStyle is a working copy: the style
 * controls change it, and the object receives it only on Apply. DoEvent sends the Apply and Revert
 * buttons to the virtual methods of those names, which update the bound object, drop its cached
 * text image and announce the change.
 */
#include "layout/TTextSettingsWindow.h"

#include "layout/TLayoutView.h"
#include "layout/TTextObject.h"

#include "base/CStr255_AC.h"
#include "base/TextUtils.h"

#include <algorithm>
#include <iterator>

namespace {

const IDType kTextField = MakeOSType("txtf");
const IDType kRotationPopup = MakeOSType("rota");
const IDType kNotForPrintBox = MakeOSType("notp");
const IDType kPrintFormPopup = MakeOSType("prwh");
const IDType kFontPopup = MakeOSType("PUFN");
const IDType kSizeField = MakeOSType("Size");

// In the popup's order: item n stands for the entry at n - 1. RotationItem holds the reverse
// mapping and must be kept in step.
constexpr short kRotations[] = { 0, 90, 180, 270 };

} // namespace

// ---- TFontStyleSettingsView ----------------------------------------------------------

void TFontStyleSettingsView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // A source that is not a view gets kNoIdentifier and takes the default path.
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    TWindow* window = GetWindow();
    // The two buttons' events are handed straight to the window, where Apply and Revert are run;
    // the rest, and events without a window, follow the usual route.
    if ((id == TSettingsWindow::kApplyButton || id == TSettingsWindow::kRevertButton) && window)
        window->DoEvent(eventNumber, source, event);
    else
        TView::DoEvent(eventNumber, source, event);
}

// ---- TTextSettingsWindow ---------------------------------------------------------------

TTextSettingsWindow::TTextSettingsWindow()
{
    EnableFontMenuItems();
}

TTextSettingsWindow::TTextSettingsWindow(const TTextSettingsWindow& other) = default;

TTextSettingsWindow::~TTextSettingsWindow() = default;

void TTextSettingsWindow::DoPostCreate(TDocument* itsDocument)
{
    TSettingsWindow::DoPostCreate(itsDocument);
    // Filled while the window is being set up, so the fonts are there before ShowStyle has to
    // select one.
    FillFontPopup(Popup(kFontPopup));
}

// Like Popup and Box below, gives null both when the view is missing and when it is of another
// kind, so callers must test the result.
TEditText* TTextSettingsWindow::TextField(IDType id) const
{
    return dynamic_cast<TEditText*>(FindSubView(id));
}

TPopup* TTextSettingsWindow::Popup(IDType id) const
{
    return dynamic_cast<TPopup*>(FindSubView(id));
}

TCheckBox* TTextSettingsWindow::Box(IDType id) const
{
    return dynamic_cast<TCheckBox*>(FindSubView(id));
}

// An angle other than 90, 180 or 270 shows as item 1, so a rotation of 45 becomes 0 on the next
// Apply.
short TTextSettingsWindow::RotationItem(short rotation)
{
    switch (rotation) {
    case 90:
        return 2;
    case 180:
        return 3;
    case 270:
        return 4;
    default:
        return 1;
    }
}

// Item 3 gives 180. For an item outside 1 to 4 it returns false and leaves `rotation` untouched.
bool TTextSettingsWindow::RotationOfItem(short item, short& rotation)
{
    if (item < 1 || item > short(std::size(kRotations)))
        return false;
    rotation = kRotations[item - 1];
    return true;
}

void TTextSettingsWindow::ShowRotation(short rotation)
{
    if (TPopup* popup = Popup(kRotationPopup))
        popup->SetCurrentItem(RotationItem(rotation), true);
}

void TTextSettingsWindow::ApplyRotation(TBaseTextObject& object) const
{
    // The result may be ignored: with no valid item chosen the object keeps its rotation.
    if (TPopup* popup = Popup(kRotationPopup))
        RotationOfItem(popup->GetCurrentItem(), object.fRotation);
}

void TTextSettingsWindow::ApplyStyle(TBaseTextObject& object)
{
    // Read from the field at this moment, so a size just typed counts even if no event has carried
    // it into fTextStyle.
    if (auto* size = dynamic_cast<TNumberText*>(FindSubView(kSizeField)))
        fTextStyle.size = static_cast<short>(size->GetValue());
    object.fTextInfo = fTextStyle;
}

void TTextSettingsWindow::ShowStyle(const tTextInfo& style)
{
    // Must come first, since SetTextStyleSettings shows whatever fTextStyle holds.
    fTextStyle = style;
    SetTextStyleSettings();
}

// Any value but 0 checks the box.
void TTextSettingsWindow::ShowFlag(IDType id, short value)
{
    if (TCheckBox* box = Box(id))
        box->SetState(value != 0, true);
}

// Code types count from 0 and popup items from 1: type 0 selects item 1.
void TTextSettingsWindow::ShowCodeType(short codeType)
{
    if (TPopup* popup = Popup(kPrintFormPopup))
        popup->SetCurrentItem(static_cast<short>(codeType + 1), true);
}

void TTextSettingsWindow::SetTextObject(TTextObject* object)
{
    fTextObject = object;
    if (!object)
        return;
    // The clone is taken before the user can apply anything, so Revert has the untouched values.
    fCancelCopy.KeepFirst(*object);
    ShowStyle(object->fTextInfo);
    if (TEditText* field = TextField(kTextField))
        field->SetText(object->fText, true);
    ShowRotation(object->fRotation);
    ShowFlag(kNotForPrintBox, object->fNoPrintToFile);
    ShowCodeType(object->fCodeType);
}

void TTextSettingsWindow::SetTextStyleSettings()
{
    ShowTextStyleControls(this, fTextStyle);
}

short TTextSettingsWindow::GetFontNum(TView* fontPopup) const
{
    return GetFontNumOfPopup(fontPopup);
}

void TTextSettingsWindow::Apply()
{
    TTextObject* object = fTextObject;
    if (!object)
        return;
    if (TEditText* field = TextField(kTextField))
        field->GetText(object->fText);
    ApplyRotation(*object);
    // Turned text is drawn from this image, which no longer matches the words or rotation.
    object->DisposeTextOffscreen();
    ApplyStyle(*object);
    if (TCheckBox* box = Box(kNotForPrintBox))
        object->fNoPrintToFile = box->IsOn() ? 1 : 0;
    if (TPopup* popup = Popup(kPrintFormPopup))
        object->fCodeType = static_cast<short>(popup->GetCurrentItem() - 1);
    // Sent last, so that a redraw it causes finds every field set.
    object->Changed(kLayoutObjectChanged, object);
}

// Does nothing until an object has been bound. The rotation is not restored: the object and the
// popup keep theirs.
void TTextSettingsWindow::Revert()
{
    TTextObject* object = fTextObject;
    if (!object || !fCancelCopy)
        return;
    object->fText = fCancelCopy->fText;
    if (TEditText* field = TextField(kTextField))
        field->SetText(object->fText, true);
    object->fTextInfo = fCancelCopy->fTextInfo;
    object->fNoPrintToFile = fCancelCopy->fNoPrintToFile;
    // Has no control in this window, so only the object is updated.
    object->fExtra = fCancelCopy->fExtra;
    object->fCodeType = fCancelCopy->fCodeType;
    // The turned text is drawn from the cache: it must follow the text.
    object->DisposeTextOffscreen();
    // The boxes show what the object now holds, so that Apply keeps it.
    ShowFlag(kNotForPrintBox, object->fNoPrintToFile);
    ShowCodeType(object->fCodeType);
    // Resets the working style too, so a later Apply does not bring the discarded style back.
    ShowStyle(object->fTextInfo);
    object->Changed(kLayoutObjectChanged, object);
}

// Only the buttons reach the object; changes to the style controls stay in fTextStyle and a new
// rotation stays in its popup until Apply.
void TTextSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    if (id == kApplyButton) {
        Apply();
    } else if (id == kRevertButton) {
        Revert();
    } else if (DoTextStyleControlEvent(this, fTextStyle, source)) {
        // A style control: the window's style follows it.
    } else if (id == kRotationPopup) {
        // Taken only by Apply.
    } else {
        TSettingsWindow::DoEvent(eventNumber, source, event);
    }
    // Runs after every branch, the buttons included, so a derived window that forwards an event
    // here must not call it again.
    ReadFaceAfter(eventNumber);
}

void TTextSettingsWindow::Draw(const CLongRect_AC& area)
{
    TSettingsWindow::Draw(area);
    // Painted after the base has drawn, which would otherwise cover it. It shows the working
    // style, applied or not.
    PaintTextStyleSwatch(this, fTextStyle);
}
