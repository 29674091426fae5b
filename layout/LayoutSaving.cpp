// Saving a layout: the save decision, the save dialog and the writing of the
// file through a temporary file that replaces the old one only when the
// whole layout was written.

#include "layout/TLayoutView.h"

#include "layout/TLayoutObject.h"
#include "layout/TSaveCKTemplateWindow.h"
#include "layout/TStampObject.h"
#include "layout/TemplateThumbnails.h"

#include "foundation/PostedCommands.h"
#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/HiddenFloatingWindows.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/PreferencePanel.h"
#include "printers/PrintServerPrefs.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/MacException_AC.h"
#include "base/PathComponent.h"
#include "files/FileReplacement.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <atomic>
#include <cstring>
#include <exception>

namespace {

constexpr short kOfferPreferencesAlert = 1037;
constexpr short kPreferencesGroupOfTemplates = 5;
constexpr long cShowPreferences = 1014;
constexpr short kLayoutProgressWindowID = 9003;
// A name of a file in a folder (an FSSpec holds no more).
constexpr unsigned kMaxTemplateNameLength = 63;

// Answers of myAskSaveChanges.
constexpr short kAnswerSave = 1;
constexpr short kAnswerDontSave = 3;

void Warn(const char* start, const CStr255_AC& layoutName)
{
    CStr255_AC text(start);
    text += layoutName;
    text += "!";
    DisplayNormalMessage(text.Data());
}

bool HasImageOrNode(const CList_AC* objects)
{
    for (long i = 1; i <= objects->GetSize(); ++i) {
        const OSType tag = static_cast<const TLayoutObject*>(objects->At(i))->fObjectType;
        if (tag == kImageObjectTag || tag == kNodeViewObjectTag)
            return true;
    }
    return false;
}

std::atomic<SavedLayoutExporter> gSavedLayoutExporter { nullptr };

// The print-server preferences ask for the processor's XML.
bool WritesXml()
{
    const tPrintServerPrefs* server = getMyPrintServerPrefs();
    return server && server->writeXmlJobFiles != 0;
}

// The layout's XML for the processor; its result and failures do not
// concern the save, which is done.
void ExportXml(OSType layoutType, const FSSpec& file)
{
    SavedLayoutExporter exporter = gSavedLayoutExporter.load();
    if (!exporter)
        return;
    try {
        exporter(layoutType, file);
    } catch (const std::exception& e) {
        NSLog("the layout's XML was not written: %s", e.what());
    } catch (...) {
        NSLog("the layout's XML was not written");
    }
}

// The template's thumbnail (the chroma-key template's Finder preview), made
// under the progress window, and the layout's XML when it is asked for.
void StoreThumbnail(OSType layoutType, const FSSpec& file, bool writeXml)
{
    TFile layoutFile(layoutType, kVorlCreator);
    layoutFile.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    if (OSErr err = layoutFile.Specify(file))
        Throw_AC(err, "the layout file cannot be found");
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(1, kLayoutProgressWindowID, CStr255_AC("Creating Thumbnail"), 0);
    progress->SetText1(CStr255_AC(file.name));
    try {
        if (layoutType == kTemplateLayoutType)
            createThumbnail4TemplateFile(&layoutFile);
        else
            createThumbnail4CKTemplateFile(&layoutFile);
        if (writeXml)
            ExportXml(layoutType, file);
    } catch (...) {
        progress->Stop();
        throw;
    }
    progress->Stop();
}

} // namespace

void setSavedLayoutExporter(SavedLayoutExporter exporter)
{
    gSavedLayoutExporter.store(exporter);
}

void GetLayoutNameErrorString(unsigned long layoutType, CStr255_AC, CStr255_AC& out)
{
    out = CStr255_AC(layoutType == kTemplateLayoutType ? "This Template"
                     : layoutType == kNodeLayoutType   ? "This Node"
                                                       : "This Layout");
}

