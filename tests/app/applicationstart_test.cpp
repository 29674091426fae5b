// Start-up before the application object: the worker pool runs and every
// built class can be made by name and is of its own class.

#include "app/ApplicationStart.h"

#include "foundation/ProgressIndicator.h"
#include "imaging/WorkerPool.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/SettingsPassword.h"

#include "base/CClassRegistration_AC.h"
#include "framework/ViewResources.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeindex>
#include <typeinfo>

#include <sched.h>

namespace {

// Counts the processors the calling thread may run on, not those installed, so a run pinned to one
// processor of eight gives 1 and expects gThreaded to be off.
int ScheduledProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

// The counter is raised without a lock. That holds because one job is submitted and the count is
// read after the wait.
int CountJob(void* argument, void*)
{
    ++*static_cast<int*>(argument);
    return 0;
}

} // namespace

TEST(ApplicationStart, StartsTheWorkerPool)
{
    PrepareApplicationStart();
    EXPECT_EQ(bool(gThreaded), ScheduledProcessors() > 1);
    int runs = 0;
    ASSERT_EQ(MPJobs_Submit(CountJob, &runs, nullptr), 0); // refused while no pool runs
    // The job writes to a local variable of this test, so the wait has to come before the count is
    // read and before the variable goes away.
    ASSERT_EQ(MPJobs_Wait(), 0);
    EXPECT_EQ(runs, 1);
}

TEST(ApplicationStart, EveryBuiltClassIsMadeByNameAsItsOwnClass)
{
    vorltest::EnsureQtApplication();
    PrepareApplicationStart();

    const struct {
        const char* name;
        std::type_index type;
    } views[] = {
        { "TPasswordView", typeid(TPasswordView) },
        { "TPasswordWindow", typeid(TPasswordWindow) },
        { "TProgressWindow", typeid(TProgressWindow) },
    };
    for (const auto& c : views) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TView> view(NewViewByClassName(c.name));
        ASSERT_NE(view, nullptr);
        const auto& madeView = *view;
        // typeid on a reference to a polymorphic object gives its dynamic type, so a name that
        // produced a base class object would fail here.
        EXPECT_EQ(std::type_index(typeid(madeView)), c.type);
        EXPECT_EQ(RegisteredViewTypeName(c.name), c.type.name());
    }

    const struct {
        const char* name;
        std::type_index type;
    } objects[] = {
        { "TVorl1000Preferences", typeid(TVorl1000Preferences) },
        { "TVorl1000PrefBehavior", typeid(TVorl1000PrefBehavior) },
    };
    for (const auto& c : objects) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MStreamable_AC> object(CClassRegistration_AC::NewByClassName_AC(c.name));
        ASSERT_NE(object, nullptr);
        const auto& madeObject = *object;
        EXPECT_EQ(std::type_index(typeid(madeObject)), c.type);
        std::unique_ptr<MStreamable_AC> copy(object->Clone());
        const auto& madeCopy = *copy;
        // The clone is checked in the same way: a class that merely inherited Clone from a
        // concrete base would come back as that base.
        EXPECT_EQ(std::type_index(typeid(madeCopy)), c.type);
    }
    // The behaviour made by name is the preference manager with its document.
    std::unique_ptr<MStreamable_AC> behavior(CClassRegistration_AC::NewByClassName_AC("TVorl1000PrefBehavior"));
    // The behaviours made in the loop were destroyed with their iterations, so a fresh one is kept
    // alive while the manager and its file are looked up.
    EXPECT_EQ(pPreferenceManagerRef(), dynamic_cast<TPreferenceBehavior*>(behavior.get()));
    EXPECT_NE(GetPreferenceFile(), nullptr);
}
