#pragma once
// The factory canvases of the printers: each function writes its printer's
// factory list into the printer's table (entry k into table index k). Records
// after the last entry keep their contents, except where a function starts
// fresh (initializePrinterCanvases first). Links name the template file in
// the templates folder (gTemplateFSSpec's volume and folder id).
//
// Printer types 39, 42, 44-48 and 53-58 have no factory function: their
// factory canvases come only from a preference file.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <string>
#include <vector>

struct tNewCanvasSizesVersion14;

// dpi, isMirror 0 and isColorPrint 1 on all 40 records; nothing for null.
void setupDefaultCommonPrefs(tNewCanvasSizesVersion14* table, short dpi);

// Links the canvas to `templateFile` in the templates folder and names the
// canvas after it; sets the print mode, multiple pages and repeat (0 or 1).
// templateName is not touched.
void FillInTemplateLinks(tNewCanvasSizesVersion14* canvas, const TemplatePascalStr<32>& templateFile, short mode,
                         unsigned char repeat, short multiple);

// The shared lists; each sets dpi on all 40 records first and does nothing
// for a null table.
void setupDefaultSony8x10CanvasList(tNewCanvasSizesVersion14* table, short dpi);
void setupDefaultKodakCanvasList(tNewCanvasSizesVersion14* table, short dpi);
void setupDefaultPictrographyCanvasList(tNewCanvasSizesVersion14* table, short dpi);
void setupDefaultSonyUPD75CanvasList(tNewCanvasSizesVersion14* table, short dpi);
void setupDefaultSonyUPD8800CanvasList(tNewCanvasSizesVersion14* table, short dpi);

// A template file the factory canvases link (by its name, MacRoman), with
// the first printer type that links it and that type's resolution.
struct tFactoryTemplateLink {
    std::string name;
    short printerType { 0 };
    short dpi { 0 };
};
// Every template the factory canvases of the printer types link, each once,
// in printer-type order. The tables are not touched.
std::vector<tFactoryTemplateLink> FactoryTemplateLinks();

// One per printer type (the type in the comment).
void doSony8800FactorySettings();            // 1
void doSony5500FactorySettings();            // 2
void doSony1500FactorySettings();            // 3
void doFloppyWriteFactorySettings();         // 4
void doKodak8600XLSFactorySettings();        // 5
void doKodakDS8650FactorySettings();         // 6
void doKodakDS8657FactorySettings();         // 7
void doOSPrintCenterFactorySettings();       // 8
void doSonyR150FactorySettings();            // 9
void doSony8800dpi300FactorySettings();      // 10
void doMitsubishi9000FactorySettings();      // 11
void doPictrography3000FactorySettings();    // 12
void doPictrography4000FactorySettings();    // 13
void doCHCS1245FactorySettings();            // 15
void doCHCS9045FactorySettings();            // 16
void doPrint2FileFactorySettings();          // 17
void doSonyD50FactorySettings();             // 18
void doFujiNC600FactorySettings();           // 19
void doPictrography3500FactorySettings();    // 20
void doSonyR100FactorySettings();            // 21
void doCDWriteFactorySettings();             // 22
void doMitsubishiFactorySettings();          // 23
void doKodak6800Settings();                  // 24
void doPrintToFileSetFactorySettings(short type); // 25-28, 35, 49-52
void doKodak8500FactorySettings();           // 29
void doNoritsuNetOrderFactorySettings();     // 30
void doMitsubishi9550FactorySettings();      // 31
void doMitsubishi3020FactorySettings(short type); // 32, 36
void doKodak9810FactorySettings();           // 33
void doSonyUPD75FactorySettings();           // 34
void doSonyCX1FactorySettings();             // 37
void doOlmecOP800FactorySettings();          // 38
void doCHCS2145FactorySettings();            // 40
void doSonyUPGR700FactorySettings();         // 41
void doMitsubishi9800FactorySettings();      // 43: changes nothing
// The legacy tables.
void doSony2500FactorySettings();
void doSony2550FactorySettings();
void doSonyM55FactorySettings();
