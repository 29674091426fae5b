/*
 * Loads an image box's settings into a window's controls and writes them back on demand.
 * SetImageObject fills the controls and takes working copies of the rotation item and border
 * colour, after which DoEvent routes control events by identifier. A rotation choice is checked at
 * once against the layout view, while Apply reads the controls again and stores their values in
 * the box. The box is held by a plain pointer that may be null, so the code tests it before use.
 * Its dependents hear of changes through its Changed call.
 */
#include "layout/TImageSettingsWindow.h"

#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"
#include "imaging/QuickTimeReading.h"

#include "base/CStr255_AC.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "graphics/QuickDraw.h"

namespace {

const IDType kResizePopup = MakeOSType("rsze");
const IDType kRotationPopup = MakeOSType("rota");
const IDType kSizePopup = MakeOSType("size");
const IDType kCompositeBox = MakeOSType("comp");
const IDType kBorderBox = MakeOSType("brdr");
const IDType kBorderSize = MakeOSType("bdsz");
const IDType kSwatch = MakeOSType("clor");
const IDType kOrientationBox = MakeOSType("foor");
const IDType kOrientationPopup = MakeOSType("foro");
const IDType kDirectionPopup = MakeOSType("rotn");
const IDType kAngleField = MakeOSType("angl");
const IDType kOtherAngleGroup = MakeOSType("myvw");
const IDType kSampleButton = MakeOSType("slfi");

constexpr short kOtherAngleItem = 5;
// Where the other-angle group sits when shown, and where it waits unseen.
constexpr long kGroupShownH = 0, kGroupShownV = 67;
constexpr long kGroupHiddenH = 300, kGroupHiddenV = 300;

constexpr short kLayoutMessages = 4600;
constexpr short kTurnDoesNotFit = 6;
constexpr short kFileMessages = 4001;
constexpr short kNotAnImage = 12;
constexpr short kChooseFilePrompt = 1;

// The angle a 'rota' item stands for (the other angle: 0).
float AngleOfItem(short item)
{
    switch (item) {
    case 2:
        return 90;
    case 3:
        return 180;
    case 4:
        return 270;
    // Covers item 1 as well as the other angle, so the two can't be told apart by the result;
    // Apply marks the other angle with fUseAnyAngle.
    default:
        return 0;
    }
}

// The 'rsze' item of a resize mode: its own number; a mode the popup has
// no item for fits the picture like every mode but 1, and shows the last
// item (fit).
short ResizeItem(const TPopup& popup, short mode)
{
    // With four items, mode 3 gives item 3, while modes 0 and 9 both give item 4.
    return mode >= 1 && mode <= popup.GetNumberOfItems() ? mode : popup.GetNumberOfItems();
}

} // namespace

// fSampleFile is left out on purpose: it keeps its null default, since two windows owning one
// TFile would delete it twice. A new member has to be added to this list by hand to be copied.
TImageSettingsWindow::TImageSettingsWindow(const TImageSettingsWindow& other)
    : TSettingsWindow(other)
    , fSavedResizeMode(other.fSavedResizeMode)
    , fImageObject(other.fImageObject)
    , fRotationItem(other.fRotationItem)
    , fBorderColor(other.fBorderColor)
{
}

TImageSettingsWindow::~TImageSettingsWindow()
{
    delete fSampleFile;
}

void TImageSettingsWindow::DoPostCreate(TDocument* itsDocument)
{
    TSettingsWindow::DoPostCreate(itsDocument);
    delete fSampleFile;
    fSampleFile = nullptr;
}

