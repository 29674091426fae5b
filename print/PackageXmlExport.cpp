/*
 * Turns stored packages into XML files, either for the processor's packages folder, for the
 * current job folder or as package-info files under the desktop. One routine builds the package
 * file for both of the first two targets: it reads the package, makes each item's canvas current
 * in turn, adds the item's template and output settings to a writer, and names the target file
 * only at the end. In a job, a missing template or a failed write ends the export with an error;
 * for the packages folder a missing template is only logged. The two functions that tell the
 * operator loop over the whole store and report the first error.
 */
#include "print/PackageXmlExport.h"

#include "print/PackageWindows.h"

#include "foundation/CocoaContext.h"
#include "print/TemplateXmlExport.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/processor/PrintToFileOutput.h"
#include "print/processor/PrinterSettingsFile.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "jobexport/OutputMedia.h"
#include "jobexport/ProcessorSettings.h"
#include "jobexport/VorlXmlWriter.h"
#include "layout/LayoutFile.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PackageEntries.h"
#include "printers/MediaInfo.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacErrors.h"
#include "base/PathComponent.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/Folders.h"
#include "files/MacNames.h"
#include "framework/Alerts.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A name from the package store as one item of a folder: '/' as ':' (as the
// Mac's names lie on disk); empty when it still is not one component.
QString DiskComponent(const QString& name)
{
    // The check comes after the conversion, so a slash in a package name does not by itself rule
    // the name out. Callers take the empty result as "write nothing for this name".
    const std::string disk = MacNameToDiskName(name.toStdString());
    return IsOnePathComponent(disk) ? QString::fromStdString(disk) : QString();
}

// The folder and its missing parents; noErr or why not.
short MakeFolder(const QString& folder)
{
    // mkpath also succeeds when the folder is already there, so repeated exports into one folder
    // are fine.
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return noErr;
    // If something exists at the path although no folder could be had, the name is taken;
    // otherwise the path could not be created.
    return QFileInfo::exists(folder) ? dupFNErr : dirNFErr;
}

// Why a file in `folder` could not be written.
short WriteError(const QString& folder)
{
    // Called after a write has failed, this derives the error code from the state of the folder as
    // it is now. ioErr is what remains when the folder exists and is writable.
    const QFileInfo info(folder);
    if (!info.isDir())
        return dirNFErr;
    return info.isWritable() ? ioErr : wrPermErr;
}

QString Text(const unsigned char* pascal)
{
    return QString::fromStdString(CStr255_AC(pascal).ToUtf8());
}

// Both ranges include their ends: 28 and 49 qualify, 29 and 48 do not. Types that qualify get the
// processor's set settings, the save-as-is switches and a folder path in their output.
bool IsPrintToFileType(short type)
{
    return (type >= 25 && type <= 28) || (type >= 49 && type <= 52);
}

// Without an alert presenter the message goes to the log, so the export can also run where no
// panel can be shown.
void TellFolder(const QString& folder)
{
    const std::string message = "Files Saved in [" + folder.toStdString() + "]";
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(message, "OK");
    else
        NSLog("%s", message.c_str());
}

} // namespace

