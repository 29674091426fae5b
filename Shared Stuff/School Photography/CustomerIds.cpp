#include "Shared Stuff/School Photography/CustomerIds.h"

#include "Shared Stuff/School Photography/FileObjects.h"
#include "foundation/DateUtilities.h"

#include <cstring>

CStr255_AC getCustomerNameFromFileName(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    const std::size_t underscore = bytes.find('_');
    if (underscore != std::string_view::npos && underscore + 1 < bytes.size())
        return CStr255_AC::FromBytes(bytes.substr(0, underscore));
    // The last "." that is not the last character.
    if (bytes.size() > 1) {
        const std::size_t dot = bytes.rfind('.', bytes.size() - 2);
        if (dot != std::string_view::npos)
            return CStr255_AC::FromBytes(bytes.substr(0, dot));
    }
    return name;
}

void convertStringToUpper(CStr255_AC& text)
{
    for (int i = 1; i <= text.Length(); ++i) {
        unsigned char& c = text.Data()[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
    }
}

bool isStudentOrderFileName(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    return bytes.ends_with(".i") || bytes.ends_with(".info");
}

CStr255_AC getBaseNameBeforeUnderscore(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    return CStr255_AC::FromBytes(bytes.substr(0, bytes.find('_')));
}

bool doesStudentOrderFileExistNew(FSSpec& fileSpec)
{
    // Through the image's long name: an order file's name (image name and
    // suffix) is often longer than an FSSpec's name holds.
    const CStr255_AC image = GetFullFileName(&fileSpec);
    for (const std::string_view ending : { std::string_view(".info"), std::string_view(".i") }) {
        if (image.Length() + ending.size() > 255)
            continue;
        FSSpec found {};
        if (findFileByLongName(fileSpec, image + ending, found) == noErr) {
            fileSpec = found;
            return true;
        }
    }
    // None: the ".i" name, when an FSSpec can hold it; otherwise no name at
    // all, never the image's own.
    const CStr255_AC older = image.Length() + 2 <= 63 ? image + ".i" : CStr255_AC();
    std::memcpy(fileSpec.name, older.Data(), older.Length() + 1u);
    return false;
}
