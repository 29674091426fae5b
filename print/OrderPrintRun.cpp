#include "print/OrderPrintRun.h"

#include "print/TGeneralPrintHandler.h"
#include "sittings/OrderPrintRuns.h"

namespace {

class TGeneralOrderPrintRun final : public TOrderPrintRun {
public:
    TGeneralOrderPrintRun() { fRequest.PrintWhat(cPrint_Order, true, false); }

    short PrintOrder(tStudentOrderStruct* order, short imageNumber) override
    {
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

} // namespace

TOrderPrintRun* MakeOrderPrintRun()
{
    return new TGeneralOrderPrintRun;
}
