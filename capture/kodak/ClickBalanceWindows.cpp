/*
 * Runs the modal window in which an operator adjusts the balance, exposure, look, noise reduction,
 * sharpening and tone of one Kodak picture. RunClickBalance makes the window, gives the camera
 * handler to the picture view, and saves or spreads the settings according to the button that
 * ended the window. Control events reach TClickBalanceWindow::DoEvent, which writes the new value
 * to the shared handler and has the view fetch a new picture from it. The noise and sharpening
 * sub-windows hand over their values only on OK; the colour-balance and tone ones write to the
 * handler at once, so their caller restores the old values on any other answer.
 */
#include "capture/kodak/ClickBalanceWindows.h"

#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "sittings/kodak/Kodak760Settings.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Fields.h"
#include "imaging/Offscreen.h"

#include "framework/Alerts.h"
#include "framework/EventPump.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cmath>
#include <string>

const char* const ClassName_TClickBalanceWindow = "TClickBalanceWindow";
const char* const ClassName_TClickBalanceView = "TClickBalanceView";
const char* const ClassName_TLiveSlider = "TLiveSlider";
const char* const ClassName_TNoiseThresholdWindow = "TNoiseThresholdWindow";
const char* const ClassName_TSharpeningWindow = "TSharpeningWindow";
const char* const ClassName_TFineBalanceWindow = "TFineBalanceWindow";
const char* const ClassName_TToneSliderWindow = "TToneSliderWindow";

TView* _DefaultConstructor_TClickBalanceWindow() { return new TClickBalanceWindow; }
TView* _DefaultConstructor_TClickBalanceView() { return new TClickBalanceView; }
TView* _DefaultConstructor_TLiveSlider() { return new TLiveSlider; }
TView* _DefaultConstructor_TNoiseThresholdWindow() { return new TNoiseThresholdWindow; }
TView* _DefaultConstructor_TSharpeningWindow() { return new TSharpeningWindow; }
TView* _DefaultConstructor_TFineBalanceWindow() { return new TFineBalanceWindow; }
TView* _DefaultConstructor_TToneSliderWindow() { return new TToneSliderWindow; }

namespace {

// Both the window's DoEvent and RunClickBalance find the picture view under this identifier;
// without it no event gets past the base class.
constexpr IDType kPicture = MakeOSType("pict");
// The two trailing spaces are part of the identifier. PoseSubWindow confirms a sub-window's values
// only on this answer.
constexpr IDType kOK = MakeOSType("ok  ");
// The thumb of a slider being dragged.
constexpr short kThumbPart = 129;
// What a sub-window sends the click-balance window while its slider moves.
constexpr EventNumber kLiveExposure = 101;

// The identifier spelled by four characters known only at run time.
IDType IdOf(const std::string& text)
{
    // The first character ends up in the highest byte, and a short text is padded with spaces:
    // "noi1" gives 0x6E6F6931, and "set" gives the same identifier as 'set '.
    OSType id = 0;
    for (std::size_t n = 0; n < 4; ++n)
        id = (id << 8) | static_cast<unsigned char>(n < text.size() ? text[n] : ' ');
    return IDType(id);
}

// A null root, an absent view and a view of another class all give nullptr. The helpers below rely
// on this: they do nothing for a control that a window's template lacks, so one helper serves
// windows with different contents.
template <typename T>
T* Sub(const TView* root, IDType id)
{
    return root ? dynamic_cast<T*>(root->FindSubView(id)) : nullptr;
}

// A source that is not a view gives kNoIdentifier, so the identifier comparisons in the DoEvent
// methods can run on whatever sent the event.
IDType IdOf(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}

// Whole numbers ('numb', 'thnu', 'kval', …) and decimal fields ('evnm', 'ton1', …).
void ShowNumber(const TView* root, IDType id, long value)
{
    if (auto* field = Sub<TNumberText>(root, id))
        field->SetValue(value, true);
    else if (auto* text = Sub<TStaticText>(root, id))
        text->SetText(CStr255_AC(std::to_string(value).c_str()), true);
}
// A number field is tried before a slider. The result 0 means either a real zero or no such
// control, so a caller cannot tell the two apart.
long NumberOf(const TView* root, IDType id)
{
    if (auto* field = Sub<TNumberText>(root, id))
        return field->GetValue();
    if (auto* slider = Sub<TRangeControl>(root, id))
        return slider->GetValue();
    return 0;
}
void ShowFloat(const TView* root, IDType id, double value)
{
    if (auto* field = Sub<TFloatText>(root, id))
        field->SetValue(value, true);
}
// The limits go in before the value, so that the value is set against the new range and not the
// previous one. Only the last call asks for a redraw, which spares two intermediate ones.
void SetSlider(const TView* root, IDType id, long minimum, long maximum, long value)
{
    if (auto* slider = Sub<TRangeControl>(root, id)) {
        slider->SetMinimum(minimum, false);
        slider->SetMaximum(maximum, false);
        slider->SetValue(value, true);
    }
}
void SetSliderValue(const TView* root, IDType id, long value)
{
    if (auto* slider = Sub<TRangeControl>(root, id))
        slider->SetValue(value, true);
}
void ShowView(const TView* root, IDType id, bool state)
{
    if (TView* view = root ? root->FindSubView(id) : nullptr)
        view->Show(state, true);
}
void EnableView(const TView* root, IDType id, bool state)
{
    if (TView* view = root ? root->FindSubView(id) : nullptr)
        view->ViewEnable(state, true);
}
void FormatFloats(const TView* root, std::initializer_list<const char*> ids, const char* format, double minimum,
    double maximum)
{
    for (const char* id : ids)
        if (auto* field = Sub<TFloatText>(root, IdOf(id))) {
            field->SetFormat(CStr255_AC(format), false);
            field->SetMin(minimum, false);
            field->SetMax(maximum, false);
        }
}
// Items count from 1 and 0 means there is no such popup. Most callers subtract 1, because the
// handler's illuminants and noise modes count from 0; looks are passed on as they are.
short PopupItem(const TView* root, IDType id)
{
    auto* popup = Sub<TPopup>(root, id);
    return popup ? popup->GetCurrentItem() : 0;
}
void SetPopupItem(const TView* root, IDType id, short item)
{
    if (auto* popup = Sub<TPopup>(root, id))
        popup->SetCurrentItem(item, true);
}
// Turns on the radio `choice` of the cluster 'clus'.
void ChooseBalance(const TView* root, IDType choice)
{
    auto* cluster = Sub<TCluster>(root, MakeOSType("clus"));
    if (!cluster)
        return;
    // Each radio is given its state explicitly, so the previous choice goes off in the same pass
    // that turns the new one on; the cluster is then told the same choice to keep the two in step.
    for (IDType id : { MakeOSType("prst"), MakeOSType("clck"), MakeOSType("cstm"), MakeOSType("auto") })
        if (auto* radio = Sub<TRadio>(cluster, id))
            radio->SetState(id == choice, true);
    cluster->SetCurrentChoice(choice);
}
void SetMenuItemEnabled(short menuID, short item, bool enabled)
{
    MenuRef menu = GetMenuHandle(menuID);
    if (!menu)
        return;
    if (enabled)
        EnableMenuItem(menu, item);
    else
        DisableMenuItem(menu, item);
}
// A popup shows the state of its menu's items (a popup filled from a menu
// follows the menu); the popup's own copy is set as well for a popup whose
// item count differs.
void SetItemEnabled(const TView* root, IDType popupID, short menuID, short item, bool enabled)
{
    SetMenuItemEnabled(menuID, item, enabled);
    if (auto* popup = Sub<TPopup>(root, popupID))
        popup->SetItemEnabled(item, enabled);
}
// As with the enabled state, both the menu and the popup's own copy get the text, whichever of
// them exists.
void SetItemText(const TView* root, IDType popupID, short menuID, short item, const CStr255_AC& text)
{
    if (MenuRef menu = GetMenuHandle(menuID))
        SetMenuItemText(menu, item, text);
    if (auto* popup = Sub<TPopup>(root, popupID))
        popup->SetItemText(item, text);
}

TWindow* NewKodakWindow(short resourceID)
{
    return NewTemplateWindow(resourceID, nullptr);
}

} // namespace

