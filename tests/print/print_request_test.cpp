#include "print/TGeneralPrintHandler.h"

#include "app/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "printers/PrintingPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Window.h"

#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PrintRequest, PublishesItselfAndRestartsThePageCounters)
{
    TVORLFileHandler input;
    input.SetPackageNoToPrint(7);
    input.SetPackageQuantity(3);
    setCurrentInputHandler(&input);
    gCurNum = 5;
    gCurTotal = 9;

    {
        TGeneralPrintHandler first;
        EXPECT_EQ(gCurrentPrintHandler, &first);
        EXPECT_EQ(gCurNum, 1);
        EXPECT_EQ(gCurTotal, 0);
        EXPECT_EQ(input.GetPackageNoToPrint(), 0);
        EXPECT_EQ(input.GetPackageQuantity(), 0);
        {
            gCurNum = 4;
            TGeneralPrintHandler second;
            EXPECT_EQ(gCurrentPrintHandler, &second);
            EXPECT_EQ(gCurNum, 1);
        }
        // Destroying either request clears the global.
        EXPECT_EQ(gCurrentPrintHandler, nullptr);
    }
    EXPECT_EQ(gCurrentPrintHandler, nullptr);
    setCurrentInputHandler(nullptr);
}

TEST(PrintRequest, AccessorsReadWhatTheSettersSet)
{
    TGeneralPrintHandler request;
    EXPECT_EQ(request.WhatIsBeingPrinted(), 0);
    EXPECT_EQ(request.getMyPackageQty(), 1);

    tNewCanvasSizesVersion14 canvas;
    canvas.name[0] = 4;
    std::memcpy(canvas.name + 1, "5x7 ", 4);
    canvas.templateInfo.dpi = 300;
    request.PrintWhat(cPrint_PackageDirect, true, false);
    request.SetPackageNumberToPrint(12);
    request.SetImageNumberToPrint(3);
    request.SetPackageQuantity(2);
    request.SetCanvasToPrint(&canvas, 8);
    canvas.templateInfo.dpi = 1; // the request keeps its own copy

    EXPECT_EQ(gCurrentPrintHandler->WhatIsBeingPrinted(), 5);
    EXPECT_EQ(gCurrentPrintHandler->GetPackageToPrint(), 12);
    EXPECT_EQ(gCurrentPrintHandler->GetImageNumberToPrint2(), 3);
    EXPECT_EQ(gCurrentPrintHandler->getMyPackageQty(), 2);
    ASSERT_NE(gCurrentPrintHandler->GetCanvasBeingPrinted(), &canvas);
    EXPECT_EQ(gCurrentPrintHandler->GetCanvasBeingPrinted()->templateInfo.dpi, 300);
    EXPECT_EQ(std::memcmp(gCurrentPrintHandler->GetCanvasBeingPrinted()->name, canvas.name, 5), 0);
}

// While promptForPackageNumber is on the operator's answer replaces the
// number given; cancel gives package 0.
TEST(PrintRequest, PackageNumberIsAskedWhileThePreferenceIsOn)
{
    vorltest::EnsureQtApplication();
    RegisterMacAppClasses();
    tPrintingPrefs* prefs = getMyPrintingPrefs();
    const SInt16 saved = prefs->promptForPackageNumber;
    const struct {
        SInt16 prompt;
        IDType press;
        short expected;
    } rows[] = {
        { 0, MakeOSType("ok  "), 12 }, // not asked
        { 1, MakeOSType("ok  "), 1 },  // the window's number field (1 until typed)
        { 1, MakeOSType("canc"), 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        prefs->promptForPackageNumber = row.prompt;
        vorltest::ModalResponderScope responder(row.press);
        TGeneralPrintHandler request;
        request.SetPackageNumberToPrint(12);
        EXPECT_EQ(request.GetPackageToPrint(), row.expected);
        EXPECT_EQ(responder.Posed().size(), row.prompt ? 1u : 0u);
    }
    prefs->promptForPackageNumber = saved;
}

} // namespace
