/*
 * Orders, searches and indexes the records of the student database. Comparison goes through one
 * text comparison, which sorting replaces by precomputed keys. Changes made through this class
 * raise a counter, and FindRecordWithID rebuilds its index when that counter differs from the one
 * it was built at. Searches by prefix walk the list in its present order, so their caller sorts by
 * the right field first when the order matters.
 */
#include "Shared Stuff/School Photography/TDataList.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/StudentRecords.h"

#include "base/TextSortKey.h"
#include "base/TextUtils.h"

#include <algorithm>
#include <string>

short TDataList::CompareStrings(std::string_view a, std::string_view b)
{
    // The cast to short holds for record fields, which have at most 255 bytes.
    const short result = CompareText(a.data(), b.data(), static_cast<short>(a.size()), static_cast<short>(b.size()));
    return result > 0 ? 1 : (result < 0 ? -1 : 0);
}

short TDataList::CompareStrings(const CStr255_AC& a, const CStr255_AC& b)
{
    return CompareStrings(a.Bytes(), b.Bytes());
}

short TDataList::Compare(const void* item1, const void* item2) const
{
    const auto* a = static_cast<const TRecordObject*>(item1);
    const auto* b = static_cast<const TRecordObject*>(item2);
    const short result = CompareStrings(a->FieldBytes(fSortField), b->FieldBytes(fSortField));
    // A tie on the sort field is broken by the ID. When the ID is the sort field itself, a second
    // comparison could tell nothing more.
    if (result != 0 || fSortField == 1)
        return result;
    return CompareStrings(a->FieldBytes(1), b->FieldBytes(1));
}

void TDataList::SortRecords(std::vector<TRecordObject*>& records) const
{
    // One key per record (the sort field's, then the ID's), so the texts are
    // weighed once each rather than once per comparison.
    struct Keyed {
        std::u16string key;
        TRecordObject* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(records.size());
    for (TRecordObject* record : records) {
        std::u16string key = CompareTextSortKey(record->FieldBytes(fSortField));
        if (fSortField != 1)
            key += CompareTextSortKey(record->FieldBytes(1));
        keyed.push_back({ std::move(key), record });
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        records[i] = keyed[i].record;
}

void TDataList::Sort()
{
    // The pointers are taken out, sorted and put back in order. DeleteAll drops pointers only, so
    // the records survive being out of the list; InsertLast keeps the sorted order without
    // searching for a place.
    std::vector<TRecordObject*> records;
    records.reserve(static_cast<std::size_t>(GetSize()));
    for (long i = 1; i <= GetSize(); ++i)
        records.push_back(static_cast<TRecordObject*>(At(i)));
    SortRecords(records);
    DeleteAll();
    for (TRecordObject* record : records)
        InsertLast(record);
}

void TDataList::Insert(void* item)
{
    CSortedList_AC::Insert(item);
    Changed();
}

void TDataList::InsertFirst(void* item)
{
    CSortedList_AC::InsertFirst(item);
    Changed();
}

void TDataList::InsertLast(void* item)
{
    CSortedList_AC::InsertLast(item);
    Changed();
}

void TDataList::AtDelete(long index)
{
    CSortedList_AC::AtDelete(index);
    Changed();
}

void TDataList::DeleteElementsAt(long index, long count)
{
    CSortedList_AC::DeleteElementsAt(index, count);
    Changed();
}

void TDataList::DeleteAll()
{
    CSortedList_AC::DeleteAll();
    Changed();
}

const TRecordObject* TDataList::FindRecordWithID(CStr255_AC id) const
{
    if (id.IsEmpty())
        return nullptr;
    // The spelling as given is kept before `id` is upper-cased, for choosing between IDs that
    // differ only in case.
    const std::string spelled(id.Bytes());
    convertStringToUpper(id);
    // The index is built inside a const call, so the lock covers both the rebuilding and the
    // lookup.
    std::lock_guard lock(fIndexLock);
    // fIndexedChanges starts at the highest value and fChanges at 0, so the first lookup builds
    // the index.
    if (fIndexedChanges != fChanges) {
        fIndex.clear();
        fIndex.reserve(static_cast<std::size_t>(GetSize()));
        for (long i = 1; i <= GetSize(); ++i) {
            const auto* record = static_cast<const TRecordObject*>(At(i));
            CStr255_AC key = record->Get(1);
            convertStringToUpper(key);
            // One key can hold several records: "a1" and "A1" both go under "A1".
            fIndex[std::string(key.Bytes())].push_back(record);
        }
        fIndexedChanges = fChanges;
    }
    const auto found = fIndex.find(std::string(id.Bytes()));
    if (found == fIndex.end())
        return nullptr;
    const TRecordObject* best = nullptr;
    for (const TRecordObject* record : found->second) {
        if (record->FieldBytes(1) == spelled)
            return record;
        if (!best || record->FieldBytes(1) < best->FieldBytes(1))
            best = record;
    }
    return best;
}

void TDataList::InsertRecords(std::vector<TRecordObject*> records)
{
    // A list that already has records takes the new ones singly, as each must find its place among
    // them.
    if (GetSize() != 0) {
        for (TRecordObject* record : records)
            Insert(record);
        return;
    }
    // Insert puts a record before the records equal to it: records that
    // compare equal end up in the reverse of their order of arrival.
    std::reverse(records.begin(), records.end());
    SortRecords(records);
    for (TRecordObject* record : records)
        InsertLast(record);
}

long TDataList::FindPrefix(CStr255_AC key, short n, bool equalOnly) const
{
    convertStringToUpper(key);
    const std::size_t length = key.Length();
    for (long i = 1; i <= GetSize(); ++i) {
        const auto* record = static_cast<const TRecordObject*>(At(i));
        const std::string_view field = record->FieldBytes(n);
        // The field is cut to the key's length: for the key "smi", "Smith" is compared as "SMI"
        // and matches. An empty key cuts each field to nothing and so stops at the first record.
        CStr255_AC start = CStr255_AC::FromBytes(field.substr(0, std::min(field.size(), length)));
        convertStringToUpper(start);
        const short order = CompareStrings(start, key);
        // Without equalOnly, the result is a place in the order and means something when the list
        // is sorted by field n; with it, the list may be in another order.
        if (equalOnly ? order == 0 : order >= 0)
            return i;
    }
    return GetSize() + 1;
}

long TDataList::GetEqualItemNo(CStr255_AC key, short n) const { return FindPrefix(key, n, false); }

long TDataList::GetEqualItemNoUnique(CStr255_AC key, short n) const { return FindPrefix(key, n, true); }

short TNewDataList::Compare(const void* item1, const void* item2) const
{
    // The items must be log records; the cast cannot tell them from student records.
    const auto* a = static_cast<const TLogRecordObject*>(item1);
    const auto* b = static_cast<const TLogRecordObject*>(item2);
    return TDataList::CompareStrings(a->Get(2), b->Get(2));
}
