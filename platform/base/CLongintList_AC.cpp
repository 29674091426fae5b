/*
 * Holds long integers in a vector addressed from 1. The sorted class overrides only how a value is
 * inserted; access, deletion and the search, a linear scan, are shared by both.
 */
#include "CLongintList_AC.h"

#include "MacErrors.h"
#include "MacException_AC.h"

#include <algorithm>

CLongintList_AC::~CLongintList_AC() = default;

long CLongintList_AC::At(long index) const
{
    if (index < 1 || index > GetSize())
        Throw_AC(paramErr, "list index out of range");
    return fValues[static_cast<std::size_t>(index - 1)];
}

void CLongintList_AC::Insert(long value) { fValues.push_back(value); }

void CLongintList_AC::AtDelete(long index)
{
    if (index < 1 || index > GetSize())
        Throw_AC(paramErr, "list index out of range");
    fValues.erase(fValues.begin() + (index - 1));
}

long CLongintList_AC::GetEqualItemNo(long value) const
{
    auto it = std::find(fValues.begin(), fValues.end(), value);
    return it == fValues.end() ? 0 : static_cast<long>(it - fValues.begin()) + 1;
}

CSortedLongintList_AC::~CSortedLongintList_AC() = default;

void CSortedLongintList_AC::Insert(long value)
{
    // upper_bound relies on the values being ascending already: a 5 added to 3, 5, 8 goes in
    // before the 8.
    fValues.insert(std::upper_bound(fValues.begin(), fValues.end(), value), value);
}
