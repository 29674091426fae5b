// Saving a layout: the save decision, the save dialog and the writing of the
// file through a temporary file that replaces the old one only when the
// whole layout was written.

#include "layout/TLayoutView.h"

#include "layout/TLayoutObject.h"
#include "layout/TStampObject.h"
#include "layout/TemplateThumbnails.h"

#include "foundation/PostedCommands.h"
#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"
#include "foundation/HiddenFloatingWindows.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/PreferencePanel.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/MacException_AC.h"
#include "files/FileReplacement.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "system/Log.h"

namespace {

constexpr short kOfferPreferencesAlert = 1037;
constexpr short kPreferencesGroupOfTemplates = 5;
constexpr long cShowPreferences = 1014;
constexpr short kLayoutProgressWindowID = 9003;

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

// The template's thumbnail (the chroma-key template's Finder preview), made
// under the progress window.
void StoreThumbnail(OSType layoutType, const FSSpec& file)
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
    } catch (...) {
        progress->Stop();
        throw;
    }
    progress->Stop();
}

} // namespace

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
    if (fNewLayout) {
        if (fLayoutType == kChromaKeyLayoutType) {
            // A new chroma-key template is named in the chroma-key template
            // dialog, which the editor does not have yet.
            NSLog("SaveChanges: a new chroma-key template cannot be named here; not saved");
            return kLayoutSaveCancelled;
        }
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
    doSave(file);
    return kLayoutSaved;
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
        StoreThumbnail(fLayoutType, file);
    }

    if (fNewLayout && fLayoutType == kTemplateLayoutType && MacAppAlert(kOfferPreferencesAlert, nullptr, 2) == 1) {
        gLastSelectedPreference = getItemNumberFromConstant(kPreferencesGroupOfTemplates);
        if (gApplication)
            gApplication->PostCommand(new TPostMenuCommand(cShowPreferences, 0));
    }
    SetLayoutInfo(false, file, fLayoutType, fResolution);
}
