// The XML of templates, nodes and chroma-key templates for the processor,
// and the conversion of the whole templates folder with the mirror of the
// graphics folder.

#include "print/TemplateXmlExport.h"

#include "print/view/TPrintView.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/PathCopies.h"
#include "jobexport/ProcessorSettings.h"
#include "jobexport/VorlXmlWriter.h"
#include "layout/LayoutFile.h"
#include "layout/TBaseTextObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TLayoutView.h"
#include "layout/TNodeViewObject.h"
#include "layout/TemplateThumbnails.h"
#include "prefs/CurrentPrinter.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "files/DirectoryIDs.h"
#include "files/Sidecar.h"
#include "framework/Alerts.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QDir>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Where an export writes: the processor's folders or the current job folder.
enum class Setting { Processor, Job };

// The layout of `kind` as the readers find it: a template in the templates
// folder, a node in the nodes folder, anything else where it is.
bool findLayout(OSType kind, FSSpec& file)
{
    if (kind == kTemplateLayoutType)
        return IsExistingTemplateFile(&file);
    if (kind == kNodeLayoutType)
        return IsExistingNodeFile(&file);
    return IsExistingFile(&file);
}

// The layout file's own name on the disk (whole, in its own case and
// characters): the name its XML is written under and the jobs and packages
// refer to it by.
QString fullName(OSType kind, FSSpec file)
{
    // Works on its own copy of the spec, because the lookup is handed the spec's address and the
    // path is then built from it. The last section of "/a/b/Portrait" is "Portrait".
    if (findLayout(kind, file)) {
        const QString path = FSSpecToNSStringPath(file);
        if (!path.isEmpty())
            return path.section(QLatin1Char('/'), -1);
    }
    // Reached when the layout is not found or has no path, so a name for the XML can still be
    // formed from the spec alone.
    return CStr255ToNSString(GetFullFileName(&file));
}

// The page size in inches the print view reads from the layout file; 0 x 0
// when the file cannot be read.
void readPageInches(OSType kind, FSSpec file, float& widthInches, float& heightInches)
{
    // Zeroed before anything can fail, so each early return leaves 0 x 0, which exportLayout takes
    // as a page that is not landscape.
    widthInches = heightInches = 0;
    if (!findLayout(kind, file))
        return;
    // `made` owns the view and frees it on return, so the sizes are copied out before then. The
    // cast below also gives null when no view was made at all.
    std::unique_ptr<TView> made(DoCreateViews(nullptr, nullptr, kPrintViewResourceID));
    auto* view = dynamic_cast<TPrintView*>(made.get());
    if (!view) {
        NSLog("template export: view resource %d makes no print view", kPrintViewResourceID);
        return;
    }
    view->ReadObjects(file, true);
    widthInches = view->fWidthInches;
    heightInches = view->fHeightInches;
}

// The settings of one export. The Write functions fill it by position in braces, so a field that
// is moved or inserted here shifts their values. `showUnreadable` has an effect only when
// `unreadable` is set.
struct Export {
    OSType kind { kTemplateLayoutType };
    Setting setting { Setting::Processor };
    QString base;         // the folder the relative path is in
    QString relativePath; // begins with "/"
    // Told when the objects cannot be read: logged, or shown too.
    const char* unreadable { nullptr };
    bool showUnreadable { false };
};

// Declared ahead because the calls form a loop: writeLayers exports a node, which runs
// exportLayout and writeLayers again for the node's own objects.
bool exportNode(Setting setting, FSSpec nodeFile);

