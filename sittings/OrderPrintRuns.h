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
