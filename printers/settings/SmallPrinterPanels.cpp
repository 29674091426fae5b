/*
 * Moves settings between the controls of the small printer panels and the global records, which
 * the panels edit directly. DoPostCreate fills the controls with SetSettings, and the destructor
 * stores them with GetSettings. The Shinko panel picks its record by fModel; the Noritsu and Olmec
 * panels share one base class that is given a record accessor and a factory function. Whatever
 * changes a record while a panel is open must call SetSettings afterwards, or the old control
 * values overwrite it when the panel goes.
 */
#include "printers/settings/SmallPrinterPanels.h"

#include "printers/settings/PrinterPanelRules.h"
#include "prefs/PanelControls.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"

namespace {

constexpr IDType kPrintMode = MakeOSType("prmd");
constexpr IDType kMatte = MakeOSType("matt");
constexpr IDType kMatteView = MakeOSType("wuma");
constexpr IDType kPrintModeView = MakeOSType("1245");
constexpr long kMatteMinimum = -25;
constexpr long kMatteMaximum = 25;

// The values are the item numbers of the model popup, so fModel serves as both.
enum : SInt16 { kModelCHCS1245 = 1, kModelCHCS9045 = 2, kModelCHCS2145 = 3 };

} // namespace

// ---- Shinko ---------------------------------------------------------------------------------

TShinkoPrinterPrefs::~TShinkoPrinterPrefs()
{
    // Runs before the base class destructor, while the view part of the panel is still whole.
    GetSettings();
}

void TShinkoPrinterPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    // The limits are set before SetSettings puts the first value into the control.
    if (auto* matte = dynamic_cast<TRangeControl*>(FindSubView(kMatte))) {
        matte->SetMinimum(kMatteMinimum, false);
        matte->SetMaximum(kMatteMaximum, false);
    }
    fModel = kModelCHCS1245;
    SetPanelPopupItem(this, kModelPopupID, fModel);
    SetSettings();
}

// Points at a global record that the panel does not own.
tShinkoPrinterSettings* TShinkoPrinterPrefs::ShownRecord() const
{
    switch (fModel) {
    case kModelCHCS1245:
        return getMyShinko1245PrinterPrefs();
    case kModelCHCS9045:
        return getMyShinko9045PrinterPrefs();
    case kModelCHCS2145:
        return getMyShinko2145PrinterPrefs();
    default:
        return nullptr;
    }
}

void TShinkoPrinterPrefs::GetSettings()
{
    tShinkoPrinterSettings* record = ShownRecord();
    if (!record)
        return;
    ReadColorAdjustFields(this, record->colorAdjust);
    // A control that the model lacks is not read, since it still holds another model's value. With
    // matte 10 set for the 1245 and the 2145 then shown, 'matt' still says 10 and must not reach
    // the 2145 record.
    if (fModel == kModelCHCS1245 || fModel == kModelCHCS2145)
        record->printMode = GetPanelPopupItem(this, kPrintMode, record->printMode);
    if (fModel == kModelCHCS1245)
        record->matte = SInt16(GetPanelValue(this, kMatte, record->matte));
}

void TShinkoPrinterPrefs::SetSettings()
{
    const tShinkoPrinterSettings* record = ShownRecord();
    if (!record)
        return;
    ShowPanelControl(this, kMatteView, fModel == kModelCHCS1245);
    ShowPanelControl(this, kPrintModeView, fModel != kModelCHCS9045);
    if (fModel != kModelCHCS9045)
        SetPanelPopupItem(this, kPrintMode, record->printMode);
    ShowColorAdjustFields(this, record->colorAdjust);
    if (fModel == kModelCHCS1245) {
        SetPanelValue(this, kMatte, record->matte);
        ShowPanelValueBeside(FindSubView(kMatte));
    }
}

void TShinkoPrinterPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // The class itself assigns fModel only in DoPostCreate; later model changes are left to this
    // shared handler.
    DoModelPanelEvent(this, fModel, eventNumber, source, event);
}

void TShinkoPrinterPrefs::SetFactorySettings()
{
    // An unknown model gives null here, which the factory function answers with false, and
    // SetSettings then returns early as well.
    setMyShinkoPrinterPrefToFactoryDefaults(ShownRecord());
    SetSettings();
}

// ---- Noritsu and Olmec -------------------------------------------------------------------------

TColorAdjustPrinterPrefs::TColorAdjustPrinterPrefs(RecordAccessor record, FactoryFunction factory)
    : fRecord(record)
    , fFactory(factory)
{
}

TColorAdjustPrinterPrefs::~TColorAdjustPrinterPrefs()
{
    GetSettings();
}

void TColorAdjustPrinterPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    SetSettings();
}

void TColorAdjustPrinterPrefs::GetSettings()
{
    // The accessor's result is used unchecked, so it must never return null; both accessors passed
    // in below return the address of a global.
    ReadColorAdjustFields(this, fRecord()->colorAdjust);
}

void TColorAdjustPrinterPrefs::SetSettings()
{
    ShowColorAdjustFields(this, fRecord()->colorAdjust);
}

void TColorAdjustPrinterPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // These panels have one model each, so there is no model-change handler to pass.
    if (!DoPrinterPanelEvent(this, eventNumber, source, nullptr))
        TPreferencesView::DoEvent(eventNumber, source, event);
}

void TColorAdjustPrinterPrefs::SetFactorySettings()
{
    fFactory(fRecord());
    // Without this the destructor would write the old control values over the factory ones.
    SetSettings();
}

TNoritsuPrinterPrefs::TNoritsuPrinterPrefs()
    : TColorAdjustPrinterPrefs(getMyNoritsuPrinterPrefs, setMyNoritsuPrinterPrefToFactoryDefaults)
{
}

TOlmecOP800PrinterPrefs::TOlmecOP800PrinterPrefs()
    : TColorAdjustPrinterPrefs(getMyOlmecOP800PrinterPrefs, setMyOlmecOP800PrinterPrefToFactoryDefaults)
{
}

void RegisterSmallPrinterPanelClasses()
{
    // TColorAdjustPrinterPrefs is not registered: it needs constructor arguments, which its two
    // subclasses supply.
    RegisterViewClass<TShinkoPrinterPrefs>("TShinkoPrinterPrefs");
    RegisterViewClass<TNoritsuPrinterPrefs>("TNoritsuPrinterPrefs");
    RegisterViewClass<TOlmecOP800PrinterPrefs>("TOlmecOP800PrinterPrefs");
}
