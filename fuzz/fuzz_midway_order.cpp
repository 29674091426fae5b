// The till's midway-order file and the ticket beside an image: the input is
// read as an order (its editable texts taken over; no sitting is open, so
// nothing prints) and as the ticket's crop.
#include "FuzzSupport.h"

#include "orders/MidwayOrders.h"

#include <QString>

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    static const std::string folder = vorlfuzz::Home() + "/midway";
    static const bool made = [] {
        std::filesystem::create_directories(folder);
        return true;
    }();
    (void)made;
    const std::string order = folder + "/order.plist";
    const std::string ticket = folder + "/IMG_0001.JPG.ticket";
    vorlfuzz::WriteFile(order, data, size);
    vorlfuzz::WriteFile(ticket, data, size);
    (void)getDictionary(order.c_str());
    getZoomShiftInfo(QString::fromStdString(ticket));
    vorlfuzz::RemoveFile(order);
    vorlfuzz::RemoveFile(ticket);
    return 0;
}
