/*
 * Moves a text style between a tTextInfo and the controls that show it. ShowTextStyleControls
 * pushes a style into the controls; DoTextStyleControlEvent and ReadTextStyleFace take changes
 * back when an event arrives, the face separately because it is worked out from several boxes.
 * These functions look the controls up under a root view on each call and keep no state, while the
 * editor view holds the one current style, fStyle, and draws its sample from it. The font popup
 * needs its names before a style is shown, or a named font is not found.
 */
#include "layout/TNewFontStyleSettingsView.h"

#include "base/CStr255_AC.h"
#include "base/TextUtils.h"
#include "framework/ColorPicker.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/Fonts.h"
#include "graphics/QuickDraw.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace {

const IDType kStyleCluster = MakeOSType("Styl");
const IDType kJustCluster = MakeOSType("Just");
const IDType kJustLeft = MakeOSType("jlft");
const IDType kJustCentre = MakeOSType("jcen");
const IDType kJustRight = MakeOSType("jrgt");
const IDType kFontPopup = MakeOSType("PUFN");
const IDType kSizeField = MakeOSType("Size");
const IDType kSizePopup = MakeOSType("PUSZ");
const IDType kSwatch = MakeOSType("clor");
const IDType kSample = MakeOSType("smpl");

// Kept out of the table below because it has no bit of its own: it stands for face 0.
const IDType kPlainBox = MakeOSType("Plai");
struct FaceBox {
    IDType id;
    unsigned char bit;
};
// Face 5, for example, is Bold and Ulin (1 + 4). No box carries bit 128, so a face read back from
// the boxes never has it.
const FaceBox kFaceBoxes[] = { { MakeOSType("Bold"), 1 },  { MakeOSType("Ital"), 2 },  { MakeOSType("Ulin"), 4 },
                               { MakeOSType("Olin"), 8 },  { MakeOSType("Shad"), 16 }, { MakeOSType("Cond"), 32 },
                               { MakeOSType("Xten"), 64 } };

// The font popup: items 1 and 2 stand for the system and the application
// font, item 3 is a separator, the names follow.
constexpr short kSystemFontItem = 1;
constexpr short kApplicationFontItem = 2;
constexpr short kFontSeparatorItem = 3;
constexpr short kFirstFontNameItem = 4;

// The classic fonts, listed before the installed families.
const short kClassicFonts[] = { kFontIDNewYork,  kFontIDGeneva,      kFontIDMonaco,  kFontIDVenice,
                                kFontIDLondon,   kFontIDAthens,      kFontIDSanFrancisco, kFontIDToronto,
                                kFontIDCairo,    kFontIDLosAngeles,  kFontIDTimes,   kFontIDHelvetica,
                                kFontIDCourier,  kFontIDSymbol,      kFontIDTaliesin };

// Where the colour picker opens (global coordinates) and what it asks.
constexpr Point kPickerPlace { 100, 100 };
const char* const kPickerPrompt = "Pick color";

IDType IdentifierOf(TEventHandler* source)
{
    // The cast gives null for a null source as well as for a handler that is no view, so both end
    // as kNoIdentifier.
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : kNoIdentifier;
}

} // namespace

// ---- TRadioCheckBox -------------------------------------------------------------

void TRadioCheckBox::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // These two events end here and do not reach TCheckBox. TStyleCluster::DoEvent sends them to
    // keep this box in step with the others.
    if (eventNumber == kTurnOn)
        SetState(true, true);
    else if (eventNumber == kTurnOff)
        SetState(false, true);
    else
        TCheckBox::DoEvent(eventNumber, source, event);
}

// ---- TStyleCluster --------------------------------------------------------------

unsigned char TStyleCluster::GetStyle() const
{
    auto* plain = dynamic_cast<TCheckBox*>(FindSubView(kPlainBox));
    // 'Plai' outranks the other boxes: while it is on, their states are not even read. Without
    // such a box the bits alone decide.
    if (plain && plain->IsOn())
        return 0;
    unsigned char face = 0;
    for (const FaceBox& b : kFaceBoxes)
        if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(b.id)); box && box->IsOn())
            face |= b.bit;
    return face;
}

