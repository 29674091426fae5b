#pragma once
// The input handler of a tethered Kodak professional body (input type 7):
// the sitting's file handler and its camera handler in one object. Its
// image-file face owns the three Kodak sub-handlers (3-series SLR, digital
// back, 4-series SLR); this handler searches them for a body in the
// configured order, polls the body's memory while a sitting runs, takes
// each new picture into the sitting folder as a ".DCR" file with the stored
// Kodak defaults written in, fires the shutter on the space bar and writes
// the stored defaults into raw files of the sitting on request.
//
// A picture leaves the body only once its copy is complete in the sitting
// folder; a failed copy leaves it there for the next poll. Main thread only
// (the body's event callback only sets the process-wide flags the poll reads).

#include "capture/TCameraHandler.h"
#include "sittings/TAllFilesHandler.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

class TBaseKodakProCameraHandler;

// The camera families of the search order.
enum eKodakCameraFamily : SInt16 {
    kKodakFamilyNone = 0,
    kKodakFamilyPro3SLR = 1,
    kKodakFamilyProBack = 2,
    kKodakFamilyPro4SLR = 4,
    kKodakFamilyOther = 5, // no sub-handler of its own
};

// The input type of a tethered Kodak body.
inline constexpr SInt16 kKodakInputType = 7;
// The status icon of the Kodak handler.
inline constexpr short kKodakStatusIcon = 1210;
// The search order's length; entries 1-9 are asked.
inline constexpr int kKodakSearchOrderEntries = 20;
inline constexpr int kKodakSearchOrderAsked = 9;
// A sub-handler's answer when its library cannot be had.
inline constexpr short kKodakLibrariesMissing = 104;

class TKodakCameraHandler : public TAllFilesHandler, public TCameraHandler {
public:
    // With the three Kodak sub-handlers of the capture library.
    TKodakCameraHandler();
    ~TKodakCameraHandler() override;

    using TAllFilesHandler::GetFileName;
    using TCameraHandler::GetFileName;

    // ---- The image-file face ----
    // The idle poll: the folder poll when the input kind is 'file';
    // otherwise false without a body, and true after saving a picture the
    // body announced or noting one waiting in its memory (saved next time).
    bool Check4NewFiles() override;
    // The same poll without saving.
    bool Check4NewFilesOnly() override;
    // During a sitting the space bar releases the shutter (true); any
    // other key, or any key outside a sitting, is not taken (false).
    bool DoHandleMyKeys(TToolboxEvent* event) override;
    short GetIconAndStatusText(CStr255_AC& text) override;
    // The files of the image library, and the body's raw pictures (".dcr"),
    // which the Kodak sub-handlers develop; both pass the school filter.
    bool IsValidFile(TFile* file) override;

    // ---- The camera face ----
    // Searches the families in the configured order under window 1191: 0
    // when a body is ready, -2 when none answered within the first nine
    // entries.
    short FindCamera() override;
    // Reloads the sitting folder's files (unmarked) unless only copied
    // files are to be shown; 0.
    short ProcessFunction6() override;
    short ProcessFunction10() override { return 0; }
    // With `replace`, the destination is unlocked and deleted first. False
    // without a body; otherwise the answer of the last sub-handler with a
    // body.
    bool CopyImageToFolder(FSSpec* destination, bool replace) override;
    // ".DCR" while any sub-handler has a body, ".TIF" otherwise.
    TemplatePascalStr<32> GetExtension() override;
    TemplatePascalStr<32> GetBaseName() override { return TemplatePascalStr<32>("DCS"); }
    // The newest picture in the body's memory developed at resolution 2,
    // turned by the handler's rotation; null without one.
    GWorldPtr GetPreviewImageFromCameraNew(FSSpec* picture) override;
    // Drops the first picture in each body's memory.
    void CleanupImageFromCameraBody() override;
    // Releases each body's shutter: the last answer, -2 without a body.
    short GrabImage() override;
    // Writes the stored Kodak defaults into a ".dcr" file, through each
    // sub-handler that can open it.
    void ApplyColorSettings(FSSpec* file) override;
    GWorldPtr GetImageFromCamera(bool, bool) override { return nullptr; }
    CStr255_AC GetCameraSettingsString() override { return CStr255_AC("Kodak Color Balance"); }
    void DeleteTempFiles() override { }

    // ---- Its own ----
    // Fills the search order from the input preferences; 0.
    short GetFindCameraSortOrder();
    // The body search of the family's sub-handler; -2 for a family
    // without one.
    short FindSpecificCamera(SInt16 family);
    // Takes the first picture in the body's memory into the sitting.
    void SaveImage();
    // Sub-handler n (0 3-series SLR, 1 back, 2 4-series SLR), or null.
    TBaseKodakProCameraHandler* SubHandler(int n) const;
    // Whether any sub-handler has a body.
    bool HasAnyCamera() const;
    const SInt16* GetSearchOrder() const { return fSearchOrder; }

private:
    // The poll of both kinds; `save` takes an announced picture in.
    bool Poll(bool save);

    SInt16 fSearchOrder[kKodakSearchOrderEntries] {};
};
