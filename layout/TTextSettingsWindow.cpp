#include "layout/TTextSettingsWindow.h"

#include "layout/TLayoutView.h"
#include "layout/TTextObject.h"

#include "base/CStr255_AC.h"
#include "base/TextUtils.h"
#include "framework/ColorPicker.h"
#include "framework/Menus.h"
#include "graphics/Fonts.h"
#include "graphics/QuickDraw.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

const IDType kTextField = MakeOSType("txtf");
const IDType kRotationPopup = MakeOSType("rota");
const IDType kNotForPrintBox = MakeOSType("notp");
const IDType kPrintFormPopup = MakeOSType("prwh");
const IDType kStyleCluster = MakeOSType("Styl");
const IDType kJustCluster = MakeOSType("Just");
const IDType kJustLeft = MakeOSType("jlft");
const IDType kJustCentre = MakeOSType("jcen");
const IDType kJustRight = MakeOSType("jrgt");
const IDType kFontPopup = MakeOSType("PUFN");
const IDType kSizeField = MakeOSType("Size");
const IDType kSizePopup = MakeOSType("PUSZ");
const IDType kSwatch = MakeOSType("clor");

const IDType kPlainBox = MakeOSType("Plai");
struct FaceBox {
    IDType id;
    unsigned char bit;
};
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

constexpr short kRotations[] = { 0, 90, 180, 270 };

} // namespace

// ---- TRadioCheckBox -------------------------------------------------------------

void TRadioCheckBox::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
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
    if (eventNumber == TTextSettingsWindow::kCheckBoxHit && box
        && std::find(subviews.begin(), subviews.end(), box) != subviews.end()) {
        if (TView* plain = FindSubView(kPlainBox)) {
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
    TCluster::DoEvent(eventNumber, source, event);
}

// ---- TFontStyleSettingsView ----------------------------------------------------------

void TFontStyleSettingsView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    TWindow* window = GetWindow();
    if ((id == TSettingsWindow::kApplyButton || id == TSettingsWindow::kRevertButton) && window)
        window->DoEvent(eventNumber, source, event);
    else
        TView::DoEvent(eventNumber, source, event);
}

// ---- TTextSettingsWindow ---------------------------------------------------------------

TTextSettingsWindow::TTextSettingsWindow()
{
    if (MenuRef menu = GetMenuHandle(kFontMenuID)) {
        EnableMenuItem(menu, kSystemFontItem);
        EnableMenuItem(menu, kApplicationFontItem);
    }
}

TTextSettingsWindow::TTextSettingsWindow(const TTextSettingsWindow& other) = default;

TTextSettingsWindow::~TTextSettingsWindow() = default;

void TTextSettingsWindow::DoPostCreate(TDocument* itsDocument)
{
    TSettingsWindow::DoPostCreate(itsDocument);
    TPopup* fonts = Popup(kFontPopup);
    if (!fonts)
        return;
    // A resource that lists fonts of its own keeps them.
    if (fonts->GetNumberOfItems() != kFontSeparatorItem)
        return;
    // The classic fonts, then every installed family not named yet.
    std::vector<QString> listed;
    auto add = [&](const CStr255_AC& name) {
        if (name.Length() == 0)
            return;
        const QString key = QString::fromStdString(name.ToUtf8()).toCaseFolded();
        if (std::find(listed.begin(), listed.end(), key) != listed.end())
            return;
        listed.push_back(key);
        fonts->AppendItem(name);
    };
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
    if (TPopup* popup = Popup(kRotationPopup))
        RotationOfItem(popup->GetCurrentItem(), object.fRotation);
}

void TTextSettingsWindow::ApplyStyle(TBaseTextObject& object)
{
    if (auto* size = dynamic_cast<TNumberText*>(FindSubView(kSizeField)))
        fTextStyle.size = static_cast<short>(size->GetValue());
    object.fTextInfo = fTextStyle;
}

void TTextSettingsWindow::ShowStyle(const tTextInfo& style)
{
    fTextStyle = style;
    SetTextStyleSettings();
}

void TTextSettingsWindow::ReadFaceAfter(EventNumber eventNumber)
{
    if (eventNumber != kCheckBoxHit && eventNumber != kRadioHit)
        return;
    if (auto* cluster = dynamic_cast<TStyleCluster*>(FindSubView(kStyleCluster)))
        fTextStyle.face = cluster->GetStyle();
}