void TStyleCluster::SetStyle(unsigned char face, bool redraw)
{
    if (auto* plain = dynamic_cast<TCheckBox*>(FindSubView(kPlainBox)))
        plain->SetState(face == 0, redraw);
    // Every box, so that no box of an earlier face stays on.
    for (const FaceBox& b : kFaceBoxes)
        if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(b.id)))
            box->SetState((face & b.bit) != 0, redraw);
}

void TStyleCluster::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto& subviews = GetSubViews();
    auto* box = dynamic_cast<TCheckBox*>(source);
    // Only a box directly in this cluster counts. A hit from anywhere else skips to the base class
    // call below.
    if (eventNumber == kStyleCheckBoxHit && box && std::find(subviews.begin(), subviews.end(), box) != subviews.end()) {
        if (TView* plain = FindSubView(kPlainBox)) {
            // The box must already show its state after the click. With Bold and Ital on, turning
            // Bold off finds Ital still on and leaves 'Plai' alone; turning Ital off as well finds
            // no box on, and 'Plai' is turned on.
            if (!box->IsOn()) {
                const bool anyOn = std::any_of(subviews.begin(), subviews.end(), [](TView* v) {
                    auto* b = dynamic_cast<TCheckBox*>(v);
                    return b && b->IsOn();
                });
                if (!anyOn)
                    plain->DoEvent(TRadioCheckBox::kTurnOn, this, event);
            } else {
                plain->DoEvent(TRadioCheckBox::kTurnOff, this, event);
            }
        }
    }
    // The base class gets every event, and only after 'Plai' has been settled, so whatever it does
    // with the event finds the boxes consistent.
    TCluster::DoEvent(eventNumber, source, event);
}

// ---- The shared rules ------------------------------------------------------------------

void EnableFontMenuItems()
{
    if (MenuRef menu = GetMenuHandle(kFontPopupMenuID)) {
        EnableMenuItem(menu, kSystemFontItem);
        EnableMenuItem(menu, kApplicationFontItem);
    }
}

// Works only on a popup with exactly the two fixed items and the separator, so a second call adds
// nothing once names have been appended.
void FillFontPopup(TPopup* fonts)
{
    // A resource that lists fonts of its own keeps them.
    if (!fonts || fonts->GetNumberOfItems() != kFontSeparatorItem)
        return;
    std::vector<QString> listed;
    auto add = [&](const CStr255_AC& name) {
        // An empty name, as from a font number that has no name, would become a blank item.
        if (name.Length() == 0)
            return;
        // Names are compared without regard to case, so two spellings of one family give one item,
        // in the spelling that came first.
        const QString key = QString::fromStdString(name.ToUtf8()).toCaseFolded();
        if (std::find(listed.begin(), listed.end(), key) != listed.end())
            return;
        listed.push_back(key);
        fonts->AppendItem(name);
    };
    // The order matters: a classic font that is also installed keeps its place here, and the later
    // duplicate is dropped.
    for (short number : kClassicFonts) {
        Str255 name {};
        GetFontName(number, name);
        add(CStr255_AC(name));
    }
    for (const QDFontEntry& entry : QDInstalledFonts())
        add(CStr255_AC::FromUtf8(entry.family));
    // The separator stands for no font and cannot be chosen.
    fonts->SetItemEnabled(kFontSeparatorItem, false);
}