// False when a node the layout uses could not be exported.
bool writeLayers(VorlXmlWriter& writer, const Export& e, CList_AC& objects, CRect_AC page)
{
    // A failed node does not end the loop: the later layers are still visited and their nodes
    // exported, but the result makes exportLayout drop this layout's XML.
    bool nodesWritten = true;
    // The list counts from 1, and the position serves as the zindex. Objects of other types are
    // passed over but keep their number: an image, an unlisted object and a text give layers 1 and
    // 3.
    for (long k = 1; k <= objects.GetSize(); ++k) {
        auto* object = static_cast<TLayoutObject*>(objects.At(k));
        const OSType tag = object->GetObjectType();
        const int zindex = int(k);
        if (tag == kImageObjectTag) {
            PlistValue dictionary = object->CreateObjectDictionary(page);
            dictionary.insert(QStringLiteral("filepath"), QStringLiteral("ImageFile"));
            writer.newLayer2(dictionary, QStringLiteral("image"), zindex);
        } else if (tag == kFileOverlayObjectTag || tag == kTransparentOverlayObjectTag) {
            writer.newLayer2(object->CreateObjectDictionary(page), QStringLiteral("graphic"), zindex);
        } else if (tag == kTextObjectTag || tag == kEditTextObjectTag) {
            writer.newTextLayer2(object->CreateObjectDictionary(page),
                                 tag == kTextObjectTag ? QStringLiteral("textbox") : QStringLiteral("edittextbox"), zindex);
        } else if (tag == kStampObjectTag) {
            writer.newStampLayer(object->CreateObjectDictionary(page), QStringLiteral("stamp"), zindex);
        } else if (tag == kNodeViewObjectTag && e.kind != kNodeLayoutType) {
            // The kind test in this branch ends the recursion: while a node is being exported, a
            // node view inside it gets no layer and is not followed, so the nesting stops after
            // one level.
            const PlistValue dictionary = object->CreateObjectDictionary(page);
            if (!dictionary.isDictionary())
                continue; // a node without a file
            writer.newLayer2(dictionary, QStringLiteral("node"), zindex);
            // The cast rests on the tag tested above. Passing the setting on sends the node to the
            // same destination, processor or job, as the layout that uses it.
            if (!exportNode(e.setting, static_cast<TNodeViewObject*>(object)->fNodeFile)) {
                NSLog("template export: the node of layer %d could not be written; %s is not written", zindex,
                      qUtf8Printable(e.relativePath));
                nodesWritten = false;
            }
        }
    }
    return nodesWritten;
}

// The export of one layout.
bool exportLayout(FSSpec file, const Export& e)
{
    // An empty base is not absolute either, so a folder that is not set stops the export here,
    // before the layout is read.
    if (!QDir::isAbsolutePath(e.base)) {
        NSLog("template export: no folder to write %s into", qUtf8Printable(e.relativePath));
        return false;
    }
    VorlXmlWriter writer;
    writer.doWriteHeader();

    float widthInches = 0;
    float heightInches = 0;
    readPageInches(e.kind, file, widthInches, heightInches);
    const float r = CurrentExportResolution();
    // The pixel sizes are cut, not rounded: 8.25 inches at 150 dpi is 1237.5 and becomes 1237. A
    // square page counts as not landscape, since the width must be greater.
    const int width = int(widthInches * r);
    const int height = int(heightInches * r);
    const bool landscape = width > height;

    PlistValue page = PlistValue::Dictionary();
    page.insert(QStringLiteral("width"), QString::asprintf("%d", width));
    page.insert(QStringLiteral("height"), QString::asprintf("%d", height));
    page.insert(QStringLiteral("widthinches"), QString::asprintf("%f", double(widthInches)));
    page.insert(QStringLiteral("heightinches"), QString::asprintf("%f", double(heightInches)));
    page.insert(QStringLiteral("dpi"), QString::asprintf("%f", double(r)));
    if (e.kind == kChromaKeyLayoutType)
        writer.newCKTemplateHeader(page, landscape);
    else
        writer.newTemplateHeader(page, landscape);

    // This function owns the list and its objects, so each way out from here on has to pass
    // through DeleteLayoutObjectList.
    auto* objects = new CList_AC;
    // Two cases to keep apart: a result of 0 is reported if there is a text for it and the export
    // goes on with the page header and no layers, while a layout that was read but holds no
    // objects ends with false and no XML.
    if (ReadLayoutObjectsFromFileToList(e.kind, file, objects) == 0) {
        if (e.unreadable) {
            if (e.showUnreadable)
                DisplayNormalMessage(e.unreadable);
            NSLog("%s", e.unreadable);
        }
    } else if (objects->GetSize() == 0) {
        DeleteLayoutObjectList(objects);
        // The page is passed in shorts, so each side must stay within 32767 pixels, about 109
        // inches at 300 dpi.
        return false;
    } else if (!writeLayers(writer, e, *objects, CRect_AC(0, 0, short(width), short(height)))) {
        DeleteLayoutObjectList(objects);
        return false;
    }
    DeleteLayoutObjectList(objects);

    writer.endTemplateHeader(landscape);
    // The target is named only here, so the early returns above write no XML for this layout.
    // Nodes exported on the way stay where they were written.
    return writer.doEndXMLForTemplateFile2(e.relativePath, e.base);
}

