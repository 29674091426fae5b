#include "sittings/kodak/KodakRawReader.h"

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
    return end[0] == '.' && std::tolower(end[1]) == 'd' && std::tolower(end[2]) == 'c' && std::tolower(end[3]) == 'r';
}

void SetKodakRawReaderMaker(KodakRawReaderMaker maker)
{
    Maker() = std::move(maker);
}

std::unique_ptr<TKodakRawReader> MakeKodakRawReader(int n)
{
    return Maker() ? Maker()(n) : nullptr;
}