namespace {

// The package file of package `number`, for the package window (into the
// processor's packages folder) or for the current job folder.
short WritePackageFile(short number, bool jobFolder)
{
    // A number the store has no package for counts as nothing to do, so the caller gets noErr
    // although no file was written.
    tPrintPackage package;
    if (!GetPackage(number, &package))
        return noErr;
    const QString name = CStr255ToNSString(GetMyPackageName(number));
    const QString code = CStr255ToNSString(GetMyPackageUPC(number));
    // The replacement code goes into the XML and the job's file name, but not into the packages
    // folder's file name. Name "Gold" with code "12" gives "Gold.12.xml" in a job and
    // "12_Gold.xml" otherwise; without a code these become "Gold.noPLUCode.xml" and "_Gold.xml".
    const QString plu = code.isEmpty() ? QStringLiteral("noPLUCode") : code;

    const QString fileName = jobFolder ? DiskComponent(name + QLatin1Char('.') + plu + QStringLiteral(".xml"))
                                       : DiskComponent(code + QLatin1Char('_') + name + QStringLiteral(".xml"));
    // Tested before the handler or the current canvas is touched, so leaving here needs no
    // cleaning up.
    if (fileName.isEmpty()) {
        NSLog("package %d: \"%s\" names no file in the packages folder; not written", number, qUtf8Printable(name));
        // A job cannot go without its package file.
        return jobFolder ? paramErr : noErr;
    }

    VorlXmlWriter writer;
    writer.doWriteHeaderForPackage(name, plu);
    PlistValue values = PlistValue::Dictionary();
    values.insert(QStringLiteral("plucode"), plu);
    // "%f" writes six decimals: a price of 12 becomes "12.000000".
    values.insert(QStringLiteral("price"), QString::asprintf("%f", double(package.price)));
    values.insert(QStringLiteral("copies"), QStringLiteral("1"));
    writer.convertDictionaryToXmlNoKeyName(values, VorlXmlWriter::mainXmlKeyName);

    // Stamps in the job's templates show this package.
    TVORLFileHandler* const handler = jobFolder ? getCurrentInputHandler() : nullptr;
    // The handler is set only for a job, and even then may be null, so later uses depend on it
    // too.
    if (handler) {
        handler->SetPackageName(GetMyPackageName(number));
        handler->SetPackageNoToPrint(number);
    }

    // The chroma-key template of the preview window decides the job's
    // save-as-is switches first, in chroma-key modes 5 and 6.
    FSSpec ckTemplate {};
    bool haveCKTemplate = false;
    if (jobFolder) {
        if (PreviewWindowForPrinting* preview = getPreviewWindowForPrinting();
            preview && (preview->GetMode() == 5 || preview->GetMode() == 6)) {
            ckTemplate = preview->GetTemplateSpec();
            // The spec counts only if its file exists; otherwise each item's own template is asked
            // for the switches.
            haveCKTemplate = IsExistingTemplateFile2(&ckTemplate);
        }
    }

    // Each item's canvas is current while its template is exported (the
    // export takes the canvas's resolution); the canvas current before is
    // current again afterwards.
    tNewCanvasSizesVersion14* const before = getCurrentCanvas();
    // Declared outside the loop because an item whose mode is not 1, 2 or 3 takes over the value
    // of the item before it. Modes 2, 0, 3 give "marked", "marked", "all"; a first item with mode
    // 0 gives "current".
    QString whatToPrint = QStringLiteral("current");
    bool processorSetsRead = false;
    // The images the package prints count as printed once its file is
    // written; whether the job as a whole was made decides the rest.
    std::vector<short> printed;
    // At most ten items are written, whatever count the package holds. Item numbers start at 1 in
    // the XML and the settings names, while the array starts at 0.
    const short items = std::min<short>(package.numOfItems, 10);
    for (short i = 1; i <= items; ++i) {
        const tPrintPackageItem& item = package.items[i - 1];
        tNewCanvasSizesVersion14 canvas;
        getCanvasFromMasterList(item.printerType, item.canvasNumber, &canvas);
        SetCurrentCanvas(&canvas);

        switch (canvas.templateInfo.templateMode1) {
        case 1: whatToPrint = QStringLiteral("current"); break;
        case 2: whatToPrint = QStringLiteral("marked"); break;
        case 3: whatToPrint = QStringLiteral("all"); break;
        default: break; // the previous item's choice stays
        }
        const short mode = canvas.templateInfo.templateMode1;
        // An image is listed once for each item that prints it: two items of mode 3 over three
        // images give 1, 2, 3, 1, 2, 3, and each entry is post-processed at the end. In mode 2
        // image j is taken when the search for a marked file from j answers j itself.
        if (handler && (mode == 2 || mode == 3)) {
            const short images = handler->GetNumberOfFiles();
            for (short j = 1; j <= images; ++j)
                if (mode == 3 || handler->FindNextMarkedFile(j) == j)
                    printed.push_back(j);
        }

        FSSpec templateFile = canvas.templateInfo.templateFile;
        const QString templateName = Text(templateFile.name);
        writer.writeTemplateLineItemWithPathString(TemplateXmlFileName(templateFile), i);

        const CStr255_AC canvasName(canvas.name);
        const tMediaTypePref media = getMediaInfo(item.printerType, canvasName);
        PlistValue output = MyCreateOutputDictionary(media, item.printerType);
        output.insert(QStringLiteral("whattoprint"), whatToPrint);
        output.insert(QStringLiteral("quantity"), QString::number(item.quantity));

        if (canvas.templateInfo.pageOrientation == kCanvasPassPrinting) {
            const QString prefixes = QString::fromStdString(CStr255_AC(getMyKestrovanePrefs()->ferrotabprefixes.Data()).ToUtf8());
            // Both keys are written together or not at all; a pass canvas without prefixes in the
            // preferences is exported like an ordinary one.
            if (!prefixes.isEmpty()) {
                output.insert(QStringLiteral("isferrotabprint"), QStringLiteral("YES"));
                output.insert(QStringLiteral("ferrotabprefixes"), prefixes);
            }
        }

        const bool templateExists = IsExistingTemplateFile(&templateFile);
        if (IsPrintToFileType(item.printerType)) {
            // The processor's sets are read once for the whole package.
            if (!processorSetsRead) {
                readPrefFromProcessorPreferencesFile();
                processorSetsRead = true;
            }
            AddPrintToFileSetSettings(output, item.printerType, canvasName);
            short saveOriginalAsIs = 0, saveCKTemplateAsIs = 0, saveScaledOriginal = 0;
            // The item's own template is asked only when the chroma-key template is absent or has
            // no such attribute. If neither has it, the output carries no save-as-is settings.
            bool found = haveCKTemplate
                && hasSaveAsIsAttributeForCKTemplate(ckTemplate, saveOriginalAsIs, saveCKTemplateAsIs, saveScaledOriginal);
            if (!found)
                found = templateExists
                    && hasSaveAsIsAttributeForTemplate(templateFile, saveOriginalAsIs, saveCKTemplateAsIs, saveScaledOriginal);
            if (found)
                AddSaveAsIsSettings(output, saveOriginalAsIs, saveCKTemplateAsIs, saveScaledOriginal);
            getPrintToFileFolderPath(output, getPrint2FileMediaInfo(item.printerType, canvasName));
        }

        // Each printer item of a job has its settings file: the first item
        // the job's "printersettings.plist", a later one its own.
        const bool settingsFile = jobFolder
            && ((item.printerType >= 45 && item.printerType <= 48 && item.printerType != 47)
                || (item.printerType >= 54 && item.printerType <= 58));
        // The suffix is the item's number, not a count of settings files: if items 1 and 3
        // qualify, the names are "printersettings" and "printersettings3". Only names with a
        // suffix are entered in the output.
        const QString settingsName
            = i == 1 ? QStringLiteral("printersettings") : QStringLiteral("printersettings%1").arg(i);
        if (settingsFile && i != 1)
            output.insert(QStringLiteral("printersettingsfile"), settingsName + QStringLiteral(".plist"));
        // Everything the output needs must be in the dictionary by now. The item is written before
        // its template is looked for, so a package for the packages folder still lists an item
        // whose template is missing.
        writer.writeOutputHeader(item.printerType, i, output);

        // A job carries every item's template and printer settings, or is
        // not made.
        if (!templateExists) {
            NSLog("Could not find template file: %s", qUtf8Printable(templateName));
            if (jobFolder) {
                // Each return inside the loop has to restore the earlier canvas first. The package
                // file has not been given its path yet, but templates and settings already written
                // for earlier items stay in the job folder.
                SetCurrentCanvas(before);
                return fnfErr;
            }
        } else if (jobFolder) {
            if (!WriteTemplateAsXMl(templateFile)) {
                SetCurrentCanvas(before);
                return WriteError(currentJobFolder() + QStringLiteral("/Templates"));
            }
        } else {
            WriteMyTemplateAsXMl(templateFile);
        }

        // The job's printer settings file.
        if (settingsFile && !fillInPrintJobVariables(item.printerType, canvas, media, settingsName)) {
            SetCurrentCanvas(before);
            return WriteError(currentJobFolder());
        }
    }
    SetCurrentCanvas(before);

    if (jobFolder) {
        const QString folder = currentJobFolder() + QStringLiteral("/Packages");
        // The images are post-processed only after this write has succeeded. Entries exist in the
        // list only if there was a handler, so the loop below needs no null test.
        if (!writer.doEndXMLForPackage2(folder + QLatin1Char('/') + fileName))
            return WriteError(folder);
        for (short j : printed)
            handler->PostProcessFile(j);
    } else if (!writer.doEndXMLForPackage(fileName)) {
        return WriteError(ProcessorPackagesFolder());
    }
    return noErr;
}

} // namespace

