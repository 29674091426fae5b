// Change broadcasts from a source to its dependents.

#include "base/CList_AC.h"
#include "base/MDependable_AC.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A source in the shape of the image list: a list that broadcasts.
class TBroadcastingList : public CList_AC, public MDependable_AC { };

// One entry per update received, with the arguments as they arrived, so tests can check order,
// code, sender and data together.
struct Call {
    std::string who;
    long code;
    MDependable_AC* changedObject;
    void* data;
};

class TDependent : public MDependable_AC {
public:
    TDependent(std::string name, std::vector<Call>& log)
        : fName(std::move(name))
        , fLog(log)
    {
    }
    void DoUpdate(long code, MDependable_AC* changedObject, void* data, CDependencySpace_AC* space) override
    {
        EXPECT_NE(space, nullptr);
        // The entry is written before the hook runs, so a broadcast started by the hook is logged
        // after the update that caused it.
        fLog.push_back({ fName, code, changedObject, data });
        if (fOnUpdate)
            fOnUpdate(code);
    }

    std::string fName;
    // Shared by the dependents of a test, which puts their updates in one sequence. The vector
    // must outlive them, so tests declare it first.
    std::vector<Call>& fLog;
    // Empty unless a test sets it; it lets a dependent change the list or its registrations in the
    // middle of a broadcast.
    std::function<void(long)> fOnUpdate;
};

std::string Names(const std::vector<Call>& log)
{
    std::string s;
    for (const Call& c : log)
        s += c.who + std::to_string(c.code) + " ";
    return s;
}

} // namespace

TEST(Dependencies, EveryDependentHearsEachChangeInRegistrationOrder)
{
    std::vector<Call> log;
    TBroadcastingList list;
    TDependent a("a", log), b("b", log), c("c", log);
    list.AddDependent(&b);
    list.AddDependent(&a);
    list.AddDependent(&c);
    // Adding a again neither doubles its updates nor moves its place behind c.
    list.AddDependent(&a); // once only
    int image = 0;
    list.Changed(1320, &image);
    list.Changed(1322, &list);
    EXPECT_EQ(Names(log), "b1320 a1320 c1320 b1322 a1322 c1322 ");
    EXPECT_EQ(log[0].changedObject, &list);
    EXPECT_EQ(log[0].data, &image);

    log.clear();
    list.RemoveDependent(&a);
    list.Changed(1341, nullptr);
    EXPECT_EQ(Names(log), "b1341 c1341 ");
}

TEST(Dependencies, RemovalDuringABroadcastTakesEffectAtOnce)
{
    std::vector<Call> log;
    TBroadcastingList list;
    TDependent a("a", log), b("b", log), c("c", log);
    auto d = std::make_unique<TDependent>("d", log);
    TDependent late("late", log);
    list.AddDependent(&a);
    list.AddDependent(&b);
    list.AddDependent(&c);
    list.AddDependent(d.get());
    // a is told first and alters the rest of the round: c is unregistered, d is destroyed and late
    // is added. Only b is still due, and late is first told in the next broadcast.
    a.fOnUpdate = [&](long code) {
        if (code == 1) {
            list.RemoveDependent(&c);
            d.reset(); // a dependent destroyed mid-broadcast
            list.AddDependent(&late);
        }
    };
    list.Changed(1, nullptr);
    EXPECT_EQ(Names(log), "a1 b1 ");

    log.clear();
    list.Changed(2, nullptr);
    EXPECT_EQ(Names(log), "a2 b2 late2 ");
}

TEST(Dependencies, SourceDestroyedByADependentEndsTheBroadcast)
{
    std::vector<Call> log;
    auto list = std::make_unique<TBroadcastingList>();
    TDependent a("a", log), b("b", log);
    list->AddDependent(&a);
    list->AddDependent(&b);
    // The source is deleted while its own Changed is still running, so Changed must not touch the
    // object once this update returns. b stays registered to the end but hears nothing.
    a.fOnUpdate = [&](long) { list.reset(); };
    list->Changed(1321, nullptr);
    EXPECT_EQ(Names(log), "a1321 ");
}

TEST(Dependencies, DestroyingEitherSideUnregisters)
{
    std::vector<Call> log;
    TBroadcastingList list;
    TDependent kept("kept", log);
    {
        // Registered before kept and destroyed at the end of this block, so the next broadcast
        // would meet a dangling first entry if the destructor did not unregister it.
        TDependent gone("gone", log);
        list.AddDependent(&gone);
        list.AddDependent(&kept);
    }
    list.Changed(5, nullptr);
    EXPECT_EQ(Names(log), "kept5 ");

    // A source that goes away leaves its dependents unharmed.
    log.clear();
    {
        TBroadcastingList other;
        other.AddDependent(&kept);
        other.Changed(6, nullptr);
    }
    // kept was registered with both sources; the end of the other one must leave its link to this
    // list intact.
    list.Changed(7, nullptr);
    EXPECT_EQ(Names(log), "kept6 kept7 ");
}

TEST(Dependencies, NestedBroadcastReachesEveryoneBeforeTheOuterGoesOn)
{
    std::vector<Call> log;
    TBroadcastingList list;
    TDependent a("a", log), b("b", log);
    list.AddDependent(&a);
    list.AddDependent(&b);
    // The check on the code stops the nested 1331 from starting another broadcast. That one
    // reaches a and b in full, and only then does b get the outer 1349.
    a.fOnUpdate = [&](long code) {
        if (code == 1349)
            list.Changed(1331, nullptr);
    };
    list.Changed(1349, nullptr);
    EXPECT_EQ(Names(log), "a1349 a1331 b1331 b1349 ");
}

TEST(Dependencies, CopyStartsWithoutDependents)
{
    std::vector<Call> log;
    TBroadcastingList list;
    TDependent a("a", log);
    list.AddDependent(&a);
    // a is registered with the original only, so a change sent by the copy must leave the log
    // empty.
    TBroadcastingList copy(list);
    EXPECT_EQ(copy.GetSize(), 0);
    copy.Changed(1, nullptr);
    EXPECT_TRUE(log.empty());
}