// A null object just detaches the window: the controls keep what they show, and the other methods
// do nothing to a box until one is set.
void TImageSettingsWindow::SetImageObject(TImageObject* object)
{
    fImageObject = object;
    if (!object)
        return;
    fSavedResizeMode = object->fResizeMode;
    // Both lookups give null when the view is absent or of another class, so a template lacking a
    // control merely skips that setting.
    auto popup = [this](IDType id) { return dynamic_cast<TPopup*>(FindSubView(id)); };
    auto box = [this](IDType id) { return dynamic_cast<TCheckBox*>(FindSubView(id)); };
    if (TPopup* resize = popup(kResizePopup))
        resize->SetCurrentItem(ResizeItem(*resize, object->fResizeMode), false);

    TPopup* rotation = popup(kRotationPopup);
    const int degrees = int(object->GetImageRotation());
    if (rotation) {
        rotation->SetCurrentItem(degrees == 180 ? 3 : degrees == 270 ? 4 : degrees == 90 ? 2 : 1, true);
        // Remembered as the item RotationChosen goes back to when a turn is refused.
        fRotationItem = rotation->GetCurrentItem();
    }
    // Sizes 1 and 2 are items 2 and 3, anything else item 1; Apply maps them back the same way.
    if (TPopup* size = popup(kSizePopup))
        size->SetCurrentItem(object->GetImageSize() == 1 ? 2 : object->GetImageSize() == 2 ? 3 : 1, true);

    if (TCheckBox* composite = box(kCompositeBox))
        composite->SetState(object->fDoComposite, true);
    if (TCheckBox* border = box(kBorderBox))
        border->SetState(object->fBorderOn != 0, true);
    if (auto* width = dynamic_cast<TNumberText*>(FindSubView(kBorderSize)))
        width->SetValue(object->fBorderWidth, true);
    // A working copy: the swatch changes this one, and the box keeps its own colour until Apply.
    fBorderColor = object->fBorderColor;
    if (TCheckBox* orientation = box(kOrientationBox))
        orientation->SetState(object->fForceOrientation, true);
    if (TPopup* orientation = popup(kOrientationPopup))
        orientation->SetCurrentItem(object->fOrientation == 2 ? 1 : 2, true);

    // Has to come after the quarter turn was set above, which would otherwise replace item 5 in
    // the popup.
    if (object->fUseAnyAngle && rotation)
        rotation->SetCurrentItem(kOtherAngleItem, true);
    if (TPopup* direction = popup(kDirectionPopup))
        direction->SetCurrentItem(object->fAngleDirection, true);
    if (auto* angle = dynamic_cast<TNumberText*>(FindSubView(kAngleField)))
        angle->SetValue(object->fAngle, true);

    PlaceOtherAngleGroup(object->fUseAnyAngle != 0);
    if (TView* swatch = FindSubView(kSwatch))
        swatch->ForceRedraw();
    UpdateWindow();
}

// The group is moved, not removed, so FindSubView still reaches the angle controls and Apply reads
// them even while they are out of sight.
void TImageSettingsWindow::PlaceOtherAngleGroup(bool shown)
{
    TView* group = FindSubView(kOtherAngleGroup);
    if (!group)
        return;
    if (shown)
        group->Locate(kGroupShownH, kGroupShownV, true);
    else
        group->Locate(kGroupHiddenH, kGroupHiddenV, true);
}

void TImageSettingsWindow::RotationChosen()
{
    auto* rotation = dynamic_cast<TPopup*>(FindSubView(kRotationPopup));
    if (!rotation)
        return;
    auto* layoutView = dynamic_cast<TLayoutView*>(fOwnerView);
    const short item = rotation->GetCurrentItem();
    // Without a box or a layout view there is nothing to check against, and the choice is
    // accepted. Item 5 is tested as a turn of 0 degrees.
    if (!fImageObject || !layoutView || fImageObject->CanRotate(AngleOfItem(item), layoutView)) {
        fRotationItem = item;
    } else {
        DisplayNormalMessage(kLayoutMessages, kTurnDoesNotFit);
        rotation->SetCurrentItem(fRotationItem, true);
    }
    // Reads the popup again rather than using item, because a refused turn has just put the
    // earlier item back and the group must match what is shown.
    PlaceOtherAngleGroup(rotation->GetCurrentItem() == kOtherAngleItem);
}

