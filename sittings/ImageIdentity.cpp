/*
 * Translates between image numbers and image files by asking the file list of the current input
 * handler afresh on each call, so an answer holds just until that list changes.
 */
#include "sittings/ImageIdentity.h"

#include "foundation/CurrentInputHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

namespace {

const TImageFileList* Images()
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

} // namespace

FSSpec ImageFileOf(long number)
{
    const TImageFileList* list = Images();
    return list ? list->FileOfImage(number) : FSSpec {};
}

long ImageNumberOf(const FSSpec& file)
{
    const TImageFileList* list = Images();
    return list ? list->IndexOfFile(file) : 0;
}

std::vector<FSSpec> ImageFilesOf(const std::vector<long>& numbers)
{
    // Numbers without an image are dropped, so the result can be shorter than the input and its
    // positions need not match.
    std::vector<FSSpec> files;
    for (long n : numbers)
        if (const FSSpec file = ImageFileOf(n); NamesAnImage(file))
            files.push_back(file);
    return files;
}

std::vector<long> ImageNumbersOf(const std::vector<FSSpec>& files)
{
    std::vector<long> numbers;
    // A file that has left the sitting gives 0 and is skipped; the rest keep the order of `files`.
    for (const FSSpec& file : files)
        if (const long n = ImageNumberOf(file))
            numbers.push_back(n);
    return numbers;
}