// ---- The click-balance view ----------------------------------------------------------------------

TClickBalanceView::TClickBalanceView(const TClickBalanceView& other)
    : TView(other)
    , fHandler(other.fHandler)
    , fImageIndex(other.fImageIndex)
    , fMetaData(other.fMetaData)
    , fKelvinEnabled(other.fKelvinEnabled)
{
}

// The view owns the picture, so it is disposed of here. The handler is not owned and is only told
// to clean up, which is why its settings must be saved before the view goes away.
TClickBalanceView::~TClickBalanceView()
{
    KeepImage(nullptr);
    if (fHandler)
        fHandler->Cleanup();
}

// Takes ownership of the picture and disposes of the one held before. Passing the picture already
// held keeps it, where a plain dispose would leave a dangling pointer; passing nullptr just frees
// the old one.
void TClickBalanceView::KeepImage(GWorldPtr image)
{
    if (fImage && fImage != image)
        DisposeGWorld(fImage);
    fImage = image;
}

// The list entry's own rotation wins. Without an entry the input handler's present rotation is
// returned, so ReloadImage then writes back the value that was already there; without an input
// handler the result is 0.
float TClickBalanceView::EntryRotation() const
{
    TVORLFileHandler* input = getCurrentInputHandler();
    TImageFileList* list = input ? input->GetFileList() : nullptr;
    TImageFileObject* entry = list ? list->GetImage(fImageIndex) : nullptr;
    return entry ? entry->GetRotation() : (input ? input->GetRotation() : 0.0f);
}

