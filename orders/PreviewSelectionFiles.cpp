/*
 * Applies a customer's saved image selection, a property list lying beside the images, to the
 * image list of the current input handler. The public functions at the end work out the folder,
 * from the handler's current image or from a given path, and the two that process the selection
 * pass it to applySelectionFile. That reads the list, shows its notes, adds the images in path
 * order and marks the chosen ones, announcing each mark through the list's Changed.
 */
#include "orders/PreviewSelectionFiles.h"

#include "sittings/CurrentCameraHandler.h"
#include "capture/TCameraHandler.h"
#include "foundation/CocoaContext.h"
#include "foundation/WindowBases.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

constexpr long kShowImageInPreview = 1324;

// Folder "/jobs/a" and id "1042" give "/jobs/a/1042_preview.plist". The id goes in unchecked, so
// callers run isPlainCustomerID first.
QString selectionFilePath(const QString& folder, const QString& customerID)
{
    return folder + QStringLiteral("/%1_preview.plist").arg(customerID);
}

// The folder of the input handler's current image; empty without one.
QString currentImageFolder()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return {};
    FSSpec current {};
    if (handler->GetCurrentFile(&current) != noErr)
        return {};
    const QString path = FSSpecToNSStringPath(current);
    return path.isEmpty() ? QString() : QFileInfo(path).path();
}

void showNotes(const QString& notes)
{
    if (!gPackageInfoWindow)
        return;
    // The cast gives null for a missing view as well as for one of another type, and the notes are
    // then dropped silently.
    auto* text = dynamic_cast<TEditText*>(gPackageInfoWindow->FindSubView(MakeOSType("tevw")));
    if (!text)
        return;
    QString lines = notes;
    lines.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    text->SetTextUtf8(lines.toStdString());
    text->ForceRedraw();
    text->Update();
}

// Adds the image of that name in the folder; the new image object, or null
// when it is not in the folder or the list did not take it.
TImageFileObject* addImage(TVORLFileHandler& handler, const QString& folder, const QString& name)
{
    // Only the name of the listed path counts: the image lies beside the
    // selection file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return nullptr;
    const QString path = folder + QLatin1Char('/') + name;
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto* file = new TFile();
    if (file->Specify(NSStringFilePathToFSSpec(path)) != noErr) {
        delete file;
        return nullptr;
    }
    if (!handler.AddFileToList(file))
        return nullptr;
    TImageFileList* list = handler.GetFileList();
    // The list counts from 1, so index GetSize() is its last image, taken to be the one just
    // added.
    return list && list->GetSize() > 0 ? list->GetImage(list->GetSize()) : nullptr;
}

// A customer id names a file in the folder, never a path out of it.
bool isPlainCustomerID(const QString& customerID)
{
    // An id such as "../x" would lead out of the folder, hence no slash; ".." alone is harmless
    // because the suffix makes it an ordinary file name.
    return !customerID.isEmpty() && !customerID.contains(QLatin1Char('/')) && !customerID.contains(QChar(0));
}

bool applySelectionFile(const QString& folder, const QString& customerID, bool makeCurrentStudent)
{
    if (!isPlainCustomerID(customerID))
        return false;
    const QString path = selectionFilePath(folder, customerID);
    NSLog("preview selection file = %s", path.toUtf8().constData());
    const PlistValue dictionary = PlistValue::ReadFile(path.toStdString());
    if (!dictionary.isDictionary())
        return false;
    // Set only once the file has proved readable, so a false result leaves the current student as
    // it was.
    if (makeCurrentStudent) {
        if (TCameraHandler* camera = getCurrentCameraHandler())
            camera->SetCurrentStudent(NSStringToCStr255(customerID));
    }
    const PlistValue& notes = dictionary.value(QStringLiteral("notes"));
    if (notes.isString())
        showNotes(notes.toString());

    const PlistValue& imageList = dictionary.value(QStringLiteral("imagelist"));
    // The pointers refer into the property list read above, which must outlive them.
    std::vector<const PlistValue*> entries;
    for (std::size_t i = 0; imageList.isArray() && i < imageList.count(); ++i) {
        if (imageList.at(i).isDictionary())
            entries.push_back(&imageList.at(i));
    }
    const auto pathOf = [](const PlistValue* entry) { return entry->value(QStringLiteral("mPath")).toString(); };
    // Paths compare as text, so "img10.jpg" comes before "img2.jpg"; entries with equal paths keep
    // their order in the file.
    std::stable_sort(entries.begin(), entries.end(),
        [&](const PlistValue* a, const PlistValue* b) { return pathOf(a) < pathOf(b); });

    TVORLFileHandler* handler = getCurrentInputHandler();
    for (const PlistValue* entry : entries) {
        if (entry->value(QStringLiteral("fTrashMe")).toBool() || !handler)
            continue;
        TImageFileObject* image = addImage(*handler, folder, QFileInfo(pathOf(entry)).fileName());
        if (!image)
            continue;
        const bool addOn = entry->value(QStringLiteral("fAddOn")).toBool();
        const bool favourite = entry->value(QStringLiteral("fFavorite")).toBool();
        TImageFileList* list = handler->GetFileList();
        if (addOn) {
            image->MarkImage(true);
            list->Changed(kImageMarkOrTagChanged, image);
        }
        // A favourite is marked even without fAddOn. With both flags set, the mark was already
        // made and announced above, so it is not repeated here.
        if (favourite) {
            list->Changed(kShowImageInPreview, image);
            if (!addOn) {
                image->MarkImage(true);
                list->Changed(kImageMarkOrTagChanged, image);
            }
        }
    }
    // True means the file was read, even when there was no handler or no image could be added.
    return true;
}

} // namespace

bool doesDictionaryFileExist(const CStr255_AC& customerID)
{
    const QString folder = currentImageFolder();
    const QString id = CStr255ToNSString(customerID);
    return !folder.isEmpty() && isPlainCustomerID(id) && QFileInfo(selectionFilePath(folder, id)).isFile();
}

bool readDictionaryFileandProcess(const CStr255_AC& customerID)
{
    const QString folder = currentImageFolder();
    return !folder.isEmpty() && applySelectionFile(folder, CStr255ToNSString(customerID), true);
}

bool readDictionaryFileandProcess2(const QString& customerID, const QString& filePath)
{
    // Only the folder of filePath counts, and the current student stays unchanged.
    return applySelectionFile(QFileInfo(filePath).path(), customerID, false);
}
