// The XML description of a page for the processor application: the page's
// size and a layer for each image, graphic and text object, followed by the
// printer's companion files in the documents folder.

#include "print/view/NodePages.h"
#include "print/view/TPrintView.h"

#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/ProgressIndicator.h"
#include "jobexport/VorlXmlWriter.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TTransparentOverlayObject.h"
#include "prefs/AppMode.h"
#include "prefs/CurrentPrinter.h"
#include "printers/PersistentPageSetup.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/AtomicFile.h"
#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "files/Folders.h"
#include "files/TFile.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr short kSystemPrinterType = 8;

// In these two modes WriteXMLFile gives every image object the sitting's first image and leaves
// the handler's current file where it was.
bool isKeyTemplateMode(short appMode)
{
    return appMode == 5 || appMode == 6;
}

FSSpec noFileSpec()
{
    FSSpec itemSpec {};
    const CStr255_AC name("No File");
    // A Pascal string needs its length byte copied too: "No File" has 7 characters, so 8 bytes are
    // copied. The rest of the spec stays zero.
    std::memcpy(itemSpec.name, static_cast<const unsigned char*>(name), std::size_t(name.Length()) + 1);
    return itemSpec;
}

// The file of the sitting's image `n`; false when there is none.
bool imageFile(TVORLFileHandler* handler, short n, FSSpec& file)
{
    // Image numbers count from 1, so 0 and size + 1 are both refused. On false, `file` keeps what
    // the caller put there.
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list || n < 1 || n > list->GetSize())
        return false;
    TImageFileObject* image = list->GetImage(n);
    if (!image || !image->GetFile())
        return false;
    image->GetFile()->GetFileSpec(file);
    return true;
}

// The file overlays, group photos and transparent overlays take the current
// graphics category.
void takeCurrentCategory(TLayoutObject* object)
{
    // The tag decides which cast is valid, since SetCurrentCategory is called on each concrete
    // class. Other types, text among them, pass through unchanged.
    const OSType type = object->GetObjectType();
    if (type == kFileOverlayObjectTag)
        static_cast<TFileOverlayObject*>(object)->SetCurrentCategory();
    else if (type == kTransparentOverlayObjectTag)
        static_cast<TTransparentOverlayObject*>(object)->SetCurrentCategory();
    else if (type == kGroupPhotoObjectTag)
        static_cast<TGroupPhotoObject*>(object)->SetCurrentCategory();
}

// The system printer's archived page setup beside the property list.
void writeSystemPrinterData(const std::string& documents)
{
    // Each failure here is logged and ends only this step; WriteXMLFile goes on to launch the
    // application.
    NSLog("Chooser printer selected");
    const QByteArray data = UserDefaults::standardUserDefaults().objectForKey(kPersistentPrinterSettingsKey).toData();
    if (data.isEmpty()) {
        NSLog("Could not obtain persistent printer settings");
        return;
    }
    // mkpath also succeeds when the folder already exists, so only a real failure to make it stops
    // the write.
    if (!QDir().mkpath(QString::fromStdString(documents))) {
        NSLog("chooserDriver.data: the folder %s could not be made", documents.c_str());
        return;
    }
    const std::string path = documents + "/chooserDriver.data";
    int error = 0;
    if (!WriteFileAtomically(path, data.constData(), std::size_t(data.size()), 0644, &error)) {
        NSLog("chooserDriver.data could not be written: %s", std::strerror(error));
        return;
    }
    NSLog("archivedPrintInfo written succesfully");
}

} // namespace

