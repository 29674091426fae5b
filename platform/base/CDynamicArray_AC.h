#pragma once
// The framework's growable array of elements of one fixed byte size,
// numbered from 1. Elements are copied in and out as raw bytes.
//
// Compare orders two elements (given as pointers to their bytes) for Insert;
// the default treats all elements as equal, so Insert appends.
//
// At outside 1..GetSize() answers nullptr; changes outside it raise paramErr.

#include <vector>

class CDynamicArray_AC {
public:
    explicit CDynamicArray_AC(long elementSize); // paramErr unless positive
    CDynamicArray_AC(const CDynamicArray_AC&) = default;
    CDynamicArray_AC& operator=(const CDynamicArray_AC&) = default;
    virtual ~CDynamicArray_AC();

    long GetSize() const { return static_cast<long>(fBytes.size() / static_cast<std::size_t>(fElementSize)); }
    long GetElementSize() const { return fElementSize; }

    // The element's bytes, valid until the array changes.
    void* At(long index);
    const void* At(long index) const;

    // Copies one element in after the last element that does not compare
    // greater than it.
    void Insert(const void* element);
    // Copies `count` elements over those from `index` on.
    void ReplaceElementsAt(long index, const void* elements, long count);
    void DeleteElementsAt(long index, long count);
    void DeleteAll();

    virtual short Compare(const void* element1, const void* element2) const;

private:
    void CheckRange(long index, long count) const;

    long fElementSize;
    std::vector<unsigned char> fBytes;
};
