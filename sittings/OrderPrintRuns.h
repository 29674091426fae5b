#pragma once
// The print side of the input handler's batch order runs. The print layer
// makes one request per run (registered by the application); the run hands
// it each image's order and frees it at the end.

#include "Shared Stuff/School Photography/StudentOrder.h"

class TOrderPrintRun {
public:
    virtual ~TOrderPrintRun() = default;
    // Prints `order` for image `imageNumber` of the current input handler's
    // list; the print error (0 when printed).
    virtual short PrintOrder(tStudentOrderStruct* order, short imageNumber) = 0;
};

// Makes a request set to print orders; null when printing is not available.
using OrderPrintRunMaker = TOrderPrintRun* (*)();
void setOrderPrintRunMaker(OrderPrintRunMaker maker);
OrderPrintRunMaker getOrderPrintRunMaker();

#include "framework/Window.h"

// The group-photo check window (view 1094): the name 'file' over the
// picture 'pict'; 'ok  ' and 'cncl' end it with their identifiers.
class TGroupPhotoCheckWindow : public TWindow {
public:
    TGroupPhotoCheckWindow();
    TGroupPhotoCheckWindow(const TGroupPhotoCheckWindow&) = default;
    TGroupPhotoCheckWindow* Clone() const override { return new TGroupPhotoCheckWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// ---- The canvas run for a folder's customers -------------------------------------

#include "base/CStr255_AC.h"
#include "printers/canvases/CanvasRecord.h"

// The print side of the per-customer canvas run: one request set to print
// the canvas, made by the print layer, freed by the run at its end.
class TCanvasPrintRun {
public:
    virtual ~TCanvasPrintRun() = default;
    // Prints the canvas for image `imageNumber` of the current input
    // handler's list; the print error (0 when printed).
    virtual short PrintImage(short imageNumber) = 0;
};

// Makes a request set to print `canvas` on `printerType`; null when
// printing is not available.
using CanvasPrintRunMaker = TCanvasPrintRun* (*)(const tNewCanvasSizesVersion14& canvas, short printerType);
void setCanvasPrintRunMaker(CanvasPrintRunMaker maker);
CanvasPrintRunMaker getCanvasPrintRunMaker();

// Makes `student` the current camera face's student (the capture layer's
// camera handler; registered by the application). Without a setter the run
// goes on without telling the camera.
using CurrentStudentSetter = void (*)(const CStr255_AC& student);
void setCurrentStudentSetter(CurrentStudentSetter setter);
CurrentStudentSetter getCurrentStudentSetter();

// The options of the per-customer canvas run (view 1189): the date 'date'
// and the time 'time' of the cut-off, 'rad1' (customers by name) and 'grou'
// (customer by customer). 'ok  ' and 'canc' end it with their identifiers.
class TCustomerCanvasDialog : public TWindow {
public:
    TCustomerCanvasDialog();
    TCustomerCanvasDialog(const TCustomerCanvasDialog&) = default;
    TCustomerCanvasDialog* Clone() const override { return new TCustomerCanvasDialog(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};