// Writes the header, then one pass over the page's objects in list order, then the closing part,
// and last the companion files. Without a canvas nothing is written or launched. The object loop
// reads fTemplateInfo, so the members are set before it.
void TPrintView::WriteXMLFile(short imageNumber, tNewCanvasSizesVersion14* canvas, TView*)
{
    if (!canvas)
        return;
    // Points into the caller's canvas instead of copying it, so the canvas must live as long as
    // this pointer is used.
    fTemplateInfo = &canvas->templateInfo;
    fNextImage = imageNumber;
    fNextCKImage = imageNumber;
    const short appMode = getAppMode();

    VorlXmlWriter writer;
    writer.doWriteHeader();

    // The view measures 72 units to the inch. A view of 576 by 720 is 8 by 10 inches, which at 300
    // dpi gives a page of 2400 by 3000 pixels; fractions of a pixel are dropped.
    const CLongPoint_AC size = GetSize();
    fWidthInches = float(size.h) / 72.0f;
    fHeightInches = float(size.v) / 72.0f;
    // The current canvas's resolution goes first; the canvas passed in supplies it only when there
    // is no current one.
    const tNewCanvasSizesVersion14* current = getCurrentCanvas();
    const short dpi = current ? current->templateInfo.dpi : canvas->templateInfo.dpi;
    const int width = int(float(dpi) * fWidthInches);
    const int height = int(float(dpi) * fHeightInches);
    // A square page counts as portrait, because the height must be strictly smaller.
    const bool isLandscape = height < width;

    PlistValue page = PlistValue::Dictionary();
    page.insert(QStringLiteral("width"), QString::asprintf("%d", width));
    page.insert(QStringLiteral("height"), QString::asprintf("%d", height));
    writer.newTemplateHeader(page, isLandscape);

    const CRect_AC pageRect(0, 0, short(width), short(height));
    TVORLFileHandler* handler = getCurrentInputHandler();
    CList_AC* objects = GetObjectList();
    const long count = objects ? objects->GetSize() : 0;
    // The list counts from 1, and the same index becomes the layer's number. Objects that write no
    // layer leave a gap: an image, a node view and a text give layers 1 and 3.
    for (long i = 1; i <= count; ++i) {
        auto* object = static_cast<TLayoutObject*>(objects->At(i));
        if (!object)
            continue;
        if (gProgressIndicator) {
            gProgressIndicator->Continue(1);
            gProgressIndicator->SetStatus(CStr255_AC("Writing Object"));
        }
        const OSType type = object->GetObjectType();
        if (type == kImageObjectTag || type == kNodeViewObjectTag) {
            // GetNextImageFile is called once for each image or node object, even where its result
            // is replaced just below. A marked node takes the image of its mark only when
            // templateMode1 is 2 and the mode is not a key template mode.
            short n = GetNextImageFile();
            if (isKeyTemplateMode(appMode))
                n = 1;
            else if (type == kNodeViewObjectTag && object->GetMarkIndex() != 0 && fTemplateInfo->templateMode1 == 2)
                n = NodeMarkedImage(*this, object->GetMarkIndex());
            // Starts as "No File", so a number below 1 still leaves a usable spec for
            // SetImageFSSpec.
            FSSpec file = noFileSpec();
            bool named = false;
            if (n >= 1) {
                named = imageFile(handler, n, file);
                if (!named)
                    file = noFileSpec();
                // The handler moves to image n even when no file was found for it, so the current
                // file follows the objects as they are written.
                if (!isKeyTemplateMode(appMode) && handler)
                    handler->SetCurrentFile(n);
            }
            // A node view writes no layer itself; its part is done once the image number has been
            // drawn and the handler moved.
            if (type == kNodeViewObjectTag)
                continue;
            auto* image = static_cast<TImageObject*>(object);
            // The rotation is saved and put back around SetImageFSSpec, so the layer describes the
            // object's own rotation whatever taking the file does to it.
            const float rotation = image->fImageRotation;
            if (!image->SetImageFSSpec(file))
                NSLog("WriteXMLFile: image object %ld could not take its file", i);
            image->fImageRotation = rotation;
            PlistValue dictionary = image->CreateObjectDictionary(pageRect);
            // An image without a file still gets its layer. Its dictionary is made if need be, and
            // its path reads "No File" whatever CreateObjectDictionary put there.
            if (!named) {
                if (!dictionary.isDictionary())
                    dictionary = PlistValue::Dictionary();
                dictionary.insert(QStringLiteral("filepath"), QStringLiteral("No File"));
            }
            writer.newLayer(dictionary, QStringLiteral("image"), int(i));
            continue;
        }
        // Both calls come before CreateObjectDictionary, so the description is made from the
        // object's updated state.
        object->SetConstants();
        takeCurrentCategory(object);
        // Other types, group photos among them, take their category above but add no layer here.
        if (type == kFileOverlayObjectTag || type == kTransparentOverlayObjectTag)
            writer.newLayer(object->CreateObjectDictionary(pageRect), QStringLiteral("graphic"), int(i));
        else if (type == kTextObjectTag)
            writer.newTextLayer(object->CreateObjectDictionary(pageRect), QStringLiteral("textbox"), int(i));
    }

    writer.endTemplateHeader(isLandscape);
    // A failed write is only logged; the steps below run all the same.
    if (!writer.doEndXML())
        NSLog("WriteXMLFile: the page description could not be written");

    const std::string documents = StandardFolderPath(kDocumentsFolderType);
    // The page setup is written before the launch, so the file is already in place when the
    // application starts. The print center's dictionary follows the launch.
    if (getMyPrinterType() == kSystemPrinterType)
        writeSystemPrinterData(documents);
    LaunchImageApp();
    WritePrintCenterDictonaryFile(canvas);
    progressStop();
}
