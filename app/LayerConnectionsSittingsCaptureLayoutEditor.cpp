#include "app/LayerConnections.h"

#include "app/Vorl2000Application.h"
#include "Shared Stuff/School Photography/StudentDatabaseTexts.h"
#include "capture/BarcodeCardImport.h"
#include "capture/TCameraHandler.h"
#include "capture/TDummyCameraHandler.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "editor/LayoutViewConnections.h"
#include "editor/TDesignWindow.h"
#include "layout/OverlayFiles.h"
#include "layout/PredefinedStrings.h"
#include "layout/TStampObject.h"
#include "print/PrintPreviewWindows.h"
#include "print/TGeneralPrintHandler.h"
#include "print/TPrintPreviewWindow.h"
#include "printers/canvases/TCanvasPrefs.h"
#include "sittings/Backups.h"
#include "sittings/CanvasBeingPrinted.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/OutputMediaPrefs.h"
#include "sittings/PicturePreviews.h"
#include "sittings/SittingImageCommands.h"
#include "sittings/SittingCamera.h"
#include "sittings/TStartSittingHandler.h"
#include "sittings/kodak/KodakRawReader.h"

namespace {

// The camera face for the input type, as the sitting's handlers see it.
TSittingCamera* currentSittingCamera()
{
    return getCurrentCameraHandler();
}

bool makeSittingFolder(short& status)
{
    TVorl2000Application* application = gVorlApplication();
    if (!application)
        return false;
    status = application->CreateCustomFolder();
    return true;
}

bool makeSittingSubFolders(FSSpec& sittingFolder)
{
    TVorl2000Application* application = gVorlApplication();
    if (!application)
        return false;
    application->CreateAllInFolders(sittingFolder);
    return true;
}

// The barcode-card import's last step; -1 without the application.
short barcodeFinalStep()
{
    TVorl2000Application* application = gVorlApplication();
    return application ? application->DoFinalStep() : short(-1);
}

// Nothing when there is no application (a plain framework application).
void cleanUpCard()
{
    if (TVorl2000Application* application = gVorlApplication())
        application->DeletePCCardAndUnmount();
}

// The floppy and USB group's save-file setting of an output canvas.
tSaveFilePref* floppySaveFileSetting(short canvas)
{
    tFloppyWritePrefs* prefs = getMyFloppyWritePrefs();
    if (!prefs || canvas < 0 || canvas >= kSaveFilePrefCount)
        return nullptr;
    return &prefs->entries[canvas];
}

bool canvasBeingPrinted(CStr255_AC& name)
{
    if (!gCurrentPrintHandler)
        return false;
    name = CStr255_AC(gCurrentPrintHandler->GetCanvasBeingPrinted()->name);
    return true;
}

// The spooler selector of the canvas being printed, for the graphics copies.
short overlaySpoolerSelector()
{
    if (!gCurrentPrintHandler)
        return 0;
    return gCurrentPrintHandler->GetCanvasBeingPrinted()->templateInfo.spoolerFolder;
}

TWindow* utilitiesWindow()
{
    return gUtilitiesWindow;
}

// The label of predefined text n, read without writing the texts back.
CStr255_AC predefinedLabel(short n)
{
    TPredefinedStringHandler texts;
    texts.SetSaveOnDelete(false);
    CStr255_AC label;
    texts.GetLabel(n, label);
    return label;
}

// The files the input handler's own camera face saved into the sitting
// folder (the camera face of every input type, not only the tethered ones).
CList_AC* savedFileList()
{
    auto* camera = dynamic_cast<TCameraHandler*>(getCurrentInputHandler());
    return camera ? camera->GetSavedFileList() : nullptr;
}

// The 20 labels of the student database's fields.
StudentFieldTexts studentFieldLabels()
{
    TPredefinedStringHandler texts;
    texts.SetSaveOnDelete(false);
    StudentFieldTexts labels;
    for (short n = 1; n <= 20; ++n)
        texts.GetLabel(n, labels[static_cast<std::size_t>(n - 1)]);
    return labels;
}

// A student's fields 1 to 20 as predefined texts 1 to 20, saved when the
// handler goes.
void setStudentTexts(const StudentFieldTexts& values)
{
    TPredefinedStringHandler texts;
    texts.SetSaveOnDelete(true);
    for (short n = 1; n <= 20; ++n)
        texts.SetString(n, values[static_cast<std::size_t>(n - 1)]);
}

// The 20 user-defined labels (an imported list's column names), saved when
// the handler goes.
void setStudentLabels(const StudentFieldTexts& labels)
{
    TPredefinedStringHandler texts;
    texts.SetSaveOnDelete(true);
    for (short n = 1; n <= 20; ++n)
        texts.SetLabel(n, labels[static_cast<std::size_t>(n - 1)]);
}

// The stamps' date and time: the started sitting's, else the clock's.
bool stampDateTime(CStr31_AC& date, CStr31_AC& time, short dateFormat)
{
    TVorl2000Application* application = gVorlApplication();
    if (!application)
        return false;
    CStr255_AC folderName;
    application->GetStartSittingFolderCreationStrings(date, time, folderName, dateFormat);
    return true;
}

} // namespace

void ConnectSittingsCaptureLayoutEditor()
{
    setSavedFileListSource(savedFileList);
    setSittingCameraSource(currentSittingCamera);
    setSittingFolderMakers(makeSittingFolder, makeSittingSubFolders);
    setCanvasBeingPrintedSource(canvasBeingPrinted);
    setOverlaySpoolerSelectorSource(overlaySpoolerSelector);
    setPicturePreviewShowers(DoPrintPreview, DoPrintPreviewNew);
    setCardCleanUp(cleanUpCard);
    setBarcodeImportConnections({ &gBarcodeAppDone, &gAbortOperation, barcodeFinalStep });
    setUtilitiesWindowSource(utilitiesWindow);
    setPredefinedLabelSource(predefinedLabel);
    setStampDateTimeSource(stampDateTime);
    setStudentDatabaseTexts(studentFieldLabels, setStudentTexts);
    setStudentLabelsSetter(setStudentLabels);
    SetKodakRawReaderMaker(MakeKodakProCameraHandler);
    setFloppySaveFileSettingSource(floppySaveFileSetting);
    ConnectLayoutViewToEditor();
}
