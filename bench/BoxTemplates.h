#pragma once
// The drag-and-drop page benchmarks' templates: a 72-dpi layout file of
// image boxes written into a templates folder, and a template's name as the
// page takes it.

#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// Writes the template `name` of a page of `widthInches` x `heightInches`
// with an image box on each of `boxes` (in points) into `folder`, made
// here, and answers the folder in folder-id form (its own id).
inline FSSpec WriteBoxTemplate(const std::string& folder, const char* name, const std::vector<CLongRect_AC>& boxes,
                               float widthInches, float heightInches)
{
    std::filesystem::create_directories(folder);
    CList_AC objects;
    for (const CLongRect_AC& box : boxes)
        objects.InsertLast(TImageObject::New(box));
    LayoutFileHeader header;
    header.version = 1101;
    header.widthInches = widthInches;
    header.heightInches = heightInches;
    header.pageWidth = SInt32(widthInches * 72);
    header.pageHeight = SInt32(heightInches * 72);
    header.resolution = 72;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, objects);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.GetBuffer()), std::streamsize(stream.GetSize()));
    for (long n = 1; n <= objects.GetSize(); ++n)
        delete static_cast<TLayoutObject*>(objects.At(n));
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(folder, &vRefNum, &dirID);
    return FSSpec { vRefNum, dirID, { 0 } };
}

// The template `name` of the current templates folder, as the page asks for it.
inline FSSpec TemplateNamed(const char* name)
{
    FSSpec templateFile { 0, 0, { 0 } };
    templateFile.name[0] = UInt8(std::strlen(name));
    std::memcpy(templateFile.name + 1, name, templateFile.name[0]);
    return templateFile;
}

} // namespace bench
