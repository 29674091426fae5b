#pragma once
// The print toolbar ('swmd'): a floating window below the thumbnail window
// that gathers what the operator needs to print the sitting: the printer and
// canvas chooser ('layo'), print and preview buttons and menus, the package
// popup, the print-mode tabs or popup, the spooler and the way back to the
// main window. Each button and menu choice becomes a call on the preview
// window. The preview preference `level` chooses its view resource: 1206
// (level 3), 1210 (level 1) or 1233 (level 4, the school toolbar); other
// levels have no toolbar.
//
// TPrintToolbarSchoolWindow adds one button and one quantity field per
// package (at most 50), so that an order can be entered beside the picture.
//
// The controls whose work is not part of the application yet (the customer
// e-mail entry) are dimmed in the view resources; reaching them anyway logs
// and does nothing. 'edpr' and item 3 of 'pop7' open the edit strings window
// of the predefined texts; items 4 and 5 of 'pop6' open the template editor
// on the canvas's template and on the page's chroma-key template.
//
// Main thread only.

#include "foundation/WindowBases.h"

#include "files/Files.h"

class TPreviewImageWindow;

inline constexpr IDType kPrintToolbarIdentifier = MakeOSType("swmd");
inline constexpr short kPrintToolbarLevel3View = 1206;
inline constexpr short kPrintToolbarLevel1View = 1210;
inline constexpr short kPrintToolbarLevel4View = 1233;
// The package popup and the canvas-or-package popup (item 1 canvas, item 2
// package) of every toolbar.
inline constexpr IDType kToolbarPackagePopupID = MakeOSType("pack");
inline constexpr IDType kToolbarPrintChoiceID = MakeOSType("chse");
inline constexpr short kPrintToolbarStrings = 4010;
inline constexpr short kLaunchSpoolerAlert = 1062;
inline constexpr short kMaxToolbarPackages = 50;

// The view resource of the toolbar for a `level`, 0 for none.
short PrintToolbarViewFor(short level);

class TPrintToolbarWindow : public TAlignWindow {
public:
    TPrintToolbarWindow() = default;
    TPrintToolbarWindow(const TPrintToolbarWindow&) = default;
    TPrintToolbarWindow* Clone() const override { return new TPrintToolbarWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Move bounds, the return button's text, the tab panels and the package
    // popup's range.
    void DoPostCreate(TDocument* itsDocument) override;

    // Below the thumbnail window and the preview window's top controls
    // (getPrintToolbarWindowOffset).
    CPoint_AC GetOffset() override;
    // Unless the operator left it somewhere (a restored place that is none of
    // these, kept with the toolbar's size now, or a move since): on the chroma-key page of mode
    // 5 in the column the page leaves at the right of the screen, in the
    // other modes where its view resource places it (on the left below the
    // strip; in mode 6 over the top of the template list, left of the page).
    // The school toolbar, too tall for the top of the template list, stands
    // on the right in mode 6 as well.
    void PlaceForMode(short mode);
    virtual void Setup() { }
    // The plain toolbar answers the key unchanged.
    virtual short DoFKeyEvent(short key) { return key; }
    virtual void Reset() { }
    virtual void BeginPreview(const FSSpec&) { }
    virtual void EndPreview(const FSSpec&) { }

    void SetPreviewImagesWindow(TPreviewImageWindow* window) { fPreviewWindow = window; }
    TPreviewImageWindow* GetPreviewImagesWindow() const { return fPreviewWindow; }

private:
    // The frame the toolbar was last placed at for a mode; another frame
    // since is the operator's.
    bool fPlacedForMode { false };
    CLongRect_AC fPlaceForMode;

    void HandleControl(IDType id, EventNumber eventNumber, TEventHandler* source, TEvent* event);
    void HandleMenuChoice(IDType id, short item);
    // Queues the image to print in the print queue window (made when
    // missing); with the mode test, modes 3 and 5 refuse.
    void AddToPrintQueue(bool modeTest);
    // Shows the panel of the current tab of 'tab1', hides the other.
    void ShowTabPanel();
    void PrintCanvas(bool preview, bool saveToFile, bool background, bool priority);
    // The XML job of the input handler's current image on the current canvas,
    // through the print handler of the current printer.
    void WriteXMLPrintJob();
    // The template editor in the preview window's place ('tmpl': the current
    // canvas's template; 'tmp2': the page's chroma-key template, after the
    // drop page's tool window closed); the preview window comes back when
    // the editor closes. A missing file: message 3 of list 4600.
    void EditTemplate(OSType kind);
    void Preview(short highResolution);
    void BringUpSpooler();
    void ReturnToMain();

    TPreviewImageWindow* fPreviewWindow { nullptr };
    TView* fPanels[2] { nullptr, nullptr };
};

class TPrintToolbarSchoolWindow : public TPrintToolbarWindow {
public:
    TPrintToolbarSchoolWindow() = default;
    TPrintToolbarSchoolWindow(const TPrintToolbarSchoolWindow&) = default;
    TPrintToolbarSchoolWindow* Clone() const override { return new TPrintToolbarSchoolWindow(*this); }

    // The toolbar's, then the package grid fitted to the screen
    // (FitPackagesToScreen).
    void DoPostCreate(TDocument* itsDocument) override;
    // The package buttons show the package names; the buttons beyond the
    // packages show "Unavailable", dimmed, without a quantity field.
    void Setup() override;
    // F-key n raises quantity n by one (lowers it while Option is held,
    // never below 0); a key without a shown field changes nothing.
    short DoFKeyEvent(short key) override;
    // Every shown quantity becomes 0.
    void Reset() override;
    // The image's order file into the shown quantity fields; without an
    // order file, Reset.
    void BeginPreview(const FSSpec& image) override;
    // The quantity fields of the packages (at least the first) into the
    // image's order file; the other slots order 0.
    void EndPreview(const FSSpec& image) override;

    // The identifiers of package k's button and quantity field.
    static IDType PackageButtonID(short k);
    static IDType QuantityFieldID(short k);

private:
    // The column holds two packages a row; on a screen too low for it
    // below the strip, the rows take as many as the screen's width holds (up
    // to ten), and the toolbar widens to them.
    void FitPackagesToScreen();
};

// Set while the preview window prints packages rather than canvases.
extern short gStartAsPrintPackage;

void RegisterPrintToolbarClasses();