void TTextSettingsWindow::ShowFlag(IDType id, short value)
{
    if (TCheckBox* box = Box(id))
        box->SetState(value != 0, true);
}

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
    if (auto* cluster = dynamic_cast<TStyleCluster*>(FindSubView(kStyleCluster)))
        cluster->SetStyle(static_cast<unsigned char>(fTextStyle.face & 0xFF), true);

    if (auto* just = dynamic_cast<TCluster*>(FindSubView(kJustCluster))) {
        const IDType choice = fTextStyle.justification == 0 ? kJustLeft
            : fTextStyle.justification == 1                 ? kJustCentre
                                                            : kJustRight;
        if (auto* radio = dynamic_cast<TRadio*>(just->FindSubView(choice)))
            radio->SetState(true, true);
        just->SetCurrentChoice(choice);
    }

    if (TPopup* fonts = Popup(kFontPopup)) {
        if (fTextStyle.font == 0) {
            fonts->SetCurrentItem(kSystemFontItem, true);
        } else if (fTextStyle.font == 1) {
            fonts->SetCurrentItem(kApplicationFontItem, true);
        } else {
            Str255 raw {};
            GetFontName(fTextStyle.font, raw);
            const CStr255_AC name(raw);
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

    if (auto* size = dynamic_cast<TNumberText*>(FindSubView(kSizeField)))
        size->SetValue(fTextStyle.size, true);

    if (TPopup* sizes = Popup(kSizePopup)) {
        Str255 raw {};
        NumToString(fTextStyle.size, raw);
        const CStr255_AC wanted(raw);
        short chosen = 1;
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

    if (TView* swatch = FindSubView(kSwatch))
        swatch->ForceRedraw();
}

short TTextSettingsWindow::GetFontNum(TView* fontPopup) const
{
    auto* popup = dynamic_cast<TPopup*>(fontPopup);
    if (!popup)
        return -1;
    const short item = popup->GetCurrentItem();
    if (item == kSystemFontItem)
        return 0;
    if (item == kApplicationFontItem)
        return 1;
    if (item < kFirstFontNameItem)
        return -1;
    CStr255_AC name;
    popup->GetItemText(item, name);
    short number = 0;
    GetFNum(name.Data(), &number);
    return number;
}

void TTextSettingsWindow::Apply()
{
    TTextObject* object = fTextObject;
    if (!object)
        return;
    if (TEditText* field = TextField(kTextField))
        field->GetText(object->fText);
    ApplyRotation(*object);
    object->DisposeTextOffscreen();
    ApplyStyle(*object);
    if (TCheckBox* box = Box(kNotForPrintBox))
        object->fNoPrintToFile = box->IsOn() ? 1 : 0;
    if (TPopup* popup = Popup(kPrintFormPopup))
        object->fCodeType = static_cast<short>(popup->GetCurrentItem() - 1);
    object->Changed(kLayoutObjectChanged, object);
}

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
    object->fExtra = fCancelCopy->fExtra;
    object->fCodeType = fCancelCopy->fCodeType;
    // The turned text is drawn from the cache: it must follow the text.
    object->DisposeTextOffscreen();
    // The boxes show what the object now holds, so that Apply keeps it.
    ShowFlag(kNotForPrintBox, object->fNoPrintToFile);
    ShowCodeType(object->fCodeType);
    ShowStyle(object->fTextInfo);
    object->Changed(kLayoutObjectChanged, object);
}

void TTextSettingsWindow::PickColor(TEventHandler* swatch)
{
    const RGBColor start { fTextStyle.red, fTextStyle.green, fTextStyle.blue };
    RGBColor picked = start;
    if (!GetColor(kPickerPlace, CStr255_AC(kPickerPrompt).Data(), &start, &picked))
        return;
    fTextStyle.red = picked.red;
    fTextStyle.green = picked.green;
    fTextStyle.blue = picked.blue;
    if (auto* view = dynamic_cast<TView*>(swatch))
        view->ForceRedraw();
}

void TTextSettingsWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const IDType id = SourceIdentifier(source);
    if (id == kApplyButton) {
        Apply();
    } else if (id == kRevertButton) {
        Revert();
    } else if (id == kSwatch) {
        PickColor(source);
    } else if (id == kSizePopup) {
        CStr255_AC text;
        if (auto* sizes = dynamic_cast<TPopup*>(source))
            sizes->GetItemText(sizes->GetCurrentItem(), text);
        long size = 0;
        StringToNum(text.Data(), &size);
        fTextStyle.size = static_cast<short>(size);
        if (auto* field = dynamic_cast<TNumberText*>(FindSubView(kSizeField)))
            field->SetValue(size, true);
    } else if (id == kFontPopup) {
        fTextStyle.font = GetFontNum(dynamic_cast<TView*>(source));
    } else if (id == kJustLeft) {
        fTextStyle.justification = 0;
    } else if (id == kJustCentre) {
        fTextStyle.justification = 1;
    } else if (id == kJustRight) {
        fTextStyle.justification = -1;
    } else if (id == kRotationPopup) {
        // Taken only by Apply.
    } else {
        TSettingsWindow::DoEvent(eventNumber, source, event);
    }
    ReadFaceAfter(eventNumber);
}

void TTextSettingsWindow::Draw(const CLongRect_AC& area)
{
    TSettingsWindow::Draw(area);
    TView* swatch = FindSubView(kSwatch);
    if (!swatch)
        return;
    const Rect r = swatch->GetFrameInWindow().ToRect();
    const RGBColor color { fTextStyle.red, fTextStyle.green, fTextStyle.blue };
    RGBForeColor(&color);
    PaintRect(&r);
    ForeColor(blackColor);
}