short TPackageWindow::WritePackageToXML(short number)
{
    return WritePackageFile(number, false);
}

// The job's counterpart of the window's static function of the same name. True means no error
// occurred, which includes a number without a package.
bool WritePackageToXML(short number)
{
    return WritePackageFile(number, true) == noErr;
}

// Walks exactly two levels: folders directly under the template root are the categories, and files
// directly inside them are the templates. Loose files in the root, deeper folders, names starting
// with a dot and names ending in ".ck" are passed over.
bool TPackageWindow::WriteALLCKTemplatesAsXMl()
{
    std::string root;
    if (PathOfDirID(gTemplateFSSpec2.vRefNum, gTemplateFSSpec2.parID, root) != noErr)
        return false;
    const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QDir folder(QString::fromStdString(root));
    for (const QFileInfo& category : folder.entryInfoList(filters, QDir::Name)) {
        if (category.fileName().startsWith(QLatin1Char('.')) || !category.isDir())
            continue;
        for (const QFileInfo& entry : QDir(category.filePath()).entryInfoList(filters, QDir::Name)) {
            const QString entryName = entry.fileName();
            if (entryName.startsWith(QLatin1Char('.')) || entryName.endsWith(QStringLiteral(".ck")) || !entry.isFile())
                continue;
            FSSpec file {};
            if (PathToFSSpec(entry.filePath().toStdString(), &file) != noErr)
                continue;
            WriteThisCKTemplateAsXMl(file); // as <category>/<name>.xml
        }
    }
    return false;
}

