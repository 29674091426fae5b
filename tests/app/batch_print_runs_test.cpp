// The main window's batch print runs: every chosen image's order, and the
// canvas for a folder's customers, each over the input handler's list,
// which is empty again afterwards.

#include "app/Vorl2000Application.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewImagePrefs.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintingPrefs.h"
#include "sittings/TVORLFileHandler.h"
#include "foundation/ValidImageFileNames.h"

#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ImagesHandler : public TVORLFileHandler {
public:
    bool IsValidFile(TFile* file) override { return file && isValidFileForHere(file->GetName()); }
};

struct Spied {
    short kind { 0 };
    short imageNumber { 0 };
    int listed { 0 };
};

std::vector<Spied> gSpied;

short Spy(TGeneralPrintHandler& request)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    gSpied.push_back({ request.WhatIsBeingPrinted(), request.GetImageNumberToPrint2(),
                       handler ? handler->GetNumberOfFiles() : -1 });
    return 0;
}

class BatchPrintRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp, nullptr);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedInput = *getMyInputPrefs();
        fSavedPreviewChoice = getMyPreviewImagePrefs()->previewImagesChoice;
        fSavedUseDatabase = getMyDatabasePrefs()->useDatabase;
        fSavedPrinterType = getMyPrinterType();
        fSavedCanvasSize = gCanvasSize;
        fSavedSpecialDbMode = gIsSpecialDbMode;
        getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 0;
        getMyPrintingPrefs()->autoRemoveAfterPrinting = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        getMyDatabasePrefs()->useDatabase = 0;
        setMyPrinterType(1);
        gCanvasSize = 1;
        gSpied.clear();
        SetPrintRequestSpyForTesting(&Spy);

        fHandler = new ImagesHandler;
        ImagesHandler* handler = fHandler;
        destroyCurrentInputHandler();
        adoptCurrentInputHandler(handler, nullptr, [handler] { delete handler; });

        folder = vorltest::TestRoot() + "/Batch";
        fs::remove_all(folder);
        fs::create_directories(folder + "/Empty");
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        SetPrintRequestSpyForTesting(nullptr);
        if (getCurrentInputHandler() == fHandler)
            fHandler->ClearFileList();
        gCanvasSize = fSavedCanvasSize;
        setMyPrinterType(fSavedPrinterType);
        gIsSpecialDbMode = fSavedSpecialDbMode;
        *getMyPrintingPrefs() = fSavedPrinting;
        *getMyInputPrefs() = fSavedInput;
        getMyPreviewImagePrefs()->previewImagesChoice = fSavedPreviewChoice;
        getMyDatabasePrefs()->useDatabase = fSavedUseDatabase;
        vorltest::StopApplication(fApp);
    }

    void AddImage(const std::string& name, bool withOrder)
    {
        const std::string path = folder + "/" + name;
        vorltest::WriteFileBytes(path, { 0xFF, 0xD8, 0xFF, 0xD9 });
        if (!withOrder)
            return;
        FSSpec fileSpec {};
        ASSERT_EQ(PathToFSSpec(path, &fileSpec), noErr);
        tStudentOrderStruct order[kStudentOrderSlots] {};
        order[0] = { 1, 1 };
        writeStudentOrderFile(fileSpec, order);
    }

    TPopup* Popup() const { return dynamic_cast<TPopup*>(fApp->fMainWindow->FindSubView(MakeOSType("pop1"))); }

    void Choose(short item)
    {
        TPopup* popup = Popup();
        ASSERT_NE(popup, nullptr);
        popup->SetCurrentItem(item, false);
        fApp->fMainWindow->DoEvent(mPopupHit, popup, nullptr);
    }

    std::unique_ptr<TVorl2000Application> fApp;
    ImagesHandler* fHandler { nullptr };
    std::string folder;
    vorltest::RecordingAlertPresenter fAlerts;

