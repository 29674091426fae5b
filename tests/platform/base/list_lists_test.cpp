// The framework's pointer lists, dynamic arrays and long-integer lists.

#include "base/CDynamicArray_AC.h"
#include "base/CList_AC.h"
#include "base/CLongintList_AC.h"
#include "base/CSortedList_AC.h"
#include "base/CStr255_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Items may share a key, and the tag tells them apart so tests can see where equal ones end up.
struct Item {
    int key;
    char tag;
};

class TItemList : public CSortedList_AC {
public:
    short Compare(const void* a, const void* b) const override
    {
        int ka = static_cast<const Item*>(a)->key;
        int kb = static_cast<const Item*>(b)->key;
        return static_cast<short>(ka < kb ? -1 : ka > kb ? 1 : 0);
    }
};

std::string Tags(const CList_AC& list)
{
    std::string s;
    // List positions run from 1 to GetSize inclusive; At returns a null pointer outside that
    // range, which must not be dereferenced here.
    for (long i = 1; i <= list.GetSize(); ++i)
        s += static_cast<const Item*>(list.At(i))->tag;
    return s;
}

// Gives the code of a thrown CMacException_AC, or noErr if nothing is thrown. Other exceptions
// pass through and fail the test.
OSErr ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CMacException_AC& e) {
        return e.GetError();
    }
    return noErr;
}

} // namespace

// Insert keeps the order; a new item goes before the items it compares
// equal to.
TEST(SortedList, InsertKeepsOrderAndPutsNewEqualItemsFirst)
{
    // After a, b and c the order is "bac". d has the same key as a and goes before it, giving
    // "bdac"; e then goes to the front and f to the end.
    Item a { 3, 'a' }, b { 1, 'b' }, c { 5, 'c' }, d { 3, 'd' }, e { 0, 'e' }, f { 9, 'f' };
    TItemList list;
    for (Item* item : { &a, &b, &c, &d, &e, &f })
        list.Insert(item);
    EXPECT_EQ(Tags(list), "ebdacf");
    EXPECT_EQ(list.GetEqualItemNo(&a), 3); // first item comparing equal: d
}

TEST(SortedList, SortAfterAppendsRestoresTheOrder)
{
    Item a { 4, 'a' }, b { 2, 'b' }, c { 4, 'c' }, d { 1, 'd' };
    TItemList list;
    // InsertLast ignores the order, so the list stays unsorted until Sort is called. Afterwards a
    // still precedes c, which has the same key.
    for (Item* item : { &a, &b, &c, &d })
        list.InsertLast(item);
    EXPECT_EQ(Tags(list), "abcd");
    list.Sort();
    EXPECT_EQ(Tags(list), "dbac");
}

TEST(List, PlainListAppendsAndFindsItemsByIdentity)
{
    // The keys are equal on purpose: a plain list matches the pointer itself, so looking for b
    // must not find c or a.
    Item a { 1, 'a' }, b { 1, 'b' }, c { 1, 'c' };
    CList_AC list;
    EXPECT_EQ(list.GetEqualItemNo(&a), 0);
    list.Insert(&a);
    list.Insert(&b);
    list.InsertFirst(&c);
    EXPECT_EQ(Tags(list), "cab");
    EXPECT_EQ(list.GetEqualItemNo(&b), 3);
    EXPECT_EQ(list.At(0), nullptr);
    EXPECT_EQ(list.At(4), nullptr);

    list.AtDelete(1);
    EXPECT_EQ(Tags(list), "ab");
    EXPECT_EQ(list.GetEqualItemNo(&c), 0);
    EXPECT_EQ(ErrorOf([&] { list.AtDelete(3); }), paramErr);
    // Two items from position 2 would run past the end of a list of two. The call must remove
    // nothing, as the next one still deletes both.
    EXPECT_EQ(ErrorOf([&] { list.DeleteElementsAt(2, 2); }), paramErr);
    list.DeleteElementsAt(1, 2);
    EXPECT_EQ(list.GetSize(), 0);
}

TEST(DynamicArray, StringArrayKeepsInsertionOrderAndReplaces)
{
    // Elements are stored by value, 256 bytes each. The array copies the string on Insert, so the
    // loop's local str may go away after each pass.
    CDynamicArray_AC strings(sizeof(CStr255_AC));
    for (const char* s : { "beta", "alpha", "beta" }) {
        CStr255_AC str(s);
        strings.Insert(str.Data());
    }
    ASSERT_EQ(strings.GetSize(), 3);
    auto at = [&](long i) { return std::string(CStr255_AC(static_cast<const unsigned char*>(strings.At(i))).Bytes()); };
    EXPECT_EQ(at(1), "beta");
    EXPECT_EQ(at(2), "alpha");
    EXPECT_EQ(at(3), "beta");

    CStr255_AC gamma("gamma");
    strings.ReplaceElementsAt(2, gamma, 1);
    EXPECT_EQ(at(2), "gamma");
    EXPECT_EQ(strings.At(4), nullptr);
    EXPECT_EQ(ErrorOf([&] { strings.ReplaceElementsAt(3, gamma, 2); }), paramErr);
    strings.DeleteElementsAt(1, 1);
    EXPECT_EQ(at(1), "gamma");
}

TEST(LongintList, PlainAndSortedLists)
{
    CLongintList_AC plain;
    CSortedLongintList_AC sorted;
    for (long v : { 7, 3, 9, 3 }) {
        plain.Insert(v);
        sorted.Insert(v);
    }
    std::string p, s;
    for (long i = 1; i <= 4; ++i) {
        p += std::to_string(plain.At(i));
        s += std::to_string(sorted.At(i));
    }
    EXPECT_EQ(p, "7393");
    EXPECT_EQ(s, "3379");
    EXPECT_EQ(plain.GetEqualItemNo(3), 2);
    EXPECT_EQ(plain.GetEqualItemNo(4), 0);
    // At returns the number itself and has no null pointer to signal a bad position, so it throws
    // instead.
    EXPECT_EQ(ErrorOf([&] { plain.At(5); }), paramErr);
    sorted.AtDelete(1);
    EXPECT_EQ(sorted.At(1), 3);
}
