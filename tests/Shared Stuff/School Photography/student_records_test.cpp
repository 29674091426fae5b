// Student records and the sorted record list: the field filter, records kept
// compactly but answered as 41 strings, the ordering by a field with the ID
// as second key, the sort through precomputed keys against the plain
// comparison, and the prefix searches.

#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"

#include "base/CList_AC.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Bytes(const CStr255_AC& text) { return std::string(text.Bytes()); }

// Records owned by the test, handed to lists as pointers.
class RecordSet {
public:
    // Element k goes into field k + 1, so { "30", "x" } sets fields 1 and 2 and leaves the rest
    // empty. The returned pointer stays good while more records are added, because the growing
    // vector moves its unique_ptrs and not the records. It dies with the set, so the tests declare
    // the set before the lists that point into it.
    TRecordObject* Add(const std::vector<std::string>& fields)
    {
        auto record = std::make_unique<TRecordObject>();
        for (std::size_t k = 0; k < fields.size(); ++k)
            record->Set(static_cast<short>(k + 1), CStr255_AC::FromBytes(fields[k]));
        fRecords.push_back(std::move(record));
        return fRecords.back().get();
    }

private:
    std::vector<std::unique_ptr<TRecordObject>> fRecords;
};

// Reads field n in list order, counting positions from 1, so one expected vector checks both
// contents and order. The cast is unchecked: the list passed in must hold TRecordObject pointers.
std::vector<std::string> Column(const CList_AC& list, short n)
{
    std::vector<std::string> values;
    for (long i = 1; i <= list.GetSize(); ++i)
        values.push_back(Bytes(static_cast<TRecordObject*>(list.At(i))->Get(n)));
    return values;
}

TEST(StudentRecords, FilterStringTakesOffOneQuotePairAndControlBytes)
{
    // The literals with control bytes are split because b and c are hex digits and would otherwise
    // join the escape before them. Codes 0x01 and 0x1F are dropped while 0x7F stays.
    const struct {
        std::string in, out;
    } cases[] = {
        { "\"7\"", "7" },
        { "\"", "" },
        { "\"\"", "" },
        { "\"Lee", "\"Lee" },        // only a pair goes
        { " Ann\"", " Ann\"" },
        { "a\x01" "b\x1f" "c\x7f", "abc\x7f" },
        { "\"\"hi\"\"", "\"hi\"" },  // one pair only
        { "Caf\x8E", "Caf\x8E" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(filterString(CStr255_AC::FromBytes(c.in))), c.out) << c.in;
}

TEST(StudentRecords, FieldsAnswerAsFortyOneStrings)
{
    TRecordObject record;
    tRecordStruct all;
    // Filling the struct with 0x55 first exposes a field that GetAll leaves untouched: its length
    // byte would read 0x55 instead of 0.
    std::memset(&all, 0x55, sizeof all);
    record.GetAll(&all);
    for (const auto& field : all.field)
        EXPECT_EQ(field[0], 0);

    const std::string longest(255, 'z');
    record.Set(1, CStr255_AC("\"1200\""));
    record.Set(20, CStr255_AC("Smith"));
    record.Set(41, CStr255_AC::FromBytes(longest));
    // Field numbers run from 1 to 41. A Set outside that range is dropped, and the matching Get
    // below answers an empty string.
    record.Set(0, CStr255_AC("nowhere"));
    record.Set(42, CStr255_AC("nowhere"));
    // The new text is one byte longer than "Smith" while field 41 already holds 255 bytes, so the
    // reads below also show that other values survive a change of length.
    record.Set(20, CStr255_AC("Smythe")); // replaced in place
    EXPECT_EQ(Bytes(record.Get(1)), "1200");
    EXPECT_EQ(Bytes(record.Get(20)), "Smythe");
    EXPECT_EQ(Bytes(record.Get(41)), longest);
    EXPECT_EQ(Bytes(record.Get(2)), "");
    EXPECT_EQ(Bytes(record.Get(0)), "");
    EXPECT_EQ(Bytes(record.Get(42)), "");
    EXPECT_FALSE(record.HasNoLabelledField());

    // In the struct, field n sits at index n - 1 with its length in byte 0 and its text from byte
    // 1, so field 20 is read from field[19].
    record.GetAll(&all);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all.field[0] + 1), all.field[0][0]), "1200");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all.field[19] + 1), all.field[19][0]), "Smythe");
    EXPECT_EQ(all.field[40][0], 255);
    EXPECT_EQ(all.field[1][0], 0);

    TRecordObject copy = record;
    copy.Set(1, CStr255_AC("9"));
    EXPECT_EQ(Bytes(record.Get(1)), "1200");

    TRecordObject onlyHidden;
    // Field 21 does not count as labelled, so a record holding nothing else answers true.
    onlyHidden.Set(21, CStr255_AC("x"));
    EXPECT_TRUE(onlyHidden.HasNoLabelledField());
}

