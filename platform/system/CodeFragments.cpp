/*
 * Keeps a table of built-in libraries, each a name and architecture with a function that resolves
 * symbols, and a set of open connections to them. GetSharedLibrary finds a library and makes a
 * connection holding its own copy of the resolver, FindSymbol asks that copy, and CloseConnection
 * frees the connection. One mutex guards both collections. Handles from callers are looked up in
 * the set before they are dereferenced, so a closed or unknown one gives an error.
 */
#include "system/CodeFragments.h"

#include "base/MacErrors.h"
#include "devices/kodak/KodakLibraries.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

// Holds a copy of the resolver and no pointer into the table, so a library can be replaced or
// unregistered while connections to it are open.
struct OpaqueCFragConnectionID {
    std::string libraryName;
    CFragSymbolResolver symbols;
};

namespace {

using LibraryKey = std::pair<std::string, CFragArchitecture>;

// Owns the connections through plain pointers: GetSharedLibrary inserts them and CloseConnection
// deletes them.
struct Registry {
    std::mutex mutex;
    std::map<LibraryKey, CFragSymbolResolver> libraries;
    std::set<OpaqueCFragConnectionID*> connections;
};

// The registry, with the program's own libraries registered on first use.
Registry& TheRegistry()
{
    // Made once, on the first call from any thread, and not destroyed, so it can still be used
    // while other static objects are torn down at exit.
    static Registry* registry = [] {
        auto* made = new Registry;
        for (auto& [name, symbols] : KodakCodeFragments())
            made->libraries[{ name, kPowerPCCFragArch }] = std::move(symbols);
        return made;
    }();
    return *registry;
}


// The first byte is the length and the text follows without a terminator: the bytes 3, 'a', 'b',
// 'c' give "abc".
std::string FromPascal(const unsigned char* name)
{
    return std::string(reinterpret_cast<const char*>(name) + 1, name[0]);
}

void SetMessage(Str255 message, const std::string& text)
{
    if (!message)
        return;
    // The length byte can count no further than 255, so a longer text is cut.
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    message[0] = static_cast<unsigned char>(length);
    std::memcpy(message + 1, text.data(), length);
}

} // namespace

void RegisterCodeFragment(const std::string& name, CFragArchitecture architecture, CFragSymbolResolver symbols)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.libraries[{ name, architecture }] = std::move(symbols);
}

bool UnregisterCodeFragment(const std::string& name, CFragArchitecture architecture)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.libraries.erase({ name, architecture }) > 0;
}

OSErr GetSharedLibrary(ConstStr63Param libName, CFragArchitecture archType, CFragLoadOptions options,
    CFragConnectionID* connID, Ptr* mainAddr, Str255 errMessage)
{
    // The outputs are cleared before the lookup, so a caller that ignores the error finds null and
    // not an old value.
    if (mainAddr)
        *mainAddr = nullptr;
    if (!connID || !libName || libName[0] == 0 || libName[0] > 63)
        return paramErr;
    *connID = nullptr;
    const std::string name = FromPascal(libName);
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.libraries.end();
    // Walks the table because kAnyCFragArch matches any architecture. The map is sorted by name
    // and then architecture, so of several matches the one with the lowest architecture code is
    // taken.
    for (auto it = registry.libraries.begin(); it != registry.libraries.end(); ++it) {
        if (it->first.first == name && (archType == kAnyCFragArch || it->first.second == archType)) {
            found = it;
            break;
        }
    }
    if (found == registry.libraries.end()) {
        SetMessage(errMessage, name);
        return cfragNoLibraryErr;
    }
    if (options == kFindCFrag) {
        const bool loaded = std::any_of(registry.connections.begin(), registry.connections.end(),
            [&](const OpaqueCFragConnectionID* c) { return c->libraryName == name; });
        if (!loaded) {
            SetMessage(errMessage, name);
            return cfragNoLibraryErr;
        }
    }
    auto connection = std::make_unique<OpaqueCFragConnectionID>();
    connection->libraryName = name;
    connection->symbols = found->second;
    *connID = connection.get();
    // The set takes ownership here; until this point the unique_ptr would free the connection if
    // something threw.
    registry.connections.insert(connection.release());
    SetMessage(errMessage, "");
    return noErr;
}

OSErr FindSymbol(CFragConnectionID connID, ConstStr255Param symName, Ptr* symAddr, CFragSymbolClass* symClass)
{
    if (symAddr)
        *symAddr = nullptr;
    if (!symName || !symAddr)
        return paramErr;
    CFragSymbolResolver symbols;
    {
        // The lock covers only the check and the copy. The resolver runs after it is released, so
        // it may itself call into this registry without blocking, and the connection may be closed
        // meanwhile.
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        if (!registry.connections.count(connID))
            return cfragConnectionIDErr;
        symbols = connID->symbols;
    }
    void* address = symbols ? symbols(FromPascal(symName)) : nullptr;
    if (!address)
        return cfragNoSymbolErr;
    *symAddr = static_cast<Ptr>(address);
    if (symClass)
        *symClass = kCodeCFragSymbol;
    return noErr;
}

OSErr CloseConnection(CFragConnectionID* connID)
{
    if (!connID)
        return paramErr;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // The search compares pointer values only, so a null or already closed handle is refused
    // without being read.
    auto it = registry.connections.find(*connID);
    if (it == registry.connections.end())
        return cfragConnectionIDErr;
    delete *it;
    registry.connections.erase(it);
    *connID = nullptr;
    return noErr;
}

int OpenCodeFragmentConnectionCount()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return static_cast<int>(registry.connections.size());
}
