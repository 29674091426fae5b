/*
 * Collects file paths from the current input handler's image list. Both list functions share one
 * loop and differ only in whether unmarked images are passed over. Nothing is cached, so each call
 * reads the list as it stands.
 */
#include "sittings/InputImagePaths.h"

#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "files/TFile.h"

namespace {

QStringList imagePaths(bool markedOnly)
{
    QStringList paths;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list)
        return paths;
    // Image numbers start at 1: three files are visited as 1, 2 and 3.
    for (long index = 1; index <= handler->GetNumberOfFiles(); ++index) {
        TImageFileObject* image = list->GetImage(index);
        if (!image || (markedOnly && !image->IsImageMarked()))
            continue;
        // Images without a path are left out, so positions here can differ from image numbers.
        const QString path = imageFilePath(image);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

} // namespace

QString imageFilePath(TImageFileObject* image)
{
    if (!image || !image->GetFile())
        return {};
    FSSpec fileSpec {};
    image->GetFile()->GetFileSpec(fileSpec);
    return FSSpecToNSStringPath(fileSpec);
}

QStringList getAllMyFilesInAnArray()
{
    return imagePaths(false);
}

QStringList getMarkedFilesInAnArray()
{
    return imagePaths(true);
}
