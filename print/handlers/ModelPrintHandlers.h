#pragma once
// The print handlers of the printer models: Sony, Kodak, Fuji and the system
// printer. They differ from the base handler only in the model fields their
// InitializePrinterSettings sets and in the colour settings their
// GetPrintSettings hands to the background job; pages are rendered and
// output by the base.

#include "print/handlers/TVorlPrintHandler.h"

// The colour values of a Sony print, filled by the Sony
// SetColorSettingsForPrinter.
struct mySonyColorInfo {
    SInt16 red { 0 };
    SInt16 green { 0 };
    SInt16 blue { 0 };
    SInt16 dark { 0 };
    SInt16 light { 0 };
    SInt16 gamma { 0 };
    SInt16 sharpness { 0 };
    SInt16 doLaminate { 0 };     // 1 when the lamination type is above 1
    SInt16 laminationType { 0 };
};
static_assert(sizeof(mySonyColorInfo) == 18);

extern mySonyColorInfo gMySonyColorInfo;

// ---- Sony --------------------------------------------------------------------------

class TSonyPrintHandler : public TVorlPrintHandler {
public:
    void InitializePrinterSettings() override;
    // `values` is a Sony colour-adjust record (myUpdColorAdjustInfo2) from
    // its `red` value record on: red, green, blue, dark and light, gamma,
    // sharpness and the lamination of `useLaminationType` go into
    // gMySonyColorInfo (the lamination also into the print-image-info
    // record). Answers &gMySonyColorInfo.
    void* SetColorSettingsForPrinter(void* values) override;
};

class TSony8800PrintHandler : public TSonyPrintHandler {
public:
    void InitializePrinterSettings() override;
    tPrintSettings* GetPrintSettings() override;
};

class TSony8800dpi300PrintHandler : public TSony8800PrintHandler {
public:
    void InitializePrinterSettings() override;
};

class TSony5500PrintHandler : public TSonyPrintHandler {
public:
    void InitializePrinterSettings() override;
    tPrintSettings* GetPrintSettings() override;
};

class TSony1500PrintHandler : public TSonyPrintHandler {
public:
    void InitializePrinterSettings() override;
};

class TSonyD50PrintHandler : public TSonyPrintHandler {
public:
    void InitializePrinterSettings() override;
    tPrintSettings* GetPrintSettings() override;
};

class TSonyDR100PrintHandler : public TSonyPrintHandler {
public:
    void InitializePrinterSettings() override;
    tPrintSettings* GetPrintSettings() override;
};

class TSonyDR150PrintHandler : public TSonyPrintHandler {
public:
    void InitializePrinterSettings() override;
    tPrintSettings* GetPrintSettings() override;
};

// ---- Kodak -------------------------------------------------------------------------

// The Kodak models always ask the spooler for their colour settings, carry
// no colour record, and laminate as the Kodak switches say.
class TKodakPrintHandler : public TVorlPrintHandler {
public:
    void InitializePrinterSettings() override;
    tPrintSettings* GetPrintSettings() override;
};

class TKodakXLS8600PrintHandler : public TKodakPrintHandler {
public:
    void InitializePrinterSettings() override;
};

class TKodakDS8650PrintHandler : public TKodakPrintHandler {
public:
    void InitializePrinterSettings() override;
};

class TKodakDS8657PrintHandler : public TKodakPrintHandler {
public:
    void InitializePrinterSettings() override;
};

// ---- Fuji --------------------------------------------------------------------------

// The Fuji models print at the canvas's resolution (200 dpi without one).
class TFujiPrintHandler : public TVorlPrintHandler {
public:
    void InitializePrinterSettings() override;
    // Answers `values` unchanged.
    void* SetColorSettingsForPrinter(void* values) override;
};

class TFuji3000PrintHandler : public TFujiPrintHandler {
public:
    void InitializePrinterSettings() override;
    tPrintSettings* GetPrintSettings() override;
};

// Also the handler of the Pictrography 3500, which prints with the
// Pictrography 4000's settings.
class TFuji4000PrintHandler : public TFujiPrintHandler {
public:
    void InitializePrinterSettings() override;
    tPrintSettings* GetPrintSettings() override;
};

// ---- The system printer ------------------------------------------------------------

class TChooserPrintHandler : public TVorlPrintHandler {
public:
    void InitializePrinterSettings() override;
};
