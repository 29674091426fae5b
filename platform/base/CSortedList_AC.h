#pragma once
// A framework list kept in the order of its Compare: Insert places each new
// item by bisection, before the items it compares equal to. Sort restores
// the order after a change of the comparison.

#include "CList_AC.h"

class CSortedList_AC : public CList_AC {
public:
    CSortedList_AC() = default;
    CSortedList_AC(const CSortedList_AC&) = default;
    CSortedList_AC& operator=(const CSortedList_AC&) = default;
    ~CSortedList_AC() override;

    void Insert(void* item) override;
};
