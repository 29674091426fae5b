// The order list of the till's reply file: records ended by "~", fields by
// ","; what the checkout takes stays within its 30 lines of 20 fields.
#include "FuzzSupport.h"

#include "orders/PointOfSale.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::Home();
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    std::vector<TPOSReplyRecord> records;
    std::string refusal;
    if (ParsePOSReplyOrderList(list, records, refusal)) {
        if (records.size() > 30)
            __builtin_trap();
        for (const TPOSReplyRecord& record : records)
            if (record.empty() || record.size() > 20)
                __builtin_trap();
    } else if (!records.empty() || refusal.empty()) {
        __builtin_trap(); // a refused reply gives no records and says why
    }
    return 0;
}