void TImageSettingsWindow::Apply()
{
    if (!fImageObject)
        return;
    TImageObject& object = *fImageObject;
    // These three helpers read a control or, if it is missing, return the fallback given, mostly
    // the box's present value, so an absent control changes nothing.
    auto item = [this](IDType id, short otherwise) {
        auto* popup = dynamic_cast<TPopup*>(FindSubView(id));
        return popup ? popup->GetCurrentItem() : otherwise;
    };
    auto on = [this](IDType id, bool otherwise) {
        auto* box = dynamic_cast<TCheckBox*>(FindSubView(id));
        return box ? box->IsOn() : otherwise;
    };
    auto number = [this](IDType id, long otherwise) {
        auto* field = dynamic_cast<TNumberText*>(FindSubView(id));
        return field ? field->GetValue() : otherwise;
    };

    object.fResizeMode = item(kResizePopup, object.fResizeMode);
    // Cleared first and raised again just for item 5, so choosing a quarter turn drops an earlier
    // free angle.
    object.fUseAnyAngle = 0;
    const short rotation = item(kRotationPopup, fRotationItem);
    object.SetImageRotation(AngleOfItem(rotation));
    if (rotation == kOtherAngleItem)
        object.fUseAnyAngle = 1;
    const short size = item(kSizePopup, 1);
    object.SetImageSize(size == 2 ? 1 : size == 3 ? 2 : 0);
    object.fDoComposite = on(kCompositeBox, object.fDoComposite);
    object.fAngleDirection = item(kDirectionPopup, object.fAngleDirection);
    object.fAngle = short(number(kAngleField, object.fAngle));
    object.Changed(kLayoutObjectChanged, &object);

    object.fBorderOn = on(kBorderBox, object.fBorderOn != 0) ? 1 : 0;
    object.fBorderWidth = short(number(kBorderSize, object.fBorderWidth));
    object.fBorderColor = fBorderColor;
    object.fForceOrientation = on(kOrientationBox, object.fForceOrientation);
    // Orientation 2 is item 1 and orientation 1 is item 2, the reverse of the mapping in
    // SetImageObject.
    object.fOrientation = item(kOrientationPopup, object.fOrientation == 2 ? 1 : 2) == 1 ? 2 : 1;
}

// Puts back the resize mode alone; other values already applied stay in the box. The saved number
// itself is restored, even where the popup can show just its last item for it.
void TImageSettingsWindow::Revert()
{
    if (!fImageObject)
        return;
    fImageObject->fResizeMode = fSavedResizeMode;
    if (auto* resize = dynamic_cast<TPopup*>(FindSubView(kResizePopup)))
        resize->SetCurrentItem(ResizeItem(*resize, fSavedResizeMode), true);
    fImageObject->Changed(kLayoutObjectChanged, fImageObject);
}

void TImageSettingsWindow::ChooseSampleFile()
{
    // A copy, so the dialog's result goes into the local and the shared starting folder keeps its
    // value.
    FSSpec chosen = gTestImagesFSSpec;
    // Leaving the dialog without a file keeps the earlier sample, as it is deleted only after this
    // test.
    if (MyChooseFile(&chosen, kAllFilesType, kChooseFilePrompt) != noErr)
        return;
    delete fSampleFile;
    fSampleFile = new TFile;
    fSampleFile->Specify(chosen);
    if (!isValidFile(fSampleFile)) {
        DisplayNormalMessage(kFileMessages, kNotAnImage);
        delete fSampleFile;
        fSampleFile = nullptr;
        return;
    }
    if (!fImageObject)
        return;
    FSSpec file = fSampleFile->GetFileSpec();
    // If no picture can be read, the box keeps the image it has and no change is announced.
    if (GWorldPtr picture = ReadFileNew(&file)) {
        fImageObject->SetImage(picture);
        fImageObject->Changed(kLayoutObjectChanged, fImageObject);
    }
}

// Events handled here are not passed on; the base class gets those from other sources.
void TImageSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    if (id == kRotationPopup) {
        RotationChosen();
    } else if (id == kApplyButton) {
        Apply();
    } else if (id == kSwatch) {
        PickSwatchColour(fBorderColor, source);
    } else if (id == kRevertButton) {
        Revert();
    } else if (id == kSampleButton) {
        ChooseSampleFile();
    } else {
        TSettingsWindow::DoEvent(eventNumber, source, event);
    }
}

void TImageSettingsWindow::Draw(const CLongRect_AC& area)
{
    // The base draws first so that the swatch colour is painted over it.
    TSettingsWindow::Draw(area);
    PaintSwatch(kSwatch, fBorderColor);
}

void TImageSettingsWindow::CloseByUser(long)
{
    // Announced before Close, so that the window's members are not needed once closing has begun.
    if (fImageObject)
        fImageObject->Changed(kLayoutObjectDeselected, fImageObject);
    Close();
}

OSStatus TImageSettingsWindow::HandleWindowEvent(void* call, TWindowEvent& event)
{
    // Returning noErr tells the Carbon event system the close is dealt with, so its standard
    // handling doesn't follow. A posing window leaves the event to the base class.
    if (event.kind == kEventWindowClose && !IsPosing()) {
        CloseByUser(0);
        return noErr;
    }
    return TSettingsWindow::HandleWindowEvent(call, event);
}