// Fills the whole window from the handler, so the window must exist with its controls and number
// formats before this is called. A null handler is stored and leaves the controls as they are.
void TClickBalanceView::SetHandler(TBaseKodakProCameraHandler* handler, const FSSpec& file)
{
    fHandler = handler;
    if (!fHandler)
        return;
    TVORLFileHandler* input = getCurrentInputHandler();
    TImageFileList* list = input ? input->GetFileList() : nullptr;
    fImageIndex = input ? input->GetCurrentFile() : 0;
    TImageFileObject* entry = list ? list->GetImage(fImageIndex) : nullptr;
    // The handler learns its list entry, and the input handler the entry's rotation, before the
    // picture is opened and turned below.
    fHandler->SetImageObject(entry);
    if (input && entry)
        input->SetRotationFloat(entry->GetRotation());

    // The handler takes a pointer to a spec it could change, so it gets a copy and the caller's
    // file stays as it was.
    FSSpec fileSpec = file;
    GWorldPtr image = fHandler->OpenKodak760Image(&fileSpec, 2);
    if (input)
        image = input->RotateImage(image);
    KeepImage(image);

    TWindow* window = GetWindow();
    const float minimum = fHandler->GetMinExposure(), maximum = fHandler->GetMaxExposure();
    // The exposure slider holds whole tenths: limits of -2.0 and 2.0 become -20 and 20. The 0 is a
    // starting value; SetSettings below puts the thumb at the real exposure and therefore has to
    // come after the range is set.
    SetSlider(window, MakeOSType("evva"), std::lround(minimum * 10), std::lround(maximum * 10), 0);
    ShowFloat(window, MakeOSType("min "), minimum);
    ShowFloat(window, MakeOSType("max "), maximum);

    // The record is kept in the view, because later changes of balance mode and look pass this
    // same record back to the handler.
    fHandler->GetMetaData(&fMetaData);
    SetSettings();

    // White-balance presets.
    for (short item = 1; item <= 4; ++item)
        SetItemEnabled(window, MakeOSType("whbl"), kIlluminantMenu, item, false);
    SInt32 ids[10] {};
    // The count goes in as the room in the array and comes back as the number of identifiers. A
    // failed call counts as none, and the clamp keeps the loop inside the ten elements.
    UInt32 count = 10;
    if (fHandler->GetAvailableWhiteBalanceIDs(ids, count) != noErr)
        count = 0;
    count = std::min<UInt32>(count, 10);
    // All four items were disabled above, so just the reported ones come back on. Identifier n
    // belongs to item n + 1: identifiers 0 and 2 enable items 1 and 3. Identifiers outside 0 to 3
    // have no item and are skipped.
    for (UInt32 n = 0; n < count; ++n)
        if (ids[n] >= 0 && ids[n] < 4)
            SetItemEnabled(window, MakeOSType("whbl"), kIlluminantMenu, short(ids[n] + 1), true);
    EnableView(window, MakeOSType("auto"), count > 2);
    EnableView(window, MakeOSType("cstm"), count > 2);

    // Modes 1 to 4 pick the radios in the order of the array, so mode 2 turns on 'clck'. With a
    // mode outside that range the radios stay as the template made them.
    const short mode = fMetaData.balanceMode;
    const IDType choices[] = { MakeOSType("prst"), MakeOSType("clck"), MakeOSType("cstm"), MakeOSType("auto") };
    if (mode >= 1 && mode <= 4)
        ChooseBalance(window, choices[mode - 1]);

    // The picture's size, centred in 'cont'.
    if (fImage) {
        Rect bounds {};
        GetPortBounds(fImage, &bounds);
        const long width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        Resize(width, height, false);
        if (TView* frame = GetSuperView()) {
            const CLongPoint_AC size = frame->GetSize();
            // Half of the spare room goes on each side: a picture 200 wide in a frame of 300
            // starts at 50. A picture 400 wide starts at -50, so its middle stays in the middle of
            // the frame.
            Locate((size.h - width) / 2, (size.v - height) / 2, false);
        }
    }

    // Noise modes.
    SInt32 modes[10] {};
    UInt32 modeCount = 10;
    if (fHandler->GetAvailableNoiseReductionModes(modes, modeCount) != noErr)
        modeCount = 0;
    // Item numbers are one above the modes, so items 5 and 6 are modes 4 and 5. They are offered
    // only when the handler reports at least five modes.
    for (short item : { short(5), short(6) })
        SetItemEnabled(window, MakeOSType("nois"), kNoiseModeMenu, item, modeCount > 4);

    ShowView(window, MakeOSType("shar"), true);
    SInt32 sharpening[3] {};
    if (fHandler->GetNewSharpness(sharpening) == noErr) {
        ShowNumber(window, MakeOSType("sha1"), sharpening[0]);
        ShowNumber(window, MakeOSType("sha2"), sharpening[1]);
        ShowNumber(window, MakeOSType("sha3"), sharpening[2]);
    }

    UInt16 kelvin[3] {};
    if (fHandler->GetKelvinBalanceID(kelvin) == noErr) {
        // The flag has to be set first, because SetKelvinSliders returns at once while it is
        // false. The first element of the answer is the preset whose range the slider shows.
        fKelvinEnabled = true;
        SetKelvinSliders(short(kelvin[0]));
    } else {
        EnableView(window, MakeOSType("klvn"), false);
    }

    // Looks: the items whose profiles are installed, named by them.
    for (short look = 1; look <= 19; ++look) {
        CStr255_AC name;
        short vRefNum = 0;
        long dirID = 0;
        const bool available = fHandler->isProfileAvailable(look, name, vRefNum, dirID);
        SetItemEnabled(window, MakeOSType("look"), kLookMenu, look, available);
        SetItemText(window, MakeOSType("look"), kLookMenu, look, name);
    }
    CStr255_AC own;
    const short ownLook = fHandler->GetLookProfileName(own);
    // The picture's own look is enabled and named after the loop, since the loop would otherwise
    // disable it again when its profile is not installed.
    if (ownLook >= 1 && ownLook <= 19) {
        SetItemEnabled(window, MakeOSType("look"), kLookMenu, ownLook, true);
        SetItemText(window, MakeOSType("look"), kLookMenu, ownLook, own);
    }

    float levels[3] {};
    if (fHandler->GetExposureLevelsID(levels) == noErr) {
        ShowFloat(window, MakeOSType("ton1"), levels[0]);
        ShowFloat(window, MakeOSType("ton2"), levels[1]);
        ShowFloat(window, MakeOSType("ton3"), levels[2]);
    }
}

// Brings the controls in line with the handler's present values without changing the handler.
// SetHandler calls it for a new picture and LoadDefaults after it has replaced the settings.
void TClickBalanceView::SetSettings()
{
    TWindow* window = GetWindow();
    if (!fHandler)
        return;
    SetPopupItem(window, MakeOSType("whbl"), short(fHandler->GetIlluminant() + 1));
    const float exposure = fHandler->GetExposure();
    // A value of exactly -99 marks a picture without a usable exposure: the slider is disabled and
    // the number is left alone. Any other value, such as 1.3, puts the slider at 13.
    if (exposure != -99.0f) {
        SetSliderValue(window, MakeOSType("evva"), std::lround(exposure * 10));
        ShowFloat(window, MakeOSType("evnm"), exposure);
    } else {
        EnableView(window, MakeOSType("evva"), false);
    }
    SetPopupItem(window, MakeOSType("look"), fHandler->GetLook());
    // The mode decides which noise controls show. Mode 3 selects item 4 and shows the strength
    // with the 'set ' button; mode 4 selects item 5 and adds the radius, with 'setr' in place of
    // 'set '. Below mode 3 neither number is shown.
    const long mode = fHandler->GetNoiseReductionMode();
    SetPopupItem(window, MakeOSType("nois"), short(mode + 1));
    ShowView(window, MakeOSType("thre"), mode > 2);
    ShowView(window, MakeOSType("radi"), mode > 3);
    if (mode > 2)
        ShowNumber(window, MakeOSType("thnu"), fHandler->GetNoiseReductionValue());
    if (mode < 4) {
        ShowView(window, MakeOSType("setr"), false);
        ShowView(window, MakeOSType("set "), true);
    } else {
        ShowNumber(window, MakeOSType("ranu"), fHandler->GetNoiseRadius());
        ShowView(window, MakeOSType("set "), false);
        ShowView(window, MakeOSType("setr"), true);
    }
    SetColorBalanceSettings();
}

// If the handler cannot give a colour balance, the three fields keep their last numbers instead of
// dropping to zero.
void TClickBalanceView::SetColorBalanceSettings()
{
    SInt16 balance[3] {};
    if (!fHandler || fHandler->GetColorBalance(balance) != noErr)
        return;
    TWindow* window = GetWindow();
    ShowNumber(window, MakeOSType("red0"), balance[0]);
    ShowNumber(window, MakeOSType("gre0"), balance[1]);
    ShowNumber(window, MakeOSType("blu0"), balance[2]);
}

