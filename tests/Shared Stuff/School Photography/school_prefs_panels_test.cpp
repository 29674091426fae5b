// The panels of the school photography groups in the preferences window, as
// the operator uses them.

#include "Shared Stuff/School Photography/SchoolPreferencePanels.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/Fields.h"
#include "prefs/GeneralPanels.h"
#include "prefs/PreferenceStore.h"

#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "system/PlistValue.h"

#include "foundation/FileTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/PreferencePanelWindow.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <iostream>
#include <string>

namespace {

using vorltest::PreferencePanelWindow;

constexpr short kCustomerOrderConstant = 34;

std::string TextOf(const PreferencePanelWindow& w, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* edit = w.Find<TEditText>(id))
        edit->GetText(text);
    else if (auto* label = w.Find<TTitledControl>(id))
        label->GetText(text);
    return text.ToUtf8();
}

bool IsOn(const PreferencePanelWindow& w, const char (&id)[5])
{
    auto* box = w.Find<TCheckBox>(id);
    return box && box->IsOn();
}

// The window closed with OK or Cancel: the panel writes its group, then
// every group is saved, or read again from the store.
void CloseWith(PreferencePanelWindow& w, bool ok)
{
    w.Close();
    if (ok)
        SavePreferences();
    else
        ReadPreferences();
}

void SavePanelImage(const PreferencePanelWindow& w, const char* name)
{
    TWindow* window = w.Window();
    window->Open();
    window->Update();
    const QImage image = window->GetSurface()->grab().toImage();
    const std::string png = vorltest::TestRoot() + "/" + name;
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    std::cout << "panel image: " << png << std::endl;
}

struct SchoolPanelsTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        ClearPreferenceLocks();
        savedGraphics = gOverlayFilesFSSpec;
        tCustomerOrderPref& prefs = *getMyCustomerOrderPrefs();
        prefs = tCustomerOrderPref {};
        prefs.showEmptyOrders = 1;
        prefs.salesTax = 2.5f;
        prefs.shippingHandling = 4.25f;
        prefs.category = CStr63_AC("Kept");
        prefs.fileName = CStr63_AC("Kept too");
        myWriteCustomerOrderPref(false);
    }
    void TearDown() override { gOverlayFilesFSSpec = savedGraphics; }

    FSSpec savedGraphics {};
};

// ---- Customer orders -----------------------------------------------------------------------

TEST_F(SchoolPanelsTest, CustomerOrderRowOpensItsPanelAndTheAdvancedRowKeepsItsOwn)
{
    {
        PreferencePanelWindow w(kCustomerOrderConstant);
        EXPECT_NE(dynamic_cast<TCustomerOrderPrefs*>(w.Panel()), nullptr);
        EXPECT_NE(w.Find<TFloatText>("stax"), nullptr);
        SavePanelImage(w, "customer-order-panel.png");
    }
    PreferencePanelWindow advanced(48);
    EXPECT_NE(dynamic_cast<TAdvancedPreferences*>(advanced.Panel()), nullptr);
}

TEST_F(SchoolPanelsTest, TypedTaxIsStoredOnOkAndOnlyTheSwitchesCountAsChanges)
{
    {
        PreferencePanelWindow w(kCustomerOrderConstant);
        EXPECT_EQ(TextOf(w, "stax"), "2.500");
        EXPECT_EQ(TextOf(w, "shah"), "4.25");
        w.Type("stax", "7.5");
        EXPECT_FALSE(w.Panel()->IsChanged());
        w.Click("auto");
        EXPECT_TRUE(w.Panel()->IsChanged());
        CloseWith(w, true);
    }
    *getMyCustomerOrderPrefs() = tCustomerOrderPref {};
    myReadCustomerOrderPref();
    const tCustomerOrderPref& stored = *getMyCustomerOrderPrefs();
    EXPECT_FLOAT_EQ(stored.salesTax, 7.5f);
    EXPECT_FLOAT_EQ(stored.shippingHandling, 4.25f);
    EXPECT_EQ(stored.autoMarkOrderedImages, 1);
    EXPECT_EQ(stored.showEmptyOrders, 1);
    const PlistValue dumped = myConvertCustomerOrderPrefs(getMyCustomerOrderPrefs());
    EXPECT_DOUBLE_EQ(dumped.value(QStringLiteral("salesTax")).toReal(), 7.5);
    EXPECT_EQ(dumped.value(QStringLiteral("autoMarkOrderedImages")).toInteger(), 1);

    PreferencePanelWindow again(kCustomerOrderConstant);
    EXPECT_EQ(TextOf(again, "stax"), "7.500");
    EXPECT_TRUE(IsOn(again, "auto"));
}

