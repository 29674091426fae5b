#pragma once
// The behaviours a view resource may attach: "behaviors" lists class names,
// made by the constructors registered here and added to the view in their
// order. The framework registers TBehavior and TDialogBehavior
// (RegisterFrameworkViewClasses); the program may add its own.

class TBehavior;

using BehaviorConstructor = TBehavior* (*)();

void RegisterBehaviorClass(const char* className, BehaviorConstructor constructor);
// A new behaviour (the caller owns it); null when the name is not registered.
TBehavior* NewBehaviorByClassName(const char* className);