// Gives the slider the range of one preset, 0 to 3. Any other preset, or a failed request for the
// range, leaves the slider as it was.
void TClickBalanceView::SetKelvinSliders(short preset)
{
    if (!fKelvinEnabled || !fHandler || preset < 0 || preset > 3)
        return;
    UInt16 range[3] {};
    if (fHandler->GetKelvinSettings(range, UInt16(kKPDCKelvinPreset0ID + preset)) != noErr)
        return;
    TWindow* window = GetWindow();
    UInt16 current[3] {};
    const bool active = fHandler->GetKelvinBalanceID(current) == noErr && current[0] == UInt16(preset);
    // The range holds minimum, starting value and maximum. With 2800, 3200 and 3600 the slider
    // stands at 3200 when another preset is active; if this one is active with 3400 set, it stands
    // at 3400.
    const long value = active ? current[1] : range[1];
    SetSlider(window, MakeOSType("klvn"), range[0], range[2], value);
    ShowNumber(window, MakeOSType("kmin"), range[0]);
    ShowNumber(window, MakeOSType("kmax"), range[2]);
    ShowNumber(window, MakeOSType("kval"), value);
}

// The values come from the handler and not from the controls, so what is stored is what the
// handler holds, including settings that have no visible control at the moment.
void TClickBalanceView::SetDefaults()
{
    if (!fHandler)
        return;
    UInt16 whiteBalance[3] {};
    fHandler->GetCurrentWhiteBalance(whiteBalance);
    SInt32 sharpening[3] {};
    fHandler->GetNewSharpness(sharpening);
    const long radius = fHandler->GetNoiseRadius();
    const long strength = fHandler->GetNoiseReductionValue();
    const long mode = fHandler->GetNoiseReductionMode();
    const float exposure = fHandler->GetExposure();
    const long sharpness = fHandler->GetSharpness();
    const long look = fHandler->GetLook();
    const long illuminant = fHandler->GetIlluminant();
    fHandler->SetAsDefault(illuminant, look, sharpness, exposure, whiteBalance, mode, strength, radius, sharpening);
}

void TClickBalanceView::LoadDefaults()
{
    if (!fHandler)
        return;
    // The stored settings are validated in place before any of them is read, so the setters below
    // receive the checked values.
    tKodak760Settings* settings = getMyKodak760Settings();
    validateMyKodak760Settings(settings);
    validateMyKodak760WhiteBalance(settings);
    const UInt16 whiteBalance[3] = { settings->whiteBalance[0], settings->whiteBalance[1], settings->whiteBalance[2] };
    fHandler->SetNewWhiteBalance(whiteBalance);
    fHandler->SetIlluminant(short(settings->illuminant));
    fHandler->SetLook(&fMetaData, short(settings->look));
    fHandler->SetSharpness(settings->sharpness);
    fHandler->SetExposure(settings->exposure);
    fHandler->SetNoiseReductionMode(settings->noiseMode);
    fHandler->SetNoiseReductionValue(settings->noiseStrength);
    fHandler->SetNoiseRadius(settings->noiseRadius);
    const SInt32 sharpening[3] = { settings->sharpening[0], settings->sharpening[1], settings->sharpening[2] };
    fHandler->SetNewSharpness(sharpening);
    // The controls are filled from the handler again after the last setter, so they show what it
    // holds now. The picture is fetched last, when all the settings are in.
    SetSettings();
    ReloadImage();
}

// Fetches the picture again with the handler's present settings. This must follow the setter
// calls, as the picture is not updated by them. The view keeps its size and place.
void TClickBalanceView::ReloadImage()
{
    if (!fHandler)
        return;
    // The old picture is freed before the new one is made, so the two never take up memory
    // together. If no new picture comes, the view holds none and Draw does nothing.
    KeepImage(nullptr);
    TVORLFileHandler* input = getCurrentInputHandler();
    // The rotation is set anew from the list entry before each turn, so a change made to the input
    // handler's rotation in the meantime does not affect this picture.
    if (input)
        input->SetRotationFloat(EntryRotation());
    GWorldPtr image = fHandler->GetMyImage();
    if (input)
        image = input->RotateImage(image);
    KeepImage(image);
    ForceRedraw();
}

void TClickBalanceView::DoBalanceChange(IDType choice)
{
    if (!fHandler)
        return;
    // Any choice other than the three tested below counts as the preset mode.
    short mode = kKodakBalancePreset;
    if (choice == MakeOSType("clck"))
        mode = kKodakBalanceClick;
    else if (choice == MakeOSType("cstm"))
        mode = kKodakBalanceCustom;
    else if (choice == MakeOSType("auto"))
        mode = kKodakBalanceAutomatic;
    fHandler->SetBalanceMode(mode);
    // The mode goes into the view's copy of the record before that copy is passed on; otherwise
    // SetMetaData would hand the former mode back to the handler.
    fMetaData.balanceMode = mode;
    fHandler->SetMetaData(&fMetaData);
    fHandler->SetIlluminant(short(PopupItem(GetWindow(), MakeOSType("whbl")) - 1));
    ReloadImage();
}

// Turns a point of the displayed picture back into the unrotated one. In a view 200 wide and 100
// high, turned by 90, the point (10, 20) becomes (20, 189). The extra 1 keeps results inside the
// picture: column 0 becomes 199, not 200. The rotation is cut to whole degrees, and angles other
// than 90, 180 and 270 return the point unchanged.
CPoint_AC TClickBalanceView::ConvertMousePoint(CPoint_AC where, CPoint_AC viewSize, float rotation)
{
    const short width = viewSize.h, height = viewSize.v;
    switch (long(rotation)) {
    case 90: return CPoint_AC(where.v, short(width - where.h - 1));
    case 180: return CPoint_AC(short(width - 1 - where.h), short(height - 1 - where.v));
    case 270: return CPoint_AC(short(height - where.v - 1), where.h);
    default: return where;
    }
}

CPoint_AC TClickBalanceView::ConvertMousePoint(CPoint_AC where) const
{
    const CLongPoint_AC size = GetSize();
    TVORLFileHandler* input = getCurrentInputHandler();
    return ConvertMousePoint(where, CPoint_AC(short(size.h), short(size.v)), input ? input->GetRotation() : 0.0f);
}

