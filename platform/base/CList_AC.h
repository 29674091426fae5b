#pragma once
// The framework's list of untyped pointers, numbered from 1. The list holds
// the pointers only: it never creates or frees what they point to.
//
// Compare is the ordering hook that Sort and GetEqualItemNo use; it receives
// two of the list's pointers and answers negative when the first comes
// first, positive when the second does, 0 when they count as equal. The
// default compares identity (ordered by address), so GetEqualItemNo finds an
// item's own position.
//
// Reads outside 1..GetSize() answer nullptr; changes outside it raise
// paramErr.

#include <vector>

class CList_AC {
public:
    CList_AC() = default;
    CList_AC(const CList_AC&) = default; // copies the pointers, not the items
    CList_AC& operator=(const CList_AC&) = default;
    virtual ~CList_AC();

    long GetSize() const { return static_cast<long>(fItems.size()); }
    void* At(long index) const;

    // Appends; a sorted list places the item by Compare instead.
    virtual void Insert(void* item);
    void InsertFirst(void* item);
    void InsertLast(void* item);

    // Remove pointers only; the items are not freed.
    void AtDelete(long index);
    void DeleteElementsAt(long index, long count);
    void DeleteAll();

    // Orders the whole list by Compare.
    void Sort();
    // The 1-based index of the first item that compares equal to `item`; 0 when none.
    long GetEqualItemNo(const void* item) const;

    virtual short Compare(const void* item1, const void* item2) const;

protected:
    void InsertAt(long index, void* item); // 1..GetSize()+1

private:
    std::vector<void*> fItems;
};
