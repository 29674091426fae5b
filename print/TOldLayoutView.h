#pragma once
// TOldLayoutView ('layo'): the printer and canvas chooser of the print
// toolbar. The printer popup 'prtr' (menu 1003) offers the printers of the
// master printer menu 1008 that are marked for use, the canvas popup 'size'
// (menu 1009) the used canvases of the chosen printer's table, and the
// offscreen picture 'pict' the current canvas's template thumbnail (drawn
// while 'vpnt' is shown, or when forced). It is the one place where the
// operator changes the current printer type, the current canvas and the
// current canvas number; after every choice it sends event 103 up its view
// chain.
//
// Choosing a printer whose table has no used canvas shows alert 3005 and
// keeps the previous printer, canvas and popup items, so that the next print
// never sends one printer's canvas to another.
//
// Main thread only.

#include "framework/View.h"

#include "base/CStr255_AC.h"

class TPopup;

inline constexpr IDType kOldLayoutViewID = MakeOSType("layo");
inline constexpr IDType kPrinterPopupID = MakeOSType("prtr");
inline constexpr IDType kCanvasPopupID = MakeOSType("size");
inline constexpr IDType kThumbnailShownViewID = MakeOSType("vpnt");
inline constexpr IDType kThumbnailPictureID = MakeOSType("pict");
inline constexpr short kNoUsedCanvasAlert = 3005;
// Sent up the view chain after every choice.
inline constexpr EventNumber mChooserChanged = 103;

class TOldLayoutView : public TView {
public:
    TOldLayoutView() = default;
    TOldLayoutView(const TOldLayoutView&) = default;
    TOldLayoutView* Clone() const override { return new TOldLayoutView(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Fills both popups and opens on gPrinterType and gCanvasSize (each
    // moved to the nearest item there is).
    void DoPostCreate(TDocument* itsDocument) override;

    // Rebuilds menu 1003 from menu 1008: the printers marked for use, one
    // separator where 1008 has separators between them (never first, never
    // two in a row). An empty result sets gPrinterType to 0.
    void SetupPrinterMenu();
    // Refills the canvas popup from gPrinterType's table; alert 3005 when it
    // stays empty and `type` is not 0.
    void SetupCanvasMenu(short type);
    // The first printer popup item whose text is `name`, or 0.
    short FindStringInPrinterMenu(CStr255_AC name);
    // Makes the canvas of canvas popup item `item` current (the first record
    // of `type`'s table bearing its name) and stores the item and the
    // canvas's table index. An item that names no record changes nothing.
    void CalculateCanvasSize(short type, short item, bool force);
    void DrawTemplateThumbnail(bool force);

    short GetPrinterItem() const { return fPrinterItem; }
    short GetCanvasItem() const { return fCanvasItem; }

private:
    TPopup* Popup(IDType identifier) const;

    short fPrinterItem { 0 };
    short fCanvasItem { 0 };
};

void RegisterOldLayoutViewClass();
