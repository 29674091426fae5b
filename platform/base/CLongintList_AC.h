#pragma once
// The framework's lists of long integers (image numbers, group numbers),
// numbered from 1. CLongintList_AC keeps insertion order;
// CSortedLongintList_AC keeps its values ascending.
//
// Any index outside 1..GetSize() raises paramErr.

#include <vector>

class CLongintList_AC {
public:
    CLongintList_AC() = default;
    CLongintList_AC(const CLongintList_AC&) = default;
    CLongintList_AC& operator=(const CLongintList_AC&) = default;
    virtual ~CLongintList_AC();

    long GetSize() const { return static_cast<long>(fValues.size()); }
    long At(long index) const;

    // Appends; the sorted list places the value in ascending order.
    virtual void Insert(long value);
    void AtDelete(long index);
    void DeleteAll() { fValues.clear(); }

    // The 1-based index of the first entry holding `value`; 0 when none.
    long GetEqualItemNo(long value) const;

protected:
    std::vector<long> fValues;
};

class CSortedLongintList_AC : public CLongintList_AC {
public:
    ~CSortedLongintList_AC() override;

    // After the entries not greater than `value`.
    void Insert(long value) override;
};
