// The saved buffer of the customer e-mail table.
#include "foundation/EmailAddresses.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool read = Buffer2EmailStruct(reinterpret_cast<const char*>(data), size);
    // A refusal is accepted only for input shorter than kEmailBufferSize.
    if (!read && size >= kEmailBufferSize)
        __builtin_trap();
    if (size >= kEmailBufferSize) {
        // The one-argument form gets no length, so it needs a full kEmailBufferSize bytes.
        std::vector<char> copy(data, data + kEmailBufferSize);
        Buffer2EmailStruct(copy.data());
    }
    const tEmailAddresses* table = getMyEmailAddresses();
    // The length limits must hold even after a refused read.
    for (const tEmailRecord& r : table->records)
        if (r.firstName.Length() > 31 || r.lastName.Length() > 31 || r.emailAddress.Length() > 63)
            __builtin_trap();
    return 0;
}
