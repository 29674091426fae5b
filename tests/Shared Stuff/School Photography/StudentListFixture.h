#pragma once
// A student list read by the tests (a TDataList of TRecordObject pointers)
// that frees its records with it, and the fields it holds as text.

#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"

#include <memory>
#include <string>
#include <vector>

namespace schooltest {

struct ReadList {
    ReadList() = default;
    ReadList(ReadList&&) = default;
    ~ReadList()
    {
        if (list)
            for (long i = 1; i <= list->GetSize(); ++i)
                delete At(i);
    }

    TRecordObject* At(long i) const { return static_cast<TRecordObject*>(list->At(i)); }
    std::string Field(long i, short n) const { return std::string(At(i)->Get(n).Bytes()); }
    // Field n of every record, in the list's order.
    std::vector<std::string> Column(short n) const
    {
        std::vector<std::string> values;
        for (long i = 1; i <= list->GetSize(); ++i)
            values.push_back(Field(i, n));
        return values;
    }
    // Fields 1 to 41 of every record.
    std::vector<std::vector<std::string>> All() const
    {
        std::vector<std::vector<std::string>> rows;
        for (long i = 1; i <= list->GetSize(); ++i) {
            std::vector<std::string> row;
            for (short n = 1; n <= 41; ++n)
                row.push_back(Field(i, n));
            rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<TDataList> list;
};

} // namespace schooltest
