/*
 * Keeps one table from module name to entry point and resolves a bundle folder through it: the
 * bundle's Info.plist yields a name, which is then looked up in the table that registration fills.
 */
#include "devices/nikon/MAIDModule.h"

#include "system/PlistValue.h"

#include <map>

namespace {

std::map<std::string, MAIDEntryPointProc>& Modules()
{
    // Built on first use, so a registration made during another file's static initialisation finds
    // the map ready.
    static std::map<std::string, MAIDEntryPointProc> modules;
    return modules;
}

} // namespace

void RegisterMAIDModule(const std::string& name, MAIDEntryPointProc entryPoint)
{
    if (entryPoint)
        Modules()[name] = entryPoint;
    else
        Modules().erase(name);
}

MAIDEntryPointProc FindMAIDModule(const std::string& name)
{
    const auto it = Modules().find(name);
    return it == Modules().end() ? nullptr : it->second;
}

std::string GetMAIDModuleNameOfBundle(const std::string& bundlePath)
{
    if (bundlePath.empty())
        return {};
    const PlistValue info = PlistValue::ReadFile(bundlePath + "/Contents/Info.plist");
    if (!info.isDictionary())
        return {};
    return info.value(QString::fromLatin1(kMAIDModuleInfoKey)).toString().toStdString();
}

MAIDEntryPointProc LoadMAIDModuleBundle(const std::string& bundlePath)
{
    const std::string name = GetMAIDModuleNameOfBundle(bundlePath);
    return name.empty() ? nullptr : FindMAIDModule(name);
}