void ShowTextStyleControls(TView* root, const tTextInfo& style)
{
    if (auto* cluster = dynamic_cast<TStyleCluster*>(root->FindSubView(kStyleCluster)))
        cluster->SetStyle(static_cast<unsigned char>(style.face & 0xFF), true);

    if (auto* just = dynamic_cast<TCluster*>(root->FindSubView(kJustCluster))) {
        const IDType choice = style.justification == 0 ? kJustLeft : style.justification == 1 ? kJustCentre : kJustRight;
        if (auto* radio = dynamic_cast<TRadio*>(just->FindSubView(choice)))
            radio->SetState(true, true);
        // Set apart from the radio, so the cluster takes the choice even when the radio itself is
        // not found.
        just->SetCurrentChoice(choice);
    }

    if (auto* fonts = dynamic_cast<TPopup*>(root->FindSubView(kFontPopup))) {
        // Fonts 0 and 1 have fixed items. Any other font has to be found by name, since the items
        // carry no font numbers; GetFontNumOfPopup makes the same split on the way back.
        if (style.font == 0) {
            fonts->SetCurrentItem(kSystemFontItem, true);
        } else if (style.font == 1) {
            fonts->SetCurrentItem(kApplicationFontItem, true);
        } else {
            Str255 raw {};
            GetFontName(style.font, raw);
            const CStr255_AC name(raw);
            // The length test is part of the loop condition so that a font without a name matches
            // no item and the popup stays put.
            for (short item = kFirstFontNameItem; name.Length() > 0 && item <= fonts->GetNumberOfItems(); ++item) {
                CStr255_AC text;
                fonts->GetItemText(item, text);
                if (text == name) {
                    fonts->SetCurrentItem(item, true);
                    break;
                }
            }
        }
    }

    if (auto* size = dynamic_cast<TNumberText*>(root->FindSubView(kSizeField)))
        size->SetValue(style.size, true);

    if (auto* sizes = dynamic_cast<TPopup*>(root->FindSubView(kSizePopup))) {
        Str255 raw {};
        NumToString(style.size, raw);
        const CStr255_AC wanted(raw);
        // Falling back on item 1 changes only the popup: 'Size' above still shows the real size,
        // such as 13 when no preset reads 13.
        short chosen = 1;
        // Runs from the last item to the first, so if two items show the same size the later one
        // is chosen.
        for (short item = sizes->GetNumberOfItems(); item >= 1; --item) {
            CStr255_AC text;
            sizes->GetItemText(item, text);
            if (text == wanted) {
                chosen = item;
                break;
            }
        }
        sizes->SetCurrentItem(chosen, true);
    }

    // The swatch holds no colour of its own. Redrawing it leads to PaintTextStyleSwatch, which
    // reads the colour from the style.
    if (TView* swatch = root->FindSubView(kSwatch))
        swatch->ForceRedraw();
}

short GetFontNumOfPopup(TView* fontPopup)
{
    auto* popup = dynamic_cast<TPopup*>(fontPopup);
    if (!popup)
        return -1;
    const short item = popup->GetCurrentItem();
    if (item == kSystemFontItem)
        return 0;
    if (item == kApplicationFontItem)
        return 1;
    // Catches the separator and also any item number below 1.
    if (item < kFirstFontNameItem)
        return -1;
    CStr255_AC name;
    popup->GetItemText(item, name);
    short number = 0;
    // A name that matches no font yields 0, the same number as the system font.
    GetFNum(name.Data(), &number);
    return number;
}

bool DoTextStyleControlEvent(TView* root, tTextInfo& style, TEventHandler* source)
{
    // The identifier of the source alone decides; the event number is not passed in, so any event
    // from one of these controls applies its current value.
    const IDType id = IdentifierOf(source);
    if (id == kSwatch) {
        RGBColor picked { style.red, style.green, style.blue };
        // The picker works on a copy, so cancelling leaves the style's colour as it was.
        if (PickSwatchColor(picked)) {
            style.red = picked.red;
            style.green = picked.green;
            style.blue = picked.blue;
            if (auto* view = dynamic_cast<TView*>(source))
                view->ForceRedraw();
        }
    } else if (id == kSizePopup) {
        CStr255_AC text;
        if (auto* sizes = dynamic_cast<TPopup*>(source))
            sizes->GetItemText(sizes->GetCurrentItem(), text);
        long size = 0;
        // The item's text is itself the size: an item reading "24" sets style.size to 24, and
        // 'Size' is then updated to match.
        StringToNum(text.Data(), &size);
        style.size = static_cast<short>(size);
        if (auto* field = dynamic_cast<TNumberText*>(root->FindSubView(kSizeField)))
            field->SetValue(size, true);
    } else if (id == kFontPopup) {
        style.font = GetFontNumOfPopup(dynamic_cast<TView*>(source));
    } else if (id == kJustLeft) {
        style.justification = 0;
    } else if (id == kJustCentre) {
        style.justification = 1;
    } else if (id == kJustRight) {
        // ShowTextStyleControls turns -1 back into 'jrgt', so the choice survives a round trip.
        style.justification = -1;
    } else {
        // The face boxes end up here too; their changes are taken by ReadTextStyleFace.
        return false;
    }
    return true;
}

