/*
 * Keeps a vector of untyped pointers and maps 1-based positions onto it. Insert is virtual and
 * appends here, while InsertFirst and InsertLast put the item where they say without asking
 * Compare, so in a list kept in order they can break that order until Sort runs.
 */
#include "CList_AC.h"

#include "MacErrors.h"
#include "MacException_AC.h"

#include <algorithm>
#include <functional>

CList_AC::~CList_AC() = default;

void* CList_AC::At(long index) const
{
    if (index < 1 || index > GetSize())
        return nullptr;
    return fItems[static_cast<std::size_t>(index - 1)];
}

void CList_AC::Insert(void* item) { InsertLast(item); }

void CList_AC::InsertFirst(void* item) { InsertAt(1, item); }

void CList_AC::InsertLast(void* item) { fItems.push_back(item); }

void CList_AC::InsertAt(long index, void* item)
{
    if (index < 1 || index > GetSize() + 1)
        Throw_AC(paramErr, "list index out of range");
    fItems.insert(fItems.begin() + (index - 1), item);
}

void CList_AC::AtDelete(long index) { DeleteElementsAt(index, 1); }

void CList_AC::DeleteElementsAt(long index, long count)
{
    // Subtracting on this side keeps a huge count from overflowing, as index + count could.
    if (index < 1 || count < 0 || count > GetSize() - index + 1)
        Throw_AC(paramErr, "list index out of range");
    auto first = fItems.begin() + (index - 1);
    fItems.erase(first, first + count);
}

void CList_AC::DeleteAll() { fItems.clear(); }

void CList_AC::Sort()
{
    // A merge sort: it stays within the list even when a comparison is not
    // consistent (names compared in a locale, records looked up on disk).
    std::stable_sort(fItems.begin(), fItems.end(),
                     [this](const void* a, const void* b) { return Compare(a, b) < 0; });
}

long CList_AC::GetEqualItemNo(const void* item) const
{
    // A scan from the front, so the list need not be sorted.
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        if (Compare(fItems[i], item) == 0)
            return static_cast<long>(i + 1);
    }
    return 0;
}

short CList_AC::Compare(const void* item1, const void* item2) const
{
    // The built-in < promises no order between pointers to unrelated objects; std::less gives a
    // consistent one.
    std::less<const void*> less;
    if (less(item1, item2))
        return -1;
    if (less(item2, item1))
        return 1;
    return 0;
}