TEST(StudentRecords, ImportedFieldsKeepTheirQuotes)
{
    // 45 entries are more than a record has fields. fields[40] stands for field 41, which the
    // import does not take over: that field comes out empty, and the "old" set beforehand is gone
    // too.
    std::vector<std::string> fields(45, "");
    fields[0] = "1200";
    fields[2] = "\"hi\"\tthere"; // unquoted by the reader already
    fields[39] = "forty";
    fields[40] = "forty-one";
    fields[5] = std::string(300, 'y');
    TRecordObject record;
    record.Set(41, CStr255_AC("old"));
    record.SetImportedFields(fields);
    EXPECT_EQ(Bytes(record.Get(1)), "1200");
    EXPECT_EQ(Bytes(record.Get(3)), "\"hi\"there");
    EXPECT_EQ(Bytes(record.Get(6)), std::string(255, 'y'));
    EXPECT_EQ(Bytes(record.Get(40)), "forty");
    EXPECT_EQ(Bytes(record.Get(41)), "");
    EXPECT_EQ(Bytes(record.Get(2)), "");
}

TEST(StudentRecords, LogRecordsKeepTheirTextAndOrderByField2)
{
    TLogRecordObject a, b, c;
    a.Set(1, CStr255_AC("\"7\"\x01"));
    a.Set(2, CStr255_AC("Smith"));
    b.Set(2, CStr255_AC("adams"));
    c.Set(2, CStr255_AC("Baker"));
    a.Set(12, CStr255_AC("ignored"));
    EXPECT_EQ(Bytes(a.Get(1)), "\"7\"\x01"); // unfiltered
    EXPECT_EQ(Bytes(b.Get(1)), "");
    EXPECT_EQ(Bytes(a.Get(12)), "");

    TNewDataList list;
    list.Insert(&a);
    list.Insert(&b);
    list.Insert(&c);
    ASSERT_EQ(list.GetSize(), 3);
    // Plain byte order would give Baker, Smith, adams, since capitals have lower codes than small
    // letters. Here the letter decides before its case, so adams leads.
    EXPECT_EQ(list.At(1), &b);
    EXPECT_EQ(list.At(2), &c);
    EXPECT_EQ(list.At(3), &a);
}

TEST(StudentRecords, CompareStringsIsCaseAndAccentSecondary)
{
    const struct {
        const char* a;
        const char* b;
        short result;
    } cases[] = {
        { "\x8E" "a", "Eb", -1 },   // "éa" before "Eb": the base letters first
        { "Ea", "\x8E" "a", -1 },   // equal base letters: the plain one first
        { "ea", "Ea", 1 },          // then upper case first
        { "abc", "abc", 0 },
        { "ab", "abc", -1 },
        { "", "a", -1 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDataList::CompareStrings(CStr255_AC(c.a), CStr255_AC(c.b)), c.result) << c.a << " " << c.b;
        // Swapping the arguments must flip the sign, so each row checks two calls. The results are
        // compared as exact values, not merely as negative or positive.
        EXPECT_EQ(TDataList::CompareStrings(CStr255_AC(c.b), CStr255_AC(c.a)), -c.result) << c.b << " " << c.a;
    }
}

TEST(StudentRecords, SortByAFieldOrdersEqualValuesByTheirIds)
{
    RecordSet records;
    TDataList list;
    list.Insert(records.Add({ "30", "x", "Eb" }));
    list.Insert(records.Add({ "20", "x", "\x8E" "a" }));
    list.Insert(records.Add({ "12", "x", "Ea" }));
    list.Insert(records.Add({ "11", "x", "\x8E" "a" }));
    EXPECT_EQ(Column(list, 1), (std::vector<std::string> { "11", "12", "20", "30" }));
    list.SetSortField(3);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string> { "11", "12", "20", "30" })); // not reordered yet
    list.Sort();
    // By field 3, "Ea" (ID 12) leads as the plain form, the two "éa" records tie and go by ID, 11
    // before 20, and "Eb" (30) comes last because of its second letter.
    EXPECT_EQ(Column(list, 1), (std::vector<std::string> { "12", "11", "20", "30" }));
    EXPECT_EQ(list.GetSortField(), 3);
}

