#pragma once
// The Code Fragment Manager's calls for libraries opened by name at run time.
// No code is ever loaded from disk: a name selects one of the libraries built
// into the program (a vendor library's work is done by our own code under its
// name), and its entry points are looked up in that library's symbol table.
// Built-in libraries register here; tests register their own variants. All
// calls are thread-safe.

#include "base/MacTypes.h"

#include <functional>
#include <string>

struct OpaqueCFragConnectionID;
using CFragConnectionID = OpaqueCFragConnectionID*;
using CFragArchitecture = OSType;
using CFragLoadOptions = UInt32;
using CFragSymbolClass = UInt8;

inline constexpr CFragArchitecture kPowerPCCFragArch = MakeOSType("pwpc");
inline constexpr CFragArchitecture kAnyCFragArch = MakeOSType("????");

enum : CFragLoadOptions {
    kReferenceCFrag = 0x0001,   // load the library or share the loaded copy
    kFindCFrag = 0x0002,        // only find an already loaded copy
    kPrivateCFragCopy = 0x0005, // a copy of its own for this connection
};

enum : CFragSymbolClass {
    kCodeCFragSymbol = 0,
    kDataCFragSymbol = 1,
};

enum : OSErr {
    cfragConnectionIDErr = -2801, // not a live connection
    cfragNoLibraryErr = -2804,    // no library of that name (and architecture)
    cfragNoSymbolErr = -2805,     // the library has no such symbol
};

// A library's symbol table: the address of a symbol, or null when the
// library has none of that name.
using CFragSymbolResolver = std::function<void*(const std::string& symbolName)>;

// Registers a built-in library under a name for an architecture (replacing
// one of the same name and architecture). Connections already made keep the
// table they were made with.
void RegisterCodeFragment(const std::string& name, CFragArchitecture architecture, CFragSymbolResolver symbols);
// Removes a registration; false when there was none.
bool UnregisterCodeFragment(const std::string& name, CFragArchitecture architecture);

// Opens the library `libName` (a Pascal string, at most 63 characters).
// cfragNoLibraryErr (with `errMessage` naming the library) when no library
// of that name is built in for the architecture; paramErr for a bad name or a
// null `connID`. `mainAddr` (optional) receives null: built-in libraries have
// no main entry. kReferenceCFrag and kPrivateCFragCopy connect; kFindCFrag
// connects only while another connection to the library is open.
OSErr GetSharedLibrary(ConstStr63Param libName, CFragArchitecture archType, CFragLoadOptions options,
    CFragConnectionID* connID, Ptr* mainAddr, Str255 errMessage);
// The address of `symName` (a Pascal string) in the connection's library.
// cfragNoSymbolErr when it has none, cfragConnectionIDErr for a connection
// that is not open. `symClass` (optional) receives kCodeCFragSymbol.
OSErr FindSymbol(CFragConnectionID connID, ConstStr255Param symName, Ptr* symAddr, CFragSymbolClass* symClass);
// Closes the connection and clears `*connID`; cfragConnectionIDErr when it
// is not open.
OSErr CloseConnection(CFragConnectionID* connID);

// Connections open now (for tests: every load is closed again).
int OpenCodeFragmentConnectionCount();
