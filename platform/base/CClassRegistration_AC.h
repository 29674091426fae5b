#pragma once
// The framework's class registry: class names mapped to the functions that
// make a default-constructed instance, so that objects named in view
// resources and streams can be created by name. The registry lives as long
// as the process and is used from the main thread only.

class MStreamable_AC;

class CClassRegistration_AC {
public:
    using DefaultConstructor_AC = MStreamable_AC* (*)();

    // Enters a class under its name. A name registered before keeps its
    // first entry; a missing name or constructor registers nothing. Objects
    // are looked up by class name only; the type name is not needed here.
    static void RegisterClass_AC(const char* className, DefaultConstructor_AC defaultConstructor, const char* typeName);

    static bool IsRegistered_AC(const char* className);

    // A new instance of the named class (the caller owns it), nullptr when
    // the name is not registered.
    static MStreamable_AC* NewByClassName_AC(const char* className);
};
