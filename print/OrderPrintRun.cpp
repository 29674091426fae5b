/*
 * Wraps the general print handler in two small classes, so that a batch loop can print orders or
 * one canvas through an abstract run. The constructor sets up the request once, and each print
 * call reuses it with a new image number, and for orders new order data. The Make functions create
 * the runs with new, so the caller has to delete them.
 */
#include "print/OrderPrintRun.h"

#include "print/TGeneralPrintHandler.h"
#include "sittings/OrderPrintRuns.h"
#include "capture/TCameraHandler.h"
#include "sittings/CurrentCameraHandler.h"

namespace {

class TGeneralOrderPrintRun final : public TOrderPrintRun {
public:
    TGeneralOrderPrintRun() { fRequest.PrintWhat(cPrint_Order, true, false); }

    short PrintOrder(tStudentOrderStruct* order, short imageNumber) override
    {
        // Set before Print because the handler's PrintOrder answers -1 when it has no order data.
        fRequest.SetPrintOrderData(order);
        fRequest.SetImageNumberToPrint(imageNumber);
        const short err = fRequest.Print();
        // The order belongs to the caller's loop; the request keeps no address of it.
        fRequest.SetPrintOrderData(nullptr);
        return err;
    }

private:
    TGeneralPrintHandler fRequest;
};

class TGeneralCanvasPrintRun final : public TCanvasPrintRun {
public:
    TGeneralCanvasPrintRun(const tNewCanvasSizesVersion14& canvas, short printerType)
    {
        fRequest.PrintWhat(cPrint_Canvas, true, false);
        fRequest.SetCanvasToPrint(&canvas, printerType);
    }

    short PrintImage(short imageNumber) override
    {
        fRequest.SetImageNumberToPrint(imageNumber);
        return fRequest.Print();
    }

private:
    TGeneralPrintHandler fRequest;
};

} // namespace

TCanvasPrintRun* MakeCanvasPrintRun(const tNewCanvasSizesVersion14& canvas, short printerType)
{
    return new TGeneralCanvasPrintRun(canvas, printerType);
}

void SetCameraFaceStudent(const CStr255_AC& student)
{
    if (TCameraHandler* camera = getCurrentCameraHandler())
        camera->SetCurrentStudent(student);
}

TOrderPrintRun* MakeOrderPrintRun()
{
    return new TGeneralOrderPrintRun;
}