// Items 2, 3 and 4 are about a third, two thirds and the whole of the scale up to 100. Item 1, and
// the 0 that PopupItem gives for a missing popup, mean no sharpening.
long TClickBalanceView::SharpnessOfItem(short item)
{
    switch (item) {
    case 2: return 33;
    case 3: return 66;
    case 4: return 100;
    default: return 0;
    }
}

void TClickBalanceView::Draw(const CLongRect_AC&)
{
    if (!fImage)
        return;
    Rect bounds {};
    GetPortBounds(fImage, &bounds);
    // QuickDraw tints copied pixels with the port's foreground and background colours, so black on
    // white is set first to show the picture in its own colours.
    ForeColor(blackColor);
    // Both rectangles below have the picture's size, so it is drawn without scaling. The second
    // one starts at the view's origin, even if the picture's own bounds do not start at zero.
    BackColor(whiteColor);
    simpleDraw(fImage, CRect_AC(bounds.left, bounds.top, bounds.right, bounds.bottom),
        CRect_AC(0, 0, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top)));
}

// A click picks the point to balance on. The radios switch to 'clck' right away, but the picture
// is fetched again only if the handler accepts the point.
void TClickBalanceView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    if (!fHandler)
        return;
    const CPoint_AC point = ConvertMousePoint(CPoint_AC(short(where.h), short(where.v)));
    ChooseBalance(GetWindow(), MakeOSType("clck"));
    const CLongPoint_AC size = GetSize();
    Point at {};
    at.h = point.h;
    at.v = point.v;
    Point viewSize {};
    viewSize.h = short(size.h);
    viewSize.v = short(size.v);
    if (fHandler->DoClickBalance(at, viewSize) == noErr)
        ReloadImage();
}

// Besides giving the cursor, this keeps the colour and position readouts up to date, so they
// follow the mouse whenever the cursor is asked for. Outside the picture the last colour stays and
// only the position changes.
short TClickBalanceView::GetCursorID() const
{
    const CLongPoint_AC mouse = GetMouseLocal();
    TWindow* window = GetWindow();
    if (fImage) {
        Rect bounds {};
        GetPortBounds(fImage, &bounds);
        if (mouse.h >= 0 && mouse.v >= 0 && mouse.h < bounds.right - bounds.left
            && mouse.v < bounds.bottom - bounds.top) {
            // A pixel can only be read from the current port, so the picture is made current for
            // one read. The former port and device must be put back, or later drawing would land
            // in the picture.
            CGrafPtr port = nullptr;
            GDHandle device = nullptr;
            GetGWorld(&port, &device);
            SetGWorld(fImage, nullptr);
            RGBColor colour {};
            // The mouse position counts from the view's corner, so the picture's own left and top
            // are added to reach the right pixel.
            GetCPixel(short(bounds.left + mouse.h), short(bounds.top + mouse.v), &colour);
            SetGWorld(port, device);
            // The components have 16 bits; the shift leaves the upper 8, so 0xFFFF shows as 255
            // and 0x8000 as 128.
            ShowNumber(window, MakeOSType("red "), colour.red >> 8);
            ShowNumber(window, MakeOSType("gree"), colour.green >> 8);
            ShowNumber(window, MakeOSType("blue"), colour.blue >> 8);
        }
    }
    ShowNumber(window, MakeOSType("horz"), mouse.h);
    ShowNumber(window, MakeOSType("vert"), mouse.v);
    const CPoint_AC point = ConvertMousePoint(CPoint_AC(short(mouse.h), short(mouse.v)));
    TVORLFileHandler* input = getCurrentInputHandler();
    // The factor turns a point of the shown picture into one of the larger original: column 40
    // with a factor of 2 shows as 80.
    const long factor = input ? input->GetScalingFactor() : 1;
    ShowNumber(window, MakeOSType("colx"), point.h * factor);
    ShowNumber(window, MakeOSType("coly"), point.v * factor);
    return TView::GetCursorID();
}

// ---- The live exposure slider -----------------------------------------------------------------

void TLiveSlider::DoControlAction(short part)
{
    // While the thumb moves, only the number follows it, in tenths: 13 shows as 1.3. The window is
    // told with kLiveExposure, and its DoEvent ignores that event for this slider, so no picture
    // is fetched during the drag.
    if (part != kThumbPart)
        return;
    TWindow* window = GetWindow();
    ShowFloat(window, MakeOSType("evnm"), GetValue() / 10.0);
    if (window)
        window->DoEvent(kLiveExposure, this, nullptr);
}

// ---- The click-balance window -----------------------------------------------------------------

namespace {

// Shows a sub-window modally; its answer. The window is closed.
template <typename Fill, typename Confirm>
IDType PoseSubWindow(short resourceID, Fill fill, Confirm confirm)
{
    // A window that cannot be made gives kNoIdentifier, which callers treat like a cancelled one.
    TWindow* window = NewKodakWindow(resourceID);
    if (!window)
        return kNoIdentifier;
    fill(window);
    const IDType answer = window->PoseModally();
    // Confirm reads its values from the window's controls, so it has to run before the window is
    // closed.
    if (answer == kOK)
        confirm(window);
    window->Close();
    return answer;
}

} // namespace

