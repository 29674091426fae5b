/*
 * Keeps one process-wide map from class name to constructor function; registration fills it and
 * the lookups read it, so a class has to be registered before it can be made by name.
 */
#include "CClassRegistration_AC.h"

#include <string>
#include <unordered_map>

namespace {

// Never destroyed: objects may be created by name until the process ends.
std::unordered_map<std::string, CClassRegistration_AC::DefaultConstructor_AC>& Registry()
{
    // Built on the first call, so registrations made during static initialization find a live map
    // whatever order they run in.
    static auto* registry = new std::unordered_map<std::string, CClassRegistration_AC::DefaultConstructor_AC>;
    return *registry;
}

} // namespace

void CClassRegistration_AC::RegisterClass_AC(const char* className, DefaultConstructor_AC defaultConstructor,
                                             const char* /*typeName*/)
{
    if (!className || !*className || !defaultConstructor)
        return;
    Registry().try_emplace(className, defaultConstructor);
}

bool CClassRegistration_AC::IsRegistered_AC(const char* className)
{
    return className && Registry().count(className) != 0;
}

MStreamable_AC* CClassRegistration_AC::NewByClassName_AC(const char* className)
{
    if (!className)
        return nullptr;
    auto it = Registry().find(className);
    return it == Registry().end() ? nullptr : it->second();
}