TEST_F(SchoolPanelsTest, CancelReadsTheStoredGroupAgain)
{
    PreferencePanelWindow w(kCustomerOrderConstant);
    w.Type("stax", "9");
    w.Click("shem");
    CloseWith(w, false);
    EXPECT_FLOAT_EQ(getMyCustomerOrderPrefs()->salesTax, 2.5f);
    EXPECT_EQ(getMyCustomerOrderPrefs()->showEmptyOrders, 1);
}

struct OverlayFolders {
    std::string graphics;
    std::string frames;
    std::string cache;
};

OverlayFolders MakeGraphicsFolder()
{
    OverlayFolders f;
    f.graphics = filetest::MakeFolders(filetest::Scratch("school-graphics") + "/VORL GRAPHICS FOLDER \xC6\x92");
    f.frames = filetest::MakeFolders(f.graphics + "/Frames");
    filetest::Touch(f.frames + "/gold.png");
    f.cache = filetest::Touch(f.frames + "/gold cache");
    FSSpec file {};
    PathToFSSpec(f.cache, &file);
    FInfo info {};
    info.fdType = MakeOSType("cach");
    FSpSetFInfo(&file, &info);
    gOverlayFilesFSSpec = filetest::FolderSpec(f.graphics);
    return f;
}

TEST_F(SchoolPanelsTest, OverlayFileFromACategoryFolderIsTakenAndKeptThroughFactoryAndRevert)
{
    const OverlayFolders folders = MakeGraphicsFolder();
    vorltest::FileDialogResponder responder;
    bool cacheHiddenWhileShown = false;
    responder.WhileShown([&](QDialog*) { cacheHiddenWhileShown = IsInvisibleItemAtPath(folders.cache); });
    responder.AnswerPath(folders.frames + "/gold.png");

    PreferencePanelWindow w(kCustomerOrderConstant);
    w.Click("chng");
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(responder.Records()[0].folder.toStdString(), folders.graphics);
    EXPECT_FALSE(responder.Records()[0].prompt.isEmpty());
    EXPECT_TRUE(cacheHiddenWhileShown);
    EXPECT_FALSE(IsInvisibleItemAtPath(folders.cache));
    // Stored at once and shown.
    EXPECT_EQ(filetest::Name(getMyCustomerOrderPrefs()->fileSpec.name), "gold.png");
    EXPECT_EQ(TextOf(w, "file"), "gold.png");

    w.Click("fact");
    const tCustomerOrderPref& prefs = *getMyCustomerOrderPrefs();
    EXPECT_EQ(prefs.showEmptyOrders, 0);
    EXPECT_FLOAT_EQ(prefs.salesTax, 0.0f);
    EXPECT_EQ(TextOf(w, "stax"), "0.000");
    EXPECT_FALSE(IsOn(w, "shem"));
    EXPECT_EQ(filetest::Name(prefs.fileSpec.name), "gold.png");
    EXPECT_EQ(prefs.category, CStr63_AC("Kept"));
    EXPECT_EQ(prefs.fileName, CStr63_AC("Kept too"));

    // Revert shows the opening values; the file chosen stays.
    w.Click("rvrt");
    EXPECT_TRUE(IsOn(w, "shem"));
    EXPECT_EQ(TextOf(w, "stax"), "2.500");
    EXPECT_EQ(TextOf(w, "shah"), "4.25");
    EXPECT_EQ(TextOf(w, "file"), "gold.png");
    SavePanelImage(w, "customer-order-panel-chosen.png");
}

TEST_F(SchoolPanelsTest, OverlayFileOutsideACategoryFolderIsRefused)
{
    const OverlayFolders folders = MakeGraphicsFolder();
    // A folder of the same name elsewhere, and a file loose in the graphics
    // folder itself: neither lies in a category folder.
    const std::string elsewhere = filetest::MakeFolders(filetest::Scratch("school-elsewhere") + "/Frames");
    filetest::Touch(elsewhere + "/silver.png");
    filetest::Touch(folders.graphics + "/loose.png");
    for (const std::string& path : { elsewhere + "/silver.png", folders.graphics + "/loose.png" }) {
        SCOPED_TRACE(path);
        vorltest::RecordingAlertPresenter alerts;
        vorltest::FileDialogResponder responder;
        responder.AnswerPath(path);
        PreferencePanelWindow w(kCustomerOrderConstant);
        auto* panel = dynamic_cast<TCustomerOrderPrefs*>(w.Panel());
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->SelectOverlayFile());
        const std::vector<std::string> messages = filetest::Messages(alerts);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Please select a file from a folder in the 'VORL GRAPHICS FOLDER \xC6\x92'");
        EXPECT_EQ(getMyCustomerOrderPrefs()->fileSpec.name[0], 0);
        EXPECT_EQ(TextOf(w, "file"), "");
        EXPECT_FALSE(IsInvisibleItemAtPath(folders.cache));
    }
}

} // namespace
