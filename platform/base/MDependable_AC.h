#pragma once
// The framework's dependencies: an object (the source) keeps a list of
// dependents, and Changed(changeCode, changeData) calls every dependent's
// DoUpdate(changeCode, source, changeData, space) at once, in the order the
// dependents were added, before it returns.
//
// - A dependent added twice is called once.
// - A dependent removed (or destroyed) during a broadcast is not called
//   after its removal; one added during a broadcast is first called by the
//   next broadcast. When the source itself is destroyed by a dependent, the
//   broadcast stops there.
// - Destroying either side drops the registration, so no dangling dependent
//   or source is ever called.
// - A copy starts without dependents and depends on nothing.
//
// The registrations are kept in a dependency space; there is one, for the
// main thread, which is the only thread that may use dependencies.

class CDependencySpace_AC;

class MDependable_AC {
public:
    MDependable_AC() = default;
    MDependable_AC(const MDependable_AC&) { }
    MDependable_AC& operator=(const MDependable_AC&) { return *this; }
    virtual ~MDependable_AC();

    void AddDependent(MDependable_AC* dependent);
    void RemoveDependent(MDependable_AC* dependent);

    // Broadcasts a change of this object to its dependents.
    void Changed(long changeCode, void* changeData);

    // Called on a dependent for each change of an object it depends on. The
    // base does nothing: a change goes no further unless a dependent passes
    // it on.
    virtual void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                          CDependencySpace_AC* dependencySpace);

    virtual CDependencySpace_AC* GetDependencySpace() const;
};
