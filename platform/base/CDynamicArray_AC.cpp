/*
 * Stores fixed-size elements back to back in one byte vector and turns 1-based indexes into byte
 * offsets. Replacing and deleting go through CheckRange, which raises before a byte is touched,
 * while Insert finds its own place by bisection with the virtual Compare. An override of Compare
 * therefore gives a sorted array, as long as the elements already there are in that order.
 */
#include "CDynamicArray_AC.h"

#include "MacErrors.h"
#include "MacException_AC.h"

#include <cstring>

CDynamicArray_AC::CDynamicArray_AC(long elementSize)
    : fElementSize(elementSize)
{
    // GetSize divides by this value, so zero has to be refused here.
    if (elementSize <= 0)
        Throw_AC(paramErr, "element size must be positive");
}

CDynamicArray_AC::~CDynamicArray_AC() = default;

void* CDynamicArray_AC::At(long index)
{
    return const_cast<void*>(static_cast<const CDynamicArray_AC*>(this)->At(index));
}

const void* CDynamicArray_AC::At(long index) const
{
    if (index < 1 || index > GetSize())
        return nullptr;
    return fBytes.data() + static_cast<std::size_t>(index - 1) * static_cast<std::size_t>(fElementSize);
}

void CDynamicArray_AC::CheckRange(long index, long count) const
{
    // With 5 elements, index 4 allows a count of at most 2, and index 6 passes only with a count
    // of 0.
    if (index < 1 || count < 0 || count > GetSize() - index + 1)
        Throw_AC(paramErr, "array index out of range");
}

void CDynamicArray_AC::Insert(const void* element)
{
    if (!element)
        Throw_AC(paramErr, "no element to insert");
    // Copy first: the element may lie in this array, which growing moves.
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(element),
                                    static_cast<const unsigned char*>(element) + fElementSize);
    long low = 1;
    long high = GetSize() + 1;
    while (low < high) {
        long middle = low + (high - low) / 2;
        // Equal elements send the search to the right; with the default Compare, low ends at
        // GetSize() + 1.
        if (Compare(At(middle), copy.data()) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    auto offset = static_cast<std::ptrdiff_t>(low - 1) * fElementSize;
    fBytes.insert(fBytes.begin() + offset, copy.begin(), copy.end());
}

void CDynamicArray_AC::ReplaceElementsAt(long index, const void* elements, long count)
{
    CheckRange(index, count);
    if (count == 0)
        return;
    if (!elements)
        Throw_AC(paramErr, "no elements to copy");
    // memmove, because the source may overlap the target inside this same array.
    std::memmove(At(index), elements, static_cast<std::size_t>(count) * static_cast<std::size_t>(fElementSize));
}

void CDynamicArray_AC::DeleteElementsAt(long index, long count)
{
    CheckRange(index, count);
    auto first = fBytes.begin() + static_cast<std::ptrdiff_t>(index - 1) * fElementSize;
    fBytes.erase(first, first + static_cast<std::ptrdiff_t>(count) * fElementSize);
}

void CDynamicArray_AC::DeleteAll() { fBytes.clear(); }

short CDynamicArray_AC::Compare(const void*, const void*) const { return 0; }