// Handles one control per call and returns as soon as the control is found. The base class sees
// each event first. Without a picture view that has a handler, nothing further happens, not even
// for the closing buttons.
void TClickBalanceWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    auto* view = Sub<TClickBalanceView>(this, kPicture);
    TBaseKodakProCameraHandler* handler = view ? view->GetHandler() : nullptr;
    if (!handler)
        return;
    const IDType id = IdOf(source);
    const long value = NumberOf(this, id);
    const short item = PopupItem(this, id);
    auto reload = [view] { view->ReloadImage(); };

    if (id == MakeOSType("done") || id == MakeOSType("all ") || id == MakeOSType("mrkd")) {
        // The identifier becomes the answer of PoseModally, and RunClickBalance decides from it
        // what is saved.
        Dismiss(id);
        return;
    }
    if (id == MakeOSType("evva")) {
        // DoControlAction below sends kLiveExposure back to this method with the same slider as
        // its source. Returning here ends that round trip; without it the two would call each
        // other without end while the button is down.
        if (eventNumber == kLiveExposure)
            return;
        // The setting is written and the picture fetched only once the mouse is released; until
        // then just the number changes.
        if (StillDown()) {
            if (auto* slider = dynamic_cast<TLiveSlider*>(source))
                slider->DoControlAction(kThumbPart);
            else
                ShowFloat(this, MakeOSType("evnm"), value / 10.0);
            return;
        }
        ShowFloat(this, MakeOSType("evnm"), value / 10.0);
        if (handler->SetExposure(float(value) / 10.0f) == noErr)
            reload();
        return;
    }
    if (id == MakeOSType("klvn")) {
        if (StillDown())
            return;
        // A temperature belongs to a preset, so moving this slider switches the radios back to
        // 'prst'.
        ChooseBalance(this, MakeOSType("prst"));
        handler->SetKelvinSettings(UInt16(value), UInt16(PopupItem(this, MakeOSType("whbl")) - 1));
        ShowNumber(this, MakeOSType("kval"), value);
        reload();
        return;
    }
    if (id == MakeOSType("whbl")) {
        if (handler->SetIlluminant(short(item - 1)) == noErr)
            reload();
        // Each preset has its own temperature range, so the slider is refilled after the handler
        // has taken the new illuminant.
        view->SetKelvinSliders(short(item - 1));
        return;
    }
    for (const char* choice : { "prst", "clck", "cstm", "auto" })
        if (id == IdOf(choice) && eventNumber == mRadioHit) {
            view->DoBalanceChange(id);
            return;
        }
    if (id == MakeOSType("shrp")) {
        if (handler->SetSharpness(TClickBalanceView::SharpnessOfItem(item)) == noErr)
            reload();
        return;
    }
    if (id == MakeOSType("look")) {
        handler->SetLook(&view->GetMetaDataRecord(), item);
        reload();
        return;
    }
    if (id == MakeOSType("defa")) {
        // Only answer 1 stores the present settings as defaults; any other leaves the stored ones
        // untouched.
        if (MacAppAlert(kStoreKodakDefaultsAlert, nullptr, 2) == 1)
            view->SetDefaults();
        return;
    }
    if (id == MakeOSType("load")) {
        view->LoadDefaults();
        return;
    }
    // The buttons "noi1" to "noi4" stand for modes 0 to 3, so "noi4" is the one that shows the
    // strength.
    for (short mode = 0; mode < 4; ++mode)
        if (id == IdOf("noi" + std::to_string(mode + 1))) {
            handler->SetNoiseReductionMode(mode);
            ShowView(this, MakeOSType("thre"), mode == 3);
            reload();
            return;
        }
    if (id == MakeOSType("nois")) {
        const long mode = item - 1;
        // A refused mode leaves the noise controls as they are. The strength and radius are read
        // only after the mode is set, so they are the handler's values under the new mode.
        if (handler->SetNoiseReductionMode(mode) != noErr)
            return;
        if (mode > 2)
            ShowNumber(this, MakeOSType("thnu"), handler->GetNoiseReductionValue());
        if (mode > 3)
            ShowNumber(this, MakeOSType("ranu"), handler->GetNoiseRadius());
        ShowView(this, MakeOSType("thre"), mode > 2);
        ShowView(this, MakeOSType("radi"), mode > 3);
        reload();
        ShowView(this, MakeOSType("set "), mode < 4);
        ShowView(this, MakeOSType("setr"), mode > 3);
        ForceRedraw();
        return;
    }
    if (id == MakeOSType("set ")) {
        PoseSubWindow(
            kNoiseStrengthView,
            [&](TWindow* w) {
                if (auto* noise = dynamic_cast<TNoiseThresholdWindow*>(w))
                    noise->SetHandler(handler);
                const long strength = handler->GetNoiseReductionValue();
                ShowNumber(w, MakeOSType("numb"), strength);
                SetSliderValue(w, MakeOSType("nois"), strength);
            },
            [&](TWindow* w) {
                // The number is read back after it is set, so the main window shows what the
                // handler kept and not simply what was typed.
                handler->SetNoiseReductionValue(NumberOf(w, MakeOSType("numb")));
                ShowNumber(this, MakeOSType("thnu"), handler->GetNoiseReductionValue());
                reload();
            });
        return;
    }
    if (id == MakeOSType("setr")) {
        PoseSubWindow(
            kNoiseRadiusView,
            [&](TWindow* w) {
                if (auto* noise = dynamic_cast<TNoiseThresholdWindow*>(w))
                    noise->SetHandler(handler);
                // The strength and radius controls sit in separate groups, and each lookup starts
                // at its group. The main window uses 'radi' and 'nois' for other controls, so the
                // root matters as much as the identifier.
                TView* strength = w->FindSubView(MakeOSType("stre"));
                TView* radius = w->FindSubView(MakeOSType("radi"));
                ShowNumber(strength, MakeOSType("numb"), handler->GetNoiseReductionValue());
                SetSliderValue(strength, MakeOSType("nois"), handler->GetNoiseReductionValue());
                ShowNumber(radius, MakeOSType("nmbr"), handler->GetNoiseRadius());
                SetSliderValue(radius, MakeOSType("sldr"), handler->GetNoiseRadius());
            },
            [&](TWindow* w) {
                handler->SetNoiseReductionValue(NumberOf(w->FindSubView(MakeOSType("stre")), MakeOSType("numb")));
                handler->SetNoiseRadius(NumberOf(w->FindSubView(MakeOSType("radi")), MakeOSType("nmbr")));
                ShowNumber(this, MakeOSType("thnu"), handler->GetNoiseReductionValue());
                ShowNumber(this, MakeOSType("ranu"), handler->GetNoiseRadius());
                reload();
            });
        return;
    }
    if (id == MakeOSType("sets")) {
        // The same identifiers name the three groups in the sub-window and the three numbers in
        // this window, so one index links them. Each group has its own 'numb' and 'nois', which is
        // why a lookup must start at the group.
        const IDType groups[3] = { MakeOSType("sha1"), MakeOSType("sha2"), MakeOSType("sha3") };
        PoseSubWindow(
            kSharpeningView,
            [&](TWindow* w) {
                if (auto* sharpening = dynamic_cast<TSharpeningWindow*>(w))
                    sharpening->SetHandler(handler);
                SInt32 values[3] {};
                handler->GetNewSharpness(values);
                for (int n = 0; n < 3; ++n) {
                    TView* group = w->FindSubView(groups[n]);
                    ShowNumber(group, MakeOSType("numb"), values[n]);
                    SetSliderValue(group, MakeOSType("nois"), values[n]);
                }
            },
            [&](TWindow* w) {
                SInt32 values[3] {};
                for (int n = 0; n < 3; ++n) {
                    values[n] = SInt32(NumberOf(w->FindSubView(groups[n]), MakeOSType("numb")));
                    ShowNumber(this, groups[n], values[n]);
                }
                handler->SetNewSharpness(values);
                reload();
            });
        return;
    }
    if (id == MakeOSType("setc")) {
        // The fine-balance window writes to the handler whenever a slider is released. The old
        // balance is therefore saved before it opens and put back, with a new picture, on any
        // answer but OK.
        SInt16 kept[3] {};
        handler->GetColorBalance(kept);
        const IDType answer = PoseSubWindow(
            kFineBalanceView,
            [&](TWindow* w) {
                if (auto* balance = dynamic_cast<TFineBalanceWindow*>(w))
                    balance->SetHandler(handler, view);
            },
            [&](TWindow*) {
                reload();
                view->SetColorBalanceSettings();
            });
        if (answer != kOK) {
            handler->SetColorBalance(kept);
            reload();
        }
        return;
    }
    if (id == MakeOSType("seto")) {
        // Tone levels also reach the handler while the sub-window is open. OK thus has nothing
        // left to hand over, and any other answer restores the levels saved here.
        float kept[3] {};
        handler->GetExposureLevelsID(kept);
        const IDType answer = PoseSubWindow(
            kToneLevelsView,
            [&](TWindow* w) {
                if (auto* tone = dynamic_cast<TToneSliderWindow*>(w))
                    tone->SetHandler(handler, view);
            },
            [](TWindow*) {});
        if (answer != kOK) {
            handler->SetExposureLevelsID(kept);
            reload();
        }
        return;
    }
}

