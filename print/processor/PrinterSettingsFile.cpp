/*
 * Gathers the print settings of one job from the canvas, the media record and the driver
 * preferences of the printer type, and writes them as a property list. fillInPrintJobVariables
 * fills two records, the print information and the output values, and passes both to
 * writeDictionaryFile. A missing job folder or a failed write is logged and returned as false,
 * while missing driver preferences do not stop the write.
 */
#include "print/processor/PrinterSettingsFile.h"

#include "foundation/CocoaUtilities.h"
#include "jobexport/OutputMedia.h"
#include "print/view/PrintInfo.h"
#include "printers/MediaPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"

#include "system/Log.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

bool isDNPType(short printerType)
{
    switch (printerType) {
    case 45: case 46: case 48: case 54: case 55: case 58:
        return true;
    default:
        return false;
    }
}

// The Mitsubishi model index of the D-series printers whose settings go to
// the processor whole; 0 for any other type.
short mitsubishiModelIndex(short printerType)
{
    switch (printerType) {
    case 56: return 10; // CP-D80D
    case 57: return 11; // CP-D90D
    default: return 0;
    }
}

} // namespace

Rect GetOutputRect(const tPrintInfoStruct& info, const tMediaTypePref& media)
{
    const OutputPixelSize size = GetOutputPixelSize(info.printer, media.mediaType, media.cutInHalf);
    // Rect runs top, left, bottom, right, so the height comes before the width: 1800 wide by 1200
    // high gives { 0, 0, 1200, 1800 }.
    return Rect { 0, 0, size.height, size.width };
}

bool fillInPrintJobVariables(short printerType, const tNewCanvasSizesVersion14& canvas, const tMediaTypePref& media,
                             const QString& name)
{
    const QString jobFolder = currentJobFolder();
    if (jobFolder.isEmpty()) {
        NSLog("printersettings.plist: there is no job folder to write it into");
        return false;
    }
    // Only what the processor reads is filled in: every other value is 0,
    // the record's own defaults for the spooler's print information included.
    tPrintInfoStruct info;
    // The clearing has to precede the assignments below, as it wipes the whole record.
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    tPrintJobOutputInfo output;
    // Set before GetOutputRect, which reads the printer type from the record.
    info.printer = printerType;
    const Rect rect = GetOutputRect(info, media);
    output.width = static_cast<SInt16>(rect.right - rect.left);
    output.height = static_cast<SInt16>(rect.bottom - rect.top);
    info.resolution = canvas.templateInfo.dpi;
    info.isMirror = canvas.isMirror;
    info.isColor = canvas.isColorPrint;
    info.dataType = 2;
    info.mediaRecord = media;

    if (isDNPType(printerType)) {
        if (const tDNPPrinterSettings* dnp = getMyDNPPrinterPrefsForType(printerType)) {
            output.colorAdjust = dnp->cocoaColor;
            info.mitsubishiSettings.sharpness = dnp->sharpness;
            // The driver's resolution goes into printMode; info.resolution keeps the canvas's dpi.
            info.mitsubishiSettings.printMode = dnp->resolution;
            info.mitsubishiSettings.lamination = dnp->lamination;
        }
    } else if (const short model = mitsubishiModelIndex(printerType)) {
        // Reached only with model 10 or 11. A printer type in neither family gets no driver
        // settings, and its file is still written.
        if (const tMitsubishiSettings* mitsubishi = getMyMitsubishiPrinterPrefs(model)) {
            info.mitsubishiSettings = *mitsubishi;
            output.colorAdjust = mitsubishi->cocoaColor;
            NSLog("red = %f, green = %f,", double(output.colorAdjust.red), double(output.colorAdjust.green));
        }
    }

    // A folder given as "/a/b" or "/a/b/" leads to the same path, with a single slash before the
    // name.
    const QString separator = jobFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return writeDictionaryFile(info, output, jobFolder + separator + name);
}

bool writeDictionaryFile(const tPrintInfoStruct& info, const tPrintJobOutputInfo& output, const QString& path)
{
    const QString file = path + QStringLiteral(".plist");
    NSLog("my file save path equals %s", qUtf8Printable(file));
    QString error;
    if (!PrintInfoDictionary(info, &output).WriteFile(file.toStdString(), 0644, &error)) {
        NSLog("%s could not be written: %s", qUtf8Printable(file), qUtf8Printable(error));
        return false;
    }
    return true;
}
