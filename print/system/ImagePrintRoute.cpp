/*
 * Prints an image file or an image view through the shared print info. doPrintJpg checks the pixel
 * size, decodes the file and wraps the image in a view; doPrintWithView settles the page setup,
 * adjusts the shared info in place and runs the print operation.
 */
#include "print/system/ImagePrintRoute.h"

#include "printers/PersistentPageSetup.h"

#include "framework/PrintOperation.h"
#include "system/Log.h"

#include <QImageReader>

namespace {

// Larger pages are refused before they are decoded.
constexpr int kMaxImageSide = 32767;

} // namespace

bool doPrintJpg(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    // Qt answers an invalid size when the format cannot tell it before decoding; such a file goes
    // on to the read, whose null image is the second check.
    if (size.isValid() && (size.width() > kMaxImageSide || size.height() > kMaxImageSide)) {
        NSLog("doPrintJpg: the image of %d x %d pixels is too large to print", size.width(), size.height());
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        NSLog("doPrintJpg: the image \"%s\" could not be read: %s", path.c_str(), qUtf8Printable(reader.errorString()));
        return false;
    }
    TImageView view(std::move(image));
    return doPrintWithView(&view);
}

bool doPrintWithView(TImageView* view)
{
    if (!view)
        return false;
    if (!RestoreKeptPageSetup())
        RunPageLayout(SharedPrintInfo());
    StoreKeptPageSetup();

    TSharedPrintInfo& info = SharedPrintInfo();
    info.horizontallyCentered = true;
    info.verticallyCentered = true;
    info.horizontalPagination = info.verticalPagination = TSharedPrintInfo::automaticPagination;
    info.leftMargin = info.topMargin = info.rightMargin = info.bottomMargin = 0;
    // The frame is worked out from the info, so it is set after the margins and the pagination.
    view->SetFrame(ImageablePageBounds(info));

    const bool printed = RunPrintOperation(*view, info);
    if (printed)
        NSLog("doPrintWithView: the page was printed");
    else
        NSLog("doPrintWithView: the page could not be printed");
    return printed;
}
