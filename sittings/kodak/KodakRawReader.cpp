/*
 * Tests names for the raw extension and passes requests for readers to a maker registered at run
 * time.
 */
#include "sittings/kodak/KodakRawReader.h"
#include "base/CLocaleText.h"

#include <cctype>
#include <utility>

namespace {

KodakRawReaderMaker& Maker()
{
    static KodakRawReaderMaker maker;
    return maker;
}

} // namespace

bool TKodakRawReader::IsValidFile(const FSSpec& file)
{
    const int length = file.name[0];
    if (length < 5)
        return false;
    const unsigned char* end = file.name + 1 + length - 4;
    return EqualsIgnoringAsciiCase(std::string_view(reinterpret_cast<const char*>(end), 4), ".dcr");
}

void SetKodakRawReaderMaker(KodakRawReaderMaker maker)
{
    Maker() = std::move(maker);
}

std::unique_ptr<TKodakRawReader> MakeKodakRawReader(int n)
{
    // Calling an empty std::function would throw, so an unregistered maker gives null instead.
    return Maker() ? Maker()(n) : nullptr;
}
