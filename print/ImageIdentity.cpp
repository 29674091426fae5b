/*
 * Turns image numbers into file specs and back by walking the file list of the current input
 * handler. Nothing is cached, so a number holds only until the list changes. The two list
 * functions call the single ones for each element and so follow the same rules.
 */
#include "print/ImageIdentity.h"

#include "foundation/CurrentInputHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"

#include <algorithm>

namespace {

const TImageFileList* Images()
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

// Names are Pascal strings: byte 0 is the length and only that many characters are compared,
// exactly, so leftover bytes behind the name do not count.
bool SameFile(const FSSpec& a, const FSSpec& b)
{
    return a.vRefNum == b.vRefNum && a.parID == b.parID && a.name[0] == b.name[0]
        && std::equal(a.name + 1, a.name + 1 + a.name[0], b.name + 1);
}

} // namespace

FSSpec ImageFileOf(long number)
{
    FSSpec file {};
    const TImageFileList* list = Images();
    if (!list || number < 1 || number > list->GetSize())
        return file;
    if (const TImageFileObject* image = list->GetImage(number); image && image->GetFile())
        image->GetFile()->GetFileSpec(file);
    return file;
}

long ImageNumberOf(const FSSpec& file)
{
    const TImageFileList* list = Images();
    if (!list || !NamesAnImage(file))
        return 0;
    for (long n = 1; n <= list->GetSize(); ++n) {
        const TImageFileObject* image = list->GetImage(n);
        if (image && image->GetFile() && SameFile(image->GetFile()->GetFileSpec(), file))
            return n;
    }
    return 0;
}

// Numbers without a file are dropped, so positions need not match: with five images, {2, 99, 3}
// gives two files.
std::vector<FSSpec> ImageFilesOf(const std::vector<long>& numbers)
{
    std::vector<FSSpec> files;
    for (long n : numbers)
        if (const FSSpec file = ImageFileOf(n); NamesAnImage(file))
            files.push_back(file);
    return files;
}

std::vector<long> ImageNumbersOf(const std::vector<FSSpec>& files)
{
    std::vector<long> numbers;
    for (const FSSpec& file : files)
        if (const long n = ImageNumberOf(file))
            numbers.push_back(n);
    return numbers;
}
