/*
 * Bisects with Compare to place a new item, which works only while the list is in order.
 */
#include "CSortedList_AC.h"

CSortedList_AC::~CSortedList_AC() = default;

void CSortedList_AC::Insert(void* item)
{
    long low = 1;
    long high = GetSize() + 1;
    while (low < high) {
        long middle = low + (high - low) / 2;
        if (Compare(At(middle), item) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    InsertAt(low, item);
}