void WritePackagesAndTell()
{
    short firstError = noErr;
    // The flag is off for the whole run and must be set again on both ways out, so an exception is
    // caught just for that and thrown on.
    gWarn4InvalidObject = false;
    try {
        TPackageWindow::WriteALLCKTemplatesAsXMl();
        const short count = GetNumberOfPackages();
        for (short n = 1; n <= count; ++n) {
            const short err = TPackageWindow::WritePackageToXML(n);
            // A failing package does not stop the rest. If packages 2 and 5 fail, the others are
            // still written and the operator is told the error of package 2.
            if (firstError == noErr)
                firstError = err;
        }
    } catch (...) {
        gWarn4InvalidObject = true;
        throw;
    }
    gWarn4InvalidObject = true;
    if (firstError != noErr)
        myNewFileError(firstError);
    else
        TellFolder(ProcessorPackagesFolder());
}

QString getGroupCodeFromName(const QString& name, int index)
{
    // The index counts from 0, so index 1 of "Prints$G7P3" is "G7P3". A name without a dollar sign
    // has only part 0, and index 1 gives an empty string.
    const QStringList parts = name.split(QLatin1Char('$'));
    if (index < 0 || index >= parts.size())
        return QString();
    return parts.at(index);
}

QString PackageInfoFolder()
{
    return QString::fromStdString(StandardFolderPath(kDesktopFolderType)) + QStringLiteral("/Quintelo/VORL/Packages");
}