// ---- The noise windows --------------------------------------------------------------------------

void TNoiseThresholdWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = IdOf(source);
    if (id == kOK || id == MakeOSType("canc")) {
        Dismiss(id);
        return;
    }
    if (view && (id == MakeOSType("nois") || id == MakeOSType("sldr"))) {
        // Each slider updates the number beside it: 'nois' goes with 'numb' and 'sldr' with
        // 'nmbr'. The search starts at the slider's parent, so in the combined window it stays
        // within the right group.
        ShowNumber(view->GetSuperView() ? view->GetSuperView() : this,
            id == MakeOSType("nois") ? MakeOSType("numb") : MakeOSType("nmbr"), NumberOf(view->GetSuperView(), id));
        return;
    }
    if (eventNumber != mButtonHit || !fHandler)
        return;
    // The preset is an index into the handler's default strengths and radii. Any button other than
    // the three tested below takes index 0.
    short preset = 0;
    if (id == MakeOSType("medi"))
        preset = 1;
    else if (id == MakeOSType("high"))
        preset = 2;
    else if (id == MakeOSType("atca"))
        preset = 3;
    SInt32 strengths[5] {};
    fHandler->GetDefaultNoiseStrengthSettings(strengths);
    // Only the window named 'nora' has the radius group, so there one button sets both values from
    // the same index; the other window takes just the strength.
    if (GetIdentifier() == MakeOSType("nora")) {
        SInt32 radii[5] {};
        fHandler->GetDefaultRadiusSettings(radii);
        if (TView* radius = FindSubView(MakeOSType("radi"))) {
            ShowNumber(radius, MakeOSType("nmbr"), radii[preset]);
            SetSliderValue(radius, MakeOSType("sldr"), radii[preset]);
        } else {
            SysBeep(1);
        }
        TView* strength = FindSubView(MakeOSType("stre"));
        ShowNumber(strength, MakeOSType("numb"), strengths[preset]);
        SetSliderValue(strength, MakeOSType("nois"), strengths[preset]);
    } else {
        ShowNumber(this, MakeOSType("numb"), strengths[preset]);
        SetSliderValue(this, MakeOSType("nois"), strengths[preset]);
    }
}

// ---- The sharpening window ----------------------------------------------------------------------

void TSharpeningWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = IdOf(source);
    if (id == kOK || id == MakeOSType("canc")) {
        Dismiss(id);
        return;
    }
    if (view && id == MakeOSType("nois")) {
        // Three groups share the same identifiers, so the number is looked up in the parent of the
        // slider that moved.
        ShowNumber(view->GetSuperView(), MakeOSType("numb"), NumberOf(view->GetSuperView(), id));
        return;
    }
    if (eventNumber != mButtonHit || !fHandler)
        return;
    // The five buttons belong to consecutive attributes, in this order: "pmed" is the fourth, so
    // it asks for kKPDCDefaultSharpen1ID + 3.
    static const struct {
        const char* button;
        UInt16 attribute;
    } presets[] = { { "atca", kKPDCDefaultSharpen1ID }, { "none", kKPDCDefaultSharpen1ID + 1 },
        { "plow", kKPDCDefaultSharpen1ID + 2 }, { "pmed", kKPDCDefaultSharpen1ID + 3 },
        { "phig", kKPDCDefaultSharpen1ID + 4 } };
    for (const auto& preset : presets) {
        if (id != IdOf(preset.button))
            continue;
        SInt32 values[3] {};
        // If the handler cannot supply the preset, the sliders keep their values. Otherwise one
        // preset fills all three groups, and the handler itself is not changed until OK.
        if (fHandler->GetDefaultSharpenSettings(preset.attribute, values) != noErr)
            return;
        const char* groups[] = { "sha1", "sha2", "sha3" };
        for (int n = 0; n < 3; ++n) {
            TView* group = FindSubView(IdOf(groups[n]));
            ShowNumber(group, MakeOSType("numb"), values[n]);
            SetSliderValue(group, MakeOSType("nois"), values[n]);
        }
        return;
    }
}

// ---- The colour-balance window ------------------------------------------------------------------

