#pragma once
// The sorted lists of the student database: TDataList holds student records
// (TRecordObject pointers) ordered by one field, with the ID as the second
// key; TNewDataList holds compile-log records ordered by their field 2.
// Neither list ever deletes the records it holds.

#include "base/CSortedList_AC.h"
#include "base/CStr255_AC.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TRecordObject;

class TDataList : public CSortedList_AC {
public:
    TDataList() = default;
    TDataList(const TDataList&) = delete;
    TDataList& operator=(const TDataList&) = delete;

    // The list's changes (through this class) keep the ID index current.
    void Insert(void* item) override;
    void InsertFirst(void* item);
    void InsertLast(void* item);
    void AtDelete(long index);
    void DeleteElementsAt(long index, long count);
    void DeleteAll();

    // The record whose ID (field 1) equals `id` whole, both a to z
    // upper-cased; null when none or when `id` is empty. Of two IDs that
    // differ only in case, the one spelled as `id` wins, else the first in
    // byte order. Answers from an index of the upper-cased IDs, rebuilt after
    // the list changed; the list's order plays no part. Records are never
    // changed in place (an edit replaces the record), so the index stays true
    // between changes of the list. Safe to call from several threads while
    // the list itself does not change.
    const TRecordObject* FindRecordWithID(CStr255_AC id) const;

    short GetSortField() const { return fSortField; }
    // Sets the field to order by (1 to 40); the list is not reordered until
    // Sort.
    void SetSortField(short n) { fSortField = n; }

    // 1 when a orders after b, -1 when before, 0 when identical, by the
    // system's script-aware text comparison.
    static short CompareStrings(const CStr255_AC& a, const CStr255_AC& b);
    static short CompareStrings(std::string_view a, std::string_view b);

    // The sort field of a and b, then (for a sort field other than 1) the
    // IDs; ascending.
    short Compare(const void* item1, const void* item2) const override;

    // Reorders the list by Compare (stable, through precomputed sort keys: the
    // order is the one Compare gives).
    void Sort();
    // Places many new records at once, in the order that inserting them one
    // by one in the given order would give.
    void InsertRecords(std::vector<TRecordObject*> records);

    // The first record, in the list's current order, whose field n cut to
    // the key's length, a to z upper-cased, orders at or after the key (a to z
    // upper-cased); GetSize() + 1 when none.
    long GetEqualItemNo(CStr255_AC key, short n) const;
    // The first record whose field n begins with the key (a to z ignoring
    // case); GetSize() + 1 when none.
    long GetEqualItemNoUnique(CStr255_AC key, short n) const;

private:
    // Records in place of the list's pointers, ordered by Compare.
    void SortRecords(std::vector<TRecordObject*>& records) const;
    long FindPrefix(CStr255_AC key, short n, bool equalOnly) const;
    void Changed() { ++fChanges; }

    short fSortField { 1 };
    unsigned long fChanges { 0 };
    mutable std::mutex fIndexLock;
    mutable unsigned long fIndexedChanges { ~0UL };
    mutable std::unordered_map<std::string, std::vector<const TRecordObject*>> fIndex;
};

class TNewDataList : public CSortedList_AC {
public:
    TNewDataList() = default;

    // Field 2 of the two log records, ascending.
    short Compare(const void* item1, const void* item2) const override;
};