short TPackageWindow::WritePackageInfoXML()
{
    const QString base = PackageInfoFolder();
    short firstError = noErr;
    const short count = GetNumberOfPackages();
    for (short n = 1; n <= count; ++n) {
        tPrintPackage package;
        if (!GetPackage(n, &package))
            continue;
        const QString name = CStr255ToNSString(GetMyPackageName(n));
        const QString plu = CStr255ToNSString(GetMyPackageUPC(n));

        // Title, group code and priority from the name: "Title$GroupPpriority".
        const QStringList parts = name.split(QLatin1Char('$'));
        // For package 4, "Prints$G7P3" gives title "Prints", group "G7" and priority "3". Plain
        // "Prints" gives that title, no group and the package's own number, "4", as priority. The
        // split is at the first capital P of the group part.
        const QString title = parts.size() >= 2 ? parts.at(0) : name;
        QString groupCode = getGroupCodeFromName(name, 1);
        QString priority = QString::number(n);
        const qsizetype p = groupCode.indexOf(QLatin1Char('P'));
        if (p >= 0) {
            priority = groupCode.mid(p + 1);
            groupCode = groupCode.left(p);
        }

        const QString titleOnDisk = DiskComponent(title);
        const QString groupOnDisk = groupCode.isEmpty() ? QString() : DiskComponent(groupCode);
        // An empty group code is valid and means the base folder. A group code that is present but
        // cannot name a folder skips the package, without counting as an error.
        if (titleOnDisk.isEmpty() || (!groupCode.isEmpty() && groupOnDisk.isEmpty())) {
            NSLog("package %d: \"%s\" names no file in the packages folder; no package information written", n,
                  qUtf8Printable(name));
            continue;
        }
        const QString folder = groupOnDisk.isEmpty() ? base : base + QLatin1Char('/') + groupOnDisk;
        short err = MakeFolder(folder);
        if (err == noErr) {
            VorlXmlWriter writer;
            writer.doWriteHeader();
            PlistValue values = PlistValue::Dictionary();
            values.insert(QStringLiteral("plucode"), plu);
            // Two digits at least: package 4 becomes "Package04", package 100 "Package100".
            values.insert(QStringLiteral("packagecode"), QString::asprintf("Package%02d", int(n)));
            // The XML keeps the title as stored; only the file name uses the converted form.
            values.insert(QStringLiteral("packagetitle"), title);
            values.insert(QStringLiteral("packageprice"), QString::asprintf("%f", double(package.price)));
            values.insert(QStringLiteral("priority"), priority);
            writer.convertDictionaryToXmlNoKeyName(values, VorlXmlWriter::mainXmlKeyName);
            PlistValue products = PlistValue::Dictionary();
            products.insert(QStringLiteral("plucode"), plu);
            writer.writeProducts(products);
            if (!writer.doEndForPackage(folder + QLatin1Char('/') + titleOnDisk, n))
                err = WriteError(folder);
        }
        // Covers both a folder that could not be made and a file that could not be written. The
        // loop goes on with the next package, and only the first error is returned.
        if (err != noErr) {
            NSLog("package %d: the package information could not be written to %s (%d)", n, qUtf8Printable(folder),
                  int(err));
            if (firstError == noErr)
                firstError = err;
        }
    }
    return firstError;
}

void WritePackageInfoAndTell()
{
    // Packages skipped for their names are only in the log, so the folder message can appear
    // although some have no file.
    const short err = TPackageWindow::WritePackageInfoXML();
    if (err != noErr) {
        myNewFileError(err);
        return;
    }
    TellFolder(PackageInfoFolder());
}