bool PickSwatchColor(RGBColor& color)
{
    // A separate start colour is needed because `color` is also where GetColor writes its result.
    const RGBColor start = color;
    return GetColor(kPickerPlace, CStr255_AC(kPickerPrompt).Data(), &start, &color);
}

void ReadTextStyleFace(const TView* root, tTextInfo& style, EventNumber eventNumber)
{
    // The source is not checked: a hit from some other box just reads the same face again. Without
    // a style cluster the face keeps its value.
    if (eventNumber != kStyleCheckBoxHit && eventNumber != kStyleRadioHit)
        return;
    if (auto* cluster = dynamic_cast<TStyleCluster*>(root->FindSubView(kStyleCluster)))
        style.face = cluster->GetStyle();
}

void PaintTextStyleSwatch(TView* root, const tTextInfo& style)
{
    TView* swatch = root->FindSubView(kSwatch);
    if (!swatch || !swatch->Focus())
        return;
    const Rect r = swatch->GetExtent().ToRect();
    const RGBColor color { style.red, style.green, style.blue };
    RGBForeColor(&color);
    PaintRect(&r);
    // Black is put back so that later drawing does not come out in the swatch's colour.
    ForeColor(blackColor);
    // Focusing the swatch moved the drawing to its coordinates; without this, whatever `root`
    // draws next would land in the wrong place.
    root->Focus();
}

// ---- TNewFontStyleSettingsView -----------------------------------------------------------

TNewFontStyleSettingsView::~TNewFontStyleSettingsView() = default;

void TNewFontStyleSettingsView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    EnableFontMenuItems();
    FillFontPopup(dynamic_cast<TPopup*>(FindSubView(kFontPopup)));
}

void TNewFontStyleSettingsView::SetStyleInfo(tTextInfo style)
{
    // Stored first, because DrawSample takes its style from fStyle and not from an argument.
    fStyle = style;
    DrawSample();
    ShowTextStyleControls(this, fStyle);
}

tTextInfo TNewFontStyleSettingsView::GetStyleInfo()
{
    // Read from the boxes at the time of the call, so the face is current even if no event
    // reported a change. The result is kept in fStyle, which is why this method is not const.
    if (auto* cluster = dynamic_cast<TStyleCluster*>(FindSubView(kStyleCluster)))
        fStyle.face = cluster->GetStyle();
    return fStyle;
}

void TNewFontStyleSettingsView::DrawSample()
{
    auto* sample = dynamic_cast<TStaticText*>(FindSubView(kSample));
    if (!sample)
        return;
    TextStyle style;
    // Only the low byte of the face is used, the same part that ShowTextStyleControls hands to the
    // boxes.
    style.font = ViewFont { fStyle.font, fStyle.size, SInt16(fStyle.face & 0xFF) };
    style.color = RGBColor { fStyle.red, fStyle.green, fStyle.blue };
    // The text is taken off and set again so that all of it takes the style.
    CStr255_AC text;
    sample->GetText(text);
    sample->SetText(CStr255_AC(), false);
    sample->SetTextStyle(style, true);
    sample->SetText(text, true);
}

void TNewFontStyleSettingsView::Draw(const CLongRect_AC& area)
{
    // The base class draws first so that it cannot cover the painted swatch.
    TView::Draw(area);
    PaintTextStyleSwatch(this, fStyle);
}

void TNewFontStyleSettingsView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The result is ignored on purpose of the flow below: handled or not, each event redraws the
    // sample and is passed on. The style is updated before that, so a handler further along that
    // calls GetStyleInfo sees the change.
    DoTextStyleControlEvent(this, fStyle, source);
    ReadTextStyleFace(this, fStyle, eventNumber);
    DrawSample();
    TEventHandler::DoEvent(eventNumber, source, event);
}

void RegisterNewFontStyleSettingsViewClasses()
{
    // The string has to match the class name that view resources use to ask for this view.
    RegisterViewClass<TNewFontStyleSettingsView>("TNewFontStyleSettingsView");
}