private:
    tPrintingPrefs fSavedPrinting;
    tInputPrefs fSavedInput;
    SInt16 fSavedPreviewChoice { 0 };
    SInt16 fSavedUseDatabase { 0 };
    short fSavedPrinterType { 0 };
    short fSavedCanvasSize { 0 };
    bool fSavedSpecialDbMode { false };
};

} // namespace

TEST_F(BatchPrintRuns, TheBatchItemsOfThePreviewPopupAreEnabled)
{
    TPopup* popup = Popup();
    ASSERT_NE(popup, nullptr);
    for (const short item : { 8, 9, 11 })
        EXPECT_TRUE(popup->IsItemEnabled(item)) << item;
    EXPECT_FALSE(popup->IsItemEnabled(10));
}

TEST_F(BatchPrintRuns, PrintAllOrdersPrintsTheChosenImagesOrdersAndEmptiesTheList)
{
    AddImage("A.jpg", true);
    AddImage("B.jpg", true);
    vorltest::FileDialogResponder dialogs;
    bool specialDbModeWhileShown = true;
    dialogs.WhileShown([&](QDialog*) { specialDbModeWhileShown = gIsSpecialDbMode; });
    dialogs.AnswerPath(folder);
    gIsSpecialDbMode = true;
    Choose(8);

    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose a folder or files.");
    EXPECT_FALSE(specialDbModeWhileShown);
    EXPECT_TRUE(gIsSpecialDbMode);
    ASSERT_EQ(gSpied.size(), 2u);
    EXPECT_EQ(gSpied[0].kind, cPrint_Order);
    EXPECT_EQ(gSpied[0].imageNumber, 1);
    EXPECT_EQ(gSpied[1].imageNumber, 2);
    EXPECT_EQ(gSpied[0].listed, 2);
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
    EXPECT_TRUE(fAlerts.Messages().empty());
}

TEST_F(BatchPrintRuns, NoChosenImageBeepsAndSaysSoAndACancelDoesNothing)
{
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(folder + "/Empty");
        const int beeps = SysBeepCount();
        Choose(8);
        EXPECT_EQ(SysBeepCount() - beeps, 1);
        EXPECT_EQ(fAlerts.Messages(), (std::vector<std::string> { "No images were found in the chosen files or folder." }));
        EXPECT_TRUE(gSpied.empty());
    }
    AddImage("A.jpg", true);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerCancel();
    Choose(8);
    EXPECT_EQ(dialogs.Records().size(), 1u);
    EXPECT_TRUE(gSpied.empty());
    EXPECT_EQ(fAlerts.Messages().size(), 1u);
}

TEST_F(BatchPrintRuns, ThePreviewButtonPrintsAllOrdersWhenThePreferenceSaysSo)
{
    AddImage("A.jpg", true);
    getMyPreviewImagePrefs()->previewImagesChoice = 6;
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    fApp->fMainWindow->DoEvent(mButtonHit, fApp->fMainWindow->FindSubView(MakeOSType("drdr")), nullptr);
    ASSERT_EQ(gSpied.size(), 1u);
    EXPECT_EQ(gSpied[0].kind, cPrint_Order);
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
}

TEST_F(BatchPrintRuns, TheCanvasIsPrintedForTheChosenFoldersImages)
{
    for (const char* name : { "100_01.jpg", "100_02.jpg", "200_01.jpg" })
        AddImage(name, false);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    vorltest::ModalResponderScope options(MakeOSType("ok  "));
    Choose(11);

    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose a folder of images to print.");
    ASSERT_EQ(options.Posed().size(), 1u);
    ASSERT_EQ(gSpied.size(), 3u);
    for (short i = 0; i < 3; ++i) {
        EXPECT_EQ(gSpied[i].kind, cPrint_Canvas);
        EXPECT_EQ(gSpied[i].imageNumber, i + 1);
    }
    EXPECT_TRUE(fs::exists(folder + "/100.info"));
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
}