short TLayoutView::SaveChanges(bool askFirst, bool saveAs)
{
    SelectAll(false);
    if (!fChanged)
        return kLayoutNothingToSave;

    CStr255_AC layoutName;
    GetLayoutNameErrorString(fLayoutType, fLayoutName, layoutName);
    if (!HasImageOrNode(fObjects))
        Warn("WARNING: There Is No Image Object On ", layoutName);
    if (FindUnrelatedStampObject(fObjects))
        Warn("WARNING: Unlinked File Name Stamp Object(s) Found On ", layoutName);

    short answer = kAnswerSave;
    if (askFirst) {
        THiddenFloatingWindows hidden;
        hidden.HideFloatingWindows(nullptr);
        Update();
        answer = myAskSaveChanges(fNewLayout ? CStr255_AC("Untitled") : fLayoutName);
        hidden.ShowAgain();
    }
    if (answer == kAnswerDontSave)
        return kLayoutNotSaved;
    if (answer != kAnswerSave)
        return kLayoutSaveCancelled;

    FSSpec file = fLayoutSpec;
    const OSType layoutType = fLayoutType;
    if (fNewLayout && fLayoutType == kChromaKeyLayoutType) {
        // The chroma-key template window also says whether it is kept as a
        // chroma-key template or as a plain template.
        if (!SaveChromaKeyTemplate(&file))
            return kLayoutSaveCancelled;
    } else if (fNewLayout) {
        const FSSpec& folderOf = fLayoutType == kTemplateLayoutType ? gTemplateFSSpec : gNodeFSSpec;
        FSSpec folder { folderOf.vRefNum, folderOf.parID, { 0 } };
        CVorlNavClass nav;
        const CStr255_AC title(saveAs ? "Save As" : "Save");
        nav.SetTitle(title.Data());
        nav.SetDefaultFolder(&folder);
        nav.SetSaveFileType(fLayoutType);
        if (!nav.SaveTemplateFile(&file))
            return kLayoutSaveCancelled;
    }
    try {
        doSave(file);
    } catch (...) {
        // Not written: the layout stays what it was, to be saved again.
        fLayoutType = layoutType;
        throw;
    }
    return kLayoutSaved;
}

bool TLayoutView::SaveChromaKeyTemplate(FSSpec* fileSpec)
{
    TWindow* made = NewTemplateWindow(kSaveCKTemplateViewID, nullptr);
    auto* window = dynamic_cast<TSaveCKTemplateWindow*>(made);
    if (!window) {
        if (made)
            made->Close();
        Throw_AC(resNotFound, "the chroma-key template window is no TSaveCKTemplateWindow");
    }
    bool chosen = false;
    for (;;) {
        const IDType answer = window->PoseModally();
        // A window closed while posed has freed itself.
        if (answer == kNoIdentifier)
            return false;
        if (answer == MakeOSType("canc"))
            break;
        if (answer != MakeOSType("ok  "))
            continue;
        const CStr255_AC name = window->GetTemplateName();
        // The name becomes one file inside the folder chosen: no path (nor
        // the ':' that separates a Mac path), no "." or "..", and no longer
        // than a file name may be.
        if (!IsOnePathComponent(name.Bytes()) || name.Bytes().find(':') != std::string_view::npos
            || name.Length() > kMaxTemplateNameLength)
            continue;
        const bool asTemplate = window->SavesAsTemplate();
        FSSpec file { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, { 0 } };
        if (!asTemplate) {
            const CStr255_AC category = window->GetCategory();
            const long dirID = IsOnePathComponent(category.Bytes()) ? findFolder(gTemplateFSSpec2, category) : -1;
            if (dirID == -1) {
                DisplayNormalMessage("The category folder could not be found.");
                continue;
            }
            file = FSSpec { gTemplateFSSpec2.vRefNum, SInt32(dirID), { 0 } };
        }
        std::memcpy(file.name, name.Data(), std::size_t(name.Length()) + 1);
        // Two templates never differ by the case of their names alone.
        FSSpec existing = file;
        if (IsExistingFileIgnoringCase(&existing)) {
            DisplayNormalMessage("File already exists!");
            continue;
        }
        *fileSpec = file;
        fLayoutType = asTemplate ? kTemplateLayoutType : kChromaKeyLayoutType;
        chosen = true;
        break;
    }
    window->Close();
    return chosen;
}

void TLayoutView::doSave(FSSpec file)
{
    fWidthInches = float(fPageSize.h / 72.0);
    fHeightInches = float(fPageSize.v / 72.0);

    CBufferStream_AC layout;
    WriteTo(&layout);
    FileReplacement replacement(file, fLayoutType, kVorlCreator);
    if (OSErr err = replacement.Status())
        Throw_AC(err, "the layout file cannot be written");
    if (layout.GetSize() > 0 && !replacement.Write(layout.GetBuffer(), std::size_t(layout.GetSize())))
        Throw_AC(replacement.Status() ? replacement.Status() : OSErr(ioErr), "the layout file cannot be written");
    if (OSErr err = replacement.Commit())
        Throw_AC(err, "the layout file cannot be written");

    if (fLayoutType == kTemplateLayoutType || fLayoutType == kChromaKeyLayoutType) {
        if (fLayoutType == kTemplateLayoutType)
            CloseObjectSettingsWindow();
        StoreThumbnail(fLayoutType, file, WritesXml());
    } else if (fLayoutType == kNodeLayoutType && WritesXml()) {
        ExportXml(fLayoutType, file);
    }

    if (fNewLayout && fLayoutType == kTemplateLayoutType && MacAppAlert(kOfferPreferencesAlert, nullptr, 2) == 1) {
        gLastSelectedPreference = getItemNumberFromConstant(kPreferencesGroupOfTemplates);
        if (gApplication)
            gApplication->PostCommand(new TPostMenuCommand(cShowPreferences, 0));
    }
    SetLayoutInfo(false, file, fLayoutType, fResolution);
}