namespace {
// The arrays run in parallel: the index of a slider is also the index of its number or tone field
// and of its value in the handler. The colour-balance and tone windows share the slider
// identifiers, so the order must stay the same in all three.
const IDType kBalanceSliders[3] = { MakeOSType("sli1"), MakeOSType("sli2"), MakeOSType("sli3") };
const IDType kBalanceNumbers[3] = { MakeOSType("str1"), MakeOSType("str2"), MakeOSType("str3") };
const IDType kToneFields[3] = { MakeOSType("ton1"), MakeOSType("ton2"), MakeOSType("ton3") };
} // namespace

void TFineBalanceWindow::SetHandler(TBaseKodakProCameraHandler* handler, TClickBalanceView* view)
{
    fHandler = handler;
    fView = view;
    SInt16 balance[3] {};
    if (fHandler)
        fHandler->GetColorBalance(balance);
    // The balance runs from -100 to 100 on each slider. Without a handler all three stand at 0.
    for (int n = 0; n < 3; ++n) {
        SetSlider(this, kBalanceSliders[n], -100, 100, balance[n]);
        ShowNumber(this, kBalanceNumbers[n], balance[n]);
    }
}

void TFineBalanceWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    const IDType id = IdOf(source);
    if (id == kOK || id == MakeOSType("canc")) {
        Dismiss(id);
        return;
    }
    const auto* slider = std::find(std::begin(kBalanceSliders), std::end(kBalanceSliders), id);
    if (slider == std::end(kBalanceSliders))
        return;
    // The number follows the slider during a drag, but the handler is reached only after the
    // release.
    ShowNumber(this, kBalanceNumbers[slider - kBalanceSliders], NumberOf(this, id));
    if (StillDown() || !fHandler)
        return;
    // The handler takes the three values together, so all sliders are read even though only one
    // has moved.
    SInt16 balance[3] {};
    for (int n = 0; n < 3; ++n)
        balance[n] = SInt16(NumberOf(this, kBalanceSliders[n]));
    if (fHandler->SetColorBalance(balance) == noErr && fView)
        fView->ReloadImage();
}

// ---- The tone window ------------------------------------------------------------------------------

void TToneSliderWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    FormatFloats(this, { "ton1", "ton2", "ton3", "min1", "min2", "min3", "max1", "max2", "max3" }, "##0.#", -10.0,
        6.0);
}

void TToneSliderWindow::SetHandler(TBaseKodakProCameraHandler* handler, TClickBalanceView* view)
{
    fHandler = handler;
    fView = view;
    SetSliders();
}

// Sets the range and position of all three sliders from the handler's levels. It runs at the start
// and after each change, because every level limits its neighbours.
void TToneSliderWindow::SetSliders()
{
    if (!fHandler)
        return;
    fHandler->GetMaxMinMidToneValues(fLimits, fGap);
    float levels[3] {};
    fHandler->GetExposureLevelsID(levels);
    const float lower = fLimits[0], upper = fLimits[2];
    // Each level stays at least the gap away from the next, which keeps the three in rising order.
    // With levels -2, 0 and 1, a gap of 0.5 and outer limits -5 and 3, the sliders run in tenths
    // from -50 to -5, from -15 to 5 and from 5 to 30.
    const float ranges[3][2] = { { lower, levels[1] - fGap }, { levels[0] + fGap, levels[2] - fGap },
        { levels[1] + fGap, upper } };
    for (int n = 0; n < 3; ++n) {
        const std::string digit = std::to_string(n + 1);
        SetSlider(this, kBalanceSliders[n], std::lround(ranges[n][0] * 10), std::lround(ranges[n][1] * 10),
            std::lround(levels[n] * 10));
        ShowFloat(this, IdOf("min" + digit), ranges[n][0]);
        ShowFloat(this, IdOf("max" + digit), ranges[n][1]);
        ShowFloat(this, kToneFields[n], levels[n]);
    }
}

void TToneSliderWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    const IDType id = IdOf(source);
    if (id == kOK || id == MakeOSType("canc")) {
        Dismiss(id);
        return;
    }
    const auto* slider = std::find(std::begin(kBalanceSliders), std::end(kBalanceSliders), id);
    // Nothing changes during a drag, not even the number. Moving the neighbours' limits has to
    // wait until the new level is final.
    if (slider == std::end(kBalanceSliders) || StillDown() || !fHandler)
        return;
    const long n = slider - kBalanceSliders;
    // The present levels are read first and only the moved one is replaced, so the other two go
    // back to the handler unchanged.
    float levels[3] {};
    fHandler->GetExposureLevelsID(levels);
    levels[n] = float(NumberOf(this, id)) / 10.0f;
    ShowFloat(this, kToneFields[n], levels[n]);
    fHandler->SetExposureLevelsID(levels);
    // The limits are worked out again from the levels just stored: if the middle one rises from 0
    // to 0.4 with a gap of 0.5, the first slider's upper end goes from -0.5 to -0.1.
    SetSliders();
    if (fView)
        fView->ReloadImage();
}

// ---- Running the window -----------------------------------------------------------------------

long RunClickBalance(TBaseKodakProCameraHandler& handler, const FSSpec& file)
{
    TWindow* window = NewKodakWindow(kClickBalanceView);
    if (!window) {
        handler.Cleanup();
        return MakeOSType("canc");
    }
    // Formats and limits are set before SetHandler below puts numbers into these fields.
    FormatFloats(window, { "evnm", "min ", "max " }, "#0.#", -2.0, 2.0);
    FormatFloats(window, { "ton1", "ton2", "ton3" }, "#0.#", -10.0, 5.0);
    auto* view = Sub<TClickBalanceView>(window, kPicture);
    if (view)
        view->SetHandler(&handler, file);
    const IDType answer = window->PoseModally();
    // The handler's settings are saved or applied before the window closes, because the view's
    // destructor cleans up the same handler. 'mrkd' passes true and 'all ' passes false; any other
    // answer saves nothing here.
    if (answer == MakeOSType("done"))
        handler.SaveAttributes();
    else if (answer == MakeOSType("all ") || answer == MakeOSType("mrkd"))
        handler.ApplySettingsToOtherImages(answer == MakeOSType("mrkd"));
    window->Close();
    handler.Cleanup();
    return long(answer);
}
