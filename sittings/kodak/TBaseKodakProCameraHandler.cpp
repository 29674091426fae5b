/*
 * Stands in for a Kodak raw library that is not installed: the name test still works, since it
 * needs the name alone, while the other calls give fixed failure answers without looking at the
 * file.
 */
#include "sittings/kodak/TBaseKodakProCameraHandler.h"

#include "base/MacTypes.h"
#include "system/Log.h"

#include <cctype>

TBaseKodakProCameraHandler::TBaseKodakProCameraHandler(const char* libraryName)
    : fLibraryName(libraryName)
{
}

TBaseKodakProCameraHandler::~TBaseKodakProCameraHandler() = default;

bool TBaseKodakProCameraHandler::IsValidFile(const FSSpec& file) const
{
    const int length = file.name[0];
    if (length <= 3)
        return false;
    // Characters start at index 1, so "a.dcr" with length 5 gives index 2, the dot.
    const unsigned char* end = file.name + 1 + length - 4;
    return end[0] == '.' && std::tolower(end[1]) == 'd' && std::tolower(end[2]) == 'c' && std::tolower(end[3]) == 'r';
}

GWorldPtr TBaseKodakProCameraHandler::GetImage(FSSpec*, unsigned short, bool&)
{
    // The library is not installed: nothing can be developed.
    return nullptr;
}

OSErr TBaseKodakProCameraHandler::CanHandleFile(const FSSpec&)
{
    NSLog("Could not find Library: %s", fLibraryName);
    return kKodakLibraryNotFound;
}

long TBaseKodakProCameraHandler::DoNewClickBalance(const FSSpec&)
{
    return static_cast<long>(MakeOSType("unkn"));
}