// Goes through the public node writers, which choose the base folder and the subfolder that belong
// to the setting.
bool exportNode(Setting setting, FSSpec nodeFile)
{
    return setting == Setting::Processor ? WriteMyNodeAsXMl(nodeFile) : WriteNodeAsXMl(nodeFile);
}

// ---- The graphics mirror ------------------------------------------------------------------------

// The path cleaned of "." and ".." and, as far as it exists, of links.
fs::path resolved(const QString& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path.toStdString()), ec);
    // Without access to the disk's answer the path is cleaned by its text alone, and links stay
    // unresolved.
    if (ec)
        p = fs::path(path.toStdString()).lexically_normal();
    // "/a/b/" ends in an empty component, which would make holds() miss "/a/b/c" and leave the
    // mirror without a folder name. The root has no file name either and must stay as it is.
    if (p.has_filename() == false && p != p.root_path())
        p = p.parent_path(); // no trailing "/"
    return p;
}

// `outer` is `inner` or one of its enclosing folders.
bool holds(const fs::path& outer, const fs::path& inner)
{
    // Compares whole components, so "/data/art" holds itself and "/data/art/x" but not
    // "/data/art2". An inner path that runs out first is not held.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *o != *i)
            return false;
    return true;
}

// Uses the spec's volume and parent ID and ignores its name, so the ID must be that of the folder
// itself. An empty string tells the callers that there is no path.
QString folderIdFormPath(const FSSpec& folder)
{
    std::string path;
    if (PathOfDirID(folder.vRefNum, folder.parID, path) != noErr)
        return QString();
    return QString::fromStdString(path);
}

// Why the mirror may not replace `destination`; empty when it may.
std::string mirrorRefusal(const fs::path& destination, const fs::path& graphics)
{
    if (destination.empty() || !destination.is_absolute())
        return "it is no whole path";
    if (destination == destination.root_path())
        return "it is the root folder";
    // Replacing a folder takes away everything below it, hence the test for enclosing folders and
    // not just for equal ones. If HOME is unset or empty, this test is skipped.
    if (const char* home = std::getenv("HOME"); home && *home && holds(destination, resolved(QString::fromUtf8(home))))
        return "it holds the home folder";
    std::string app;
    if (PathOfDirID(appvRefNum, appDirID, app) == noErr && !app.empty() && holds(destination, resolved(QString::fromStdString(app))))
        return "it holds the application's folder";
    if (holds(destination, graphics))
        return "it holds the station's graphics folder";
    // The copy is built beside the destination, so here it would land inside the very tree being
    // copied. Equal paths were already refused by the test before.
    if (holds(graphics, destination))
        return "it lies inside the station's graphics folder";
    return std::string();
}