// Many records of a small alphabet of letters, accents and case: the sort
// through keys and the bulk insertion give exactly what the comparison and
// one insertion after the other give.
TEST(StudentRecords, KeyedSortAndBulkInsertMatchTheComparison)
{
    const std::string alphabet = std::string("aAbB") + "\x8E\x83\x87\x8F" + "e E1";
    // The fixed seed gives the same records on each run, as the standard prescribes the output of
    // mt19937 and the code takes plain remainders of it.
    std::mt19937 random(105);
    auto text = [&](int maxLength) {
        std::string s;
        // The length runs from 0 to maxLength inclusive, so about one ID in four comes out empty
        // and many records share an ID.
        const int length = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
        for (int i = 0; i < length; ++i)
            s.push_back(alphabet[random() % alphabet.size()]);
        return s;
    };
    RecordSet records;
    std::vector<TRecordObject*> arrival;
    for (int i = 0; i < 400; ++i)
        arrival.push_back(records.Add({ text(3), text(2), text(2), "filled" }));

    // With field 1 the ID is itself the sort value; with field 3 it serves as the second key that
    // settles ties.
    for (short field : { 1, 3 }) {
        TDataList keyed, plain, oneByOne, bulk;
        keyed.SetSortField(field);
        plain.SetSortField(field);
        oneByOne.SetSortField(field);
        bulk.SetSortField(field);
        for (TRecordObject* r : arrival) {
            keyed.InsertLast(r);
            plain.InsertLast(r);
            oneByOne.Insert(r);
        }
        keyed.Sort();
        // The qualified call runs the base class sort on a TDataList, so both lists start from the
        // same appended order and differ in the sorting method.
        plain.CList_AC::Sort();
        bulk.InsertRecords(arrival);
        for (long i = 1; i <= keyed.GetSize(); ++i) {
            // The pointers are compared, so records with equal sort values and IDs must also land
            // in the same order.
            ASSERT_EQ(keyed.At(i), plain.At(i)) << "field " << field << " at " << i;
            ASSERT_EQ(bulk.At(i), oneByOne.At(i)) << "field " << field << " at " << i;
        }
        for (long i = 1; i < keyed.GetSize(); ++i)
            ASSERT_LE(keyed.Compare(keyed.At(i), keyed.At(i + 1)), 0);
    }
}

TEST(StudentRecords, PrefixSearchesOverIds)
{
    RecordSet records;
    TDataList list;
    list.Insert(records.Add({ "1300" }));
    list.Insert(records.Add({ "1200" }));
    ASSERT_EQ(Column(list, 1), (std::vector<std::string> { "1200", "1300" }));
    const long count = list.GetSize();
    // "12" begins 1200 at position 1. "125" begins no ID, so GetEqualItemNo answers the place of
    // the next higher one, 1300 at 2, while GetEqualItemNoUnique reports the same miss as size +
    // 1.
    EXPECT_EQ(list.GetEqualItemNo(CStr255_AC("12"), 1), 1);
    EXPECT_EQ(list.GetEqualItemNo(CStr255_AC("125"), 1), 2);
    EXPECT_EQ(list.GetEqualItemNo(CStr255_AC("2"), 1), count + 1);
    EXPECT_EQ(list.GetEqualItemNoUnique(CStr255_AC("125"), 1), count + 1);
    EXPECT_EQ(list.GetEqualItemNoUnique(CStr255_AC("13"), 1), 2);

    list.Insert(records.Add({ "AB12", "x" }));
    list.Insert(records.Add({ "ab1", "x" }));
    EXPECT_EQ(Column(list, 1), (std::vector<std::string> { "1200", "1300", "ab1", "AB12" }));
    // "ab1" at position 3 is shorter than the text sought and does not match; case is ignored, so
    // AB12 at 4 does.
    EXPECT_EQ(list.GetEqualItemNoUnique(CStr255_AC("ab12"), 1), 4);
    EXPECT_EQ(list.GetEqualItemNo(CStr255_AC("ab12"), 1), 4);
    // Accented letters are not upper-cased: only a to z are.
    list.Insert(records.Add({ "\x8E" "cole" }));
    EXPECT_EQ(list.GetEqualItemNoUnique(CStr255_AC("\x83" "cole"), 1), list.GetSize() + 1);
    EXPECT_EQ(list.GetEqualItemNoUnique(CStr255_AC("\x8E" "col"), 1), 5);
    // Another field.
    EXPECT_EQ(list.GetEqualItemNoUnique(CStr255_AC("X"), 2), 3);
}

} // namespace
