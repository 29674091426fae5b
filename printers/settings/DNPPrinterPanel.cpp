/*
 * Moves one DNP printer model's settings between a global record and the panel's controls. fModel
 * picks the record through Record(), SetSettings fills the controls from it and GetSettings stores
 * them back. There is no working copy, so what GetSettings or SetFactorySettings writes counts at
 * once.
 */
#include "printers/settings/DNPPrinterPanel.h"

#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/PrinterPanelRules.h"
#include "prefs/PanelControls.h"

#include "framework/ViewResources.h"

#include <iterator>

namespace {

constexpr IDType kSharpness = MakeOSType("shar");
constexpr IDType kResolution = MakeOSType("reso");
constexpr IDType kLamination = MakeOSType("lami");

// In the order of the model popup's items: item 3 is entry 2, the DS-RX1.
tDNPPrinterSettings* (*const kModelRecords[])() = {
    getMyDNPDS40PrinterPrefs,  getMyDNPDS80PrinterPrefs,  getMyDNPDSRX1PrinterPrefs,
    getMyDNPDS620PrinterPrefs, getMyDNPDS820PrinterPrefs, getMyDNPQW410PrinterPrefs,
};

} // namespace

TDNPPrinterPrefs::~TDNPPrinterPrefs()
{
    GetSettings();
}

tDNPPrinterSettings* TDNPPrinterPrefs::Record() const
{
    // Any other item stands for the DS40.
    const bool listed = fModel >= 1 && fModel <= SInt16(std::size(kModelRecords));
    return kModelRecords[listed ? fModel - 1 : 0]();
}

void TDNPPrinterPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    SetCoreImageColorControlLimits(this);
    // A clone carries its source's fModel, so it is set again before SetSettings, which finds its
    // record through it.
    fModel = 1;
    SetSettings();
}

void TDNPPrinterPrefs::SetSettings()
{
    tDNPPrinterSettings& record = *Record();
    SetPanelPopupItem(this, kSharpness, record.sharpness);
    SetPanelPopupItem(this, kResolution, record.resolution);
    SetPanelPopupItem(this, kLamination, record.lamination);
    ShowCoreImageColorControls(this, record.cocoaColor);
    // The texts go last: each is made from its control, which must hold the new value by then.
    for (IDType id : kCoreImageColorControlIDs)
        ShowPanelValueBeside(FindSubView(id));
}

tDNPPrinterSettings* TDNPPrinterPrefs::GetSettings()
{
    tDNPPrinterSettings* record = Record();
    record->resolution = GetPanelPopupItem(this, kResolution, record->resolution);
    record->sharpness = GetPanelPopupItem(this, kSharpness, record->sharpness);
    record->lamination = GetPanelPopupItem(this, kLamination, record->lamination);
    ReadCoreImageColorControls(this, record->cocoaColor);
    return record;
}

void TDNPPrinterPrefs::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    DoModelPanelEvent(this, fModel, eventNumber, source, event);
}

void TDNPPrinterPrefs::SetFactorySettings()
{
    setMyDNPPrinterPrefToFactoryDefaults(Record());
    // Without this the controls would keep the old values, and the next GetSettings would store
    // them over the factory ones.
    SetSettings();
}

void RegisterDNPPrinterPanelClasses()
{
    RegisterViewClass<TDNPPrinterPrefs>("TDNPPrinterPrefs");
}