// Copies the graphics folder whole to `destinationSetting`, replacing what
// was there only once the copy is complete.
void mirrorGraphicsFolder(const QString& destinationSetting)
{
    const QString source = folderIdFormPath(gOverlayFilesFSSpec);
    if (source.isEmpty()) {
        NSLog("graphics mirror: the graphics folder cannot be found");
        return;
    }
    const fs::path graphics = resolved(source);
    // The tilde is expanded first, as the path functions would take "~" for an ordinary folder
    // name. Both paths are resolved so that links cannot hide an overlap from mirrorRefusal.
    const fs::path destination = resolved(ExpandTildeInPath(destinationSetting));
    if (const std::string why = mirrorRefusal(destination, graphics); !why.empty()) {
        NSLog("graphics mirror refused: %s would be replaced, and %s", destination.c_str(), why.c_str());
        return;
    }
    std::error_code ec;
    fs::create_directories(destination.parent_path(), ec);
    const std::string stamp = std::to_string(::getpid());
    // Both work folders share the destination's parent, so the swap needs only renames within one
    // folder. For "/x/Graphics" and process 412 they are "/x/.Graphics.new-412" and
    // "/x/.Graphics.old-412".
    const fs::path fresh = destination.parent_path() / ("." + destination.filename().string() + ".new-" + stamp);
    const fs::path old = destination.parent_path() / ("." + destination.filename().string() + ".old-" + stamp);
    fs::remove_all(fresh, ec);
    std::string error;
    if (!CopyFolderTreeAtPath(graphics.string(), fresh.string(), error)) {
        NSLog("graphics mirror: the copy to %s failed, the old mirror stays: %s", destination.c_str(), error.c_str());
        return;
    }
    // The link itself is examined, not its target, so a link that points nowhere still counts as
    // something to move aside.
    const bool hadOld = fs::exists(fs::symlink_status(destination, ec));
    if (hadOld) {
        fs::remove_all(old, ec);
        // The old mirror is moved, not deleted, so that it can be put back if the second rename
        // fails. It is removed only after the new one is in place.
        fs::rename(destination, old, ec);
        if (ec) {
            NSLog("graphics mirror: %s cannot be replaced: %s", destination.c_str(), ec.message().c_str());
            fs::remove_all(fresh, ec);
            return;
        }
    }
    fs::rename(fresh, destination, ec);
    if (ec) {
        NSLog("graphics mirror: %s cannot be put in place: %s", destination.c_str(), ec.message().c_str());
        if (hadOld)
            fs::rename(old, destination, ec);
        fs::remove_all(fresh, ec);
        return;
    }
    if (hadOld)
        fs::remove_all(old, ec);
}

} // namespace

// ---- The exports ------------------------------------------------------------------------------------

QString TemplateXmlFileName(FSSpec templateFile)
{
    return fullName(kTemplateLayoutType, templateFile) + QStringLiteral(".xml");
}

// Exports for the processor. Nodes used by the template go to "/VORL/Nodes/" under the same base
// folder, through WriteMyNodeAsXMl.
bool WriteMyTemplateAsXMl(FSSpec file)
{
    return exportLayout(file, { kTemplateLayoutType, Setting::Processor, ProcessorTemplatesBaseFolder(),
                                QStringLiteral("/VORL/Templates/") + TemplateXmlFileName(file),
                                "Unable to ReadLayoutObjectsFromFileToList when Writing Template as XML", false });
}

bool WriteMyNodeAsXMl(FSSpec file)
{
    return exportLayout(file, { kNodeLayoutType, Setting::Processor, ProcessorTemplatesBaseFolder(),
                                QStringLiteral("/VORL/Nodes/") + fullName(kNodeLayoutType, file) + QStringLiteral(".xml"),
                                "Unable to ReadLayoutObjectsFromFileToList when Writing Node as XML", false });
}

// Keeps the category folder in the XML's name, so equally named templates of two categories do not
// collide: ".../Beach/Blue" becomes "Beach/Blue.xml". A path with fewer than two parts has no
// category and is refused.
bool WriteThisCKTemplateAsXMl(FSSpec file)
{
    const QStringList parts = FSSpecToNSStringPath(file).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        NSLog("WriteThisCKTemplateAsXMl: %s has no category folder", CStr255_AC(file.name).ToUtf8().c_str());
        return false;
    }
    return WriteCKTemplateAsXMl(file, parts[parts.size() - 2] + QLatin1Char('/') + parts.last() + QStringLiteral(".xml"));
}

// `name` is relative to the CKTemplates folder and may contain a subfolder. No text is set for
// unreadable objects, so that case passes without a message.
bool WriteCKTemplateAsXMl(FSSpec file, const QString& name)
{
    return exportLayout(file, { kChromaKeyLayoutType, Setting::Processor, ProcessorTemplatesBaseFolder(),
                                QStringLiteral("/VORL/Templates/CKTemplates/") + name, nullptr, false });
}

