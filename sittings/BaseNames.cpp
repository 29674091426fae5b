/*
 * Forms the base name of a captured image from the kind stored in a base-name record.
 * getBaseNameNew picks the source by that kind; the typed text, the folder name and the Custom1
 * composition pass through InsideFolder, while the prefix kind returns what formPazuBasePrefix
 * wrote. Nothing is kept between calls, but the clock and the current folder are read anew, so two
 * calls with the same record can give different names.
 */
#include "sittings/BaseNames.h"

#include "foundation/AppFolders.h"
#include "foundation/DateUtilities.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/StartSittingPrefs.h"

#include "base/MacDates.h"

#include <algorithm>
#include <cstdio>

namespace {

// A base name is one part of a file name inside the sitting folder: "." and
// ".." (a typed text, a folder name) give no base name.
CStr31_AC InsideFolder(const CStr31_AC& base)
{
    return base == "." || base == ".." ? CStr31_AC() : base;
}

CStr31_AC SittingFolderBaseName()
{
    CStr255_AC name(sittingFSSpec.name);
    name.SetLength(std::min<std::size_t>(name.Length(), CStr31_AC::kMaxLength));
    if (getBaseNamePrefPtr()->imageNumNewNumberMode == 3) {
        DateTimeRec now {};
        GetTime(&now);
        char time[16];
        // Two digits for each part keep the addition at six characters: 9:05:07 gives "090507".
        std::snprintf(time, sizeof time, "%02i%02i%02i", int(now.hour), int(now.minute), int(now.second));
        name += time;
    }
    return CStr31_AC(name);
}

} // namespace

CStr255_AC composeTextDateLocationName(bool useText, const CStr31_AC& text, bool useDate, bool useLocation)
{
    CStr255_AC name;
    if (useText)
        name = CStr255_AC(text);
    if (useDate) {
        if (!name.IsEmpty())
            name += "_";
        name += getCurrentDateString(0);
    }
    if (useLocation) {
        // With the date off, the second test drops the separator when no text precedes, so the
        // location alone gives "L0042" and not "_L0042".
        if (useDate || !name.IsEmpty())
            name += "_";
        name += getLocationIDString(true);
    }
    return name;
}

CStr31_AC formCustom1BaseNameType(const tBaseNameStruct* record)
{
    if (!record)
        return CStr31_AC();
    return InsideFolder(CStr31_AC(composeTextDateLocationName(record->useText4Custom1, record->text4Custom1,
                                                              record->useDate4Custom1, record->useLocID4Custom1)));
}

CStr31_AC getBaseNameNew(const tBaseNameStruct* record)
{
    if (!record)
        return CStr31_AC();
    switch (record->type) {
    case 0:
        return InsideFolder(record->text4StandardType);
    case 1:
        return InsideFolder(SittingFolderBaseName());
    case 2:
        return formCustom1BaseNameType(record);
    case 3: {
        CStr255_AC prefix;
        // A nonzero result means failure, and the prefix is then not used.
        if (formPazuBasePrefix(prefix, getMyInternetUploadPrefs()->locationID) != 0)
            return CStr31_AC();
        return CStr31_AC(prefix);
    }
    default:
        return CStr31_AC();
    }
}