// The job folder is read at the time of the call, so SetCurrentJobFolder must have run with an
// absolute path before. The Job setting also sends the template's nodes there.
bool WriteTemplateAsXMl(FSSpec file)
{
    return exportLayout(file, { kTemplateLayoutType, Setting::Job, currentJobFolder(),
                                QStringLiteral("/Templates/") + TemplateXmlFileName(file),
                                nullptr, false });
}

bool WriteNodeAsXMl(FSSpec file)
{
    return exportLayout(file, { kNodeLayoutType, Setting::Job, currentJobFolder(),
                                QStringLiteral("/Nodes/") + fullName(kNodeLayoutType, file) + QStringLiteral(".xml"),
                                "Unable to ReadLayoutObjectsFromFileToList", false });
}

// The caller chooses the place below the job folder, and `relativePath` must begin with "/".
// Unlike the other exports, this one also shows the operator a message when the objects cannot be
// read. `imagePath` is only logged.
bool WriteCKTemplateAsXMlForPrinting(FSSpec file, const QString& relativePath, const QString& imagePath)
{
    NSLog("WriteCKTemplateAsXMlForPrinting %s for the image %s", qUtf8Printable(relativePath), qUtf8Printable(imagePath));
    return exportLayout(file, { kChromaKeyLayoutType, Setting::Job, currentJobFolder(), relativePath,
                                "Unable to ReadLayoutObjectsFromFileToList", true });
}

// Converts the direct entries of the templates folder, then mirrors the graphics. If the templates
// folder cannot be found, the list stays empty and the mirror is still attempted.
void convertAllMyTemplateFiles()
{
    const QString templates = folderIdFormPath(gTemplateFSSpec);
    QStringList entries;
    if (!templates.isEmpty())
        entries = QDir(templates).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);

    GetCurrentCanvas(gPrinterType, gCanvasSize);

    QString job = getVorlXmlFilePathForKey(QString::fromLatin1(prefVorlDirectoryPath));
    if (job.isEmpty())
        job = SharedQuinteloFolder() + QStringLiteral("/VORL");
    // Has to come before the loop, because WriteTemplateAsXMl takes its base from here. The
    // setting stays in force afterwards, and ConvertAllTemplatesAndTell reads it back for its
    // message.
    SetCurrentJobFolder(ExpandTildeInPath(job));

    for (const QString& entry : entries) {
        if (IsSidecarName(entry.toStdString()))
            continue; // the file system's metadata of another entry
        FSSpec file {};
        if (PathToFSSpec((templates + QLatin1Char('/') + entry).toStdString(), &file) != noErr)
            continue;
        // The result is not looked at, so one template that cannot be exported does not keep the
        // rest from being converted.
        WriteTemplateAsXMl(file);
    }

    QString graphics = getVorlXmlFilePathForKey(QString::fromLatin1(key_vorlFolderGraphics));
    if (graphics.isEmpty())
        graphics = SharedQuinteloFolder() + QStringLiteral("/VORL/Graphics");
    mirrorGraphicsFolder(graphics);
}

QString ConvertAllTemplatesAndTell()
{
    // The warning is off only during the conversion. Both ways out set it to true, whatever it was
    // before, and an exception is passed on after that.
    gWarn4InvalidObject = false;
    try {
        convertAllMyTemplateFiles();
    } catch (...) {
        gWarn4InvalidObject = true;
        throw;
    }
    gWarn4InvalidObject = true;
    const QString written = currentJobFolder();
    const std::string message = "Files Saved in [" + written.toStdString() + "/Templates(Nodes)]";
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(message, "OK");
    else
        NSLog("%s", message.c_str());
    return written;
}

// Routes a saved layout to its processor export by type. Other types are ignored, and the caller
// does not learn whether the export succeeded.
void ExportSavedLayoutAsXml(unsigned long layoutType, FSSpec file)
{
    if (layoutType == kTemplateLayoutType)
        WriteMyTemplateAsXMl(file);
    else if (layoutType == kChromaKeyLayoutType)
        WriteThisCKTemplateAsXMl(file);
    else if (layoutType == kNodeLayoutType)
        WriteMyNodeAsXMl(file);
}
