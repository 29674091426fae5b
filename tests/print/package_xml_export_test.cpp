// The package-info files the package window writes for the processor: one
// per package in the desktop's "Quintelo/VORL/Packages", sorted by the group
// code of the package's name, and the window's button that writes them.

#include "print/PackageXmlExport.h"
#include "print/PackageWindows.h"

#include "app/ViewClassRegistration.h"
#include "prefs/PackageEntries.h"

#include "files/Folders.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/XmlDocument.h"

#include "print/JobTestSupport.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// The element texts under the root of a file libxml2 reads strictly.
std::map<std::string, std::string> ReadElements(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> values;
    const auto document = XmlDocument::FromData(QByteArray::fromStdString(bytes), 0);
    EXPECT_NE(document, nullptr) << path;
    if (!document)
        return values;
    for (const XmlNode& child : document->rootElement().children())
        if (child.kind() == XmlNode::Kind::Element)
            values[child.name().toStdString()] = child.stringValue().trimmed().toStdString();
    const auto products = document->nodesForXPath("/data/products/plucode");
    values["products/plucode"] = products.size() == 1 ? products[0].stringValue().toStdString() : "(missing)";
    return values;
}

class PackageInfoXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        folder = StandardFolderPath(kDesktopFolderType) + "/Quintelo/VORL/Packages";
        fs::remove_all(StandardFolderPath(kDesktopFolderType) + "/Quintelo");
        for (short n = 1; n <= 8; ++n)
            jobtest::StorePackage(n, {}, "Other" + std::to_string(n));
    }
    void TearDown() override { fs::remove_all(StandardFolderPath(kDesktopFolderType) + "/Quintelo"); }

    std::string folder;
    vorltest::RecordingAlertPresenter alerts;
};

TEST(PackageGroupCode, PartsOfTheNameAtEveryDollar)
{
    EXPECT_EQ(getGroupCodeFromName("Family$G12P2", 0).toStdString(), "Family");
    EXPECT_EQ(getGroupCodeFromName("Family$G12P2", 1).toStdString(), "G12P2");
    EXPECT_EQ(getGroupCodeFromName("Family$G12P2", 2).toStdString(), "");
    EXPECT_EQ(getGroupCodeFromName("Basic", 1).toStdString(), "");
}

// Title, group code and priority come from the name; the package number
// gives the code and, without a "P", the priority.
TEST_F(PackageInfoXml, TheNameSortsEachPackageIntoItsGroupFolder)
{
    jobtest::StorePackage(3, {}, "Basic");
    jobtest::StorePackage(5, {}, "Deluxe$G12", "A&B");
    jobtest::StorePackage(7, {}, "Family$G12P2");
    jobtest::StorePackage(8, {}, "Gold$P4");
    EXPECT_EQ(TPackageWindow::WritePackageInfoXML(), noErr);

    struct Case {
        std::string file, title, code, priority, plu;
    };
    for (const Case& c : { Case { "Basic.xml", "Basic", "Package03", "3", "" },
                           Case { "G12/Deluxe.xml", "Deluxe", "Package05", "5", "A&B" },
                           Case { "G12/Family.xml", "Family", "Package07", "2", "" },
                           Case { "Gold.xml", "Gold", "Package08", "4", "" } }) {
        const auto values = ReadElements(folder + "/" + c.file);
        EXPECT_EQ(values.at("packagetitle"), c.title) << c.file;
        EXPECT_EQ(values.at("packagecode"), c.code) << c.file;
        EXPECT_EQ(values.at("priority"), c.priority) << c.file;
        EXPECT_EQ(values.at("plucode"), c.plu) << c.file;
        EXPECT_EQ(values.at("products/plucode"), c.plu) << c.file;
        EXPECT_EQ(values.at("packageprice"), "0.000000") << c.file;
    }
}

// Two packages with one title and group code share a file: the later one
// remains. A group code that would leave the folder writes nothing.
TEST_F(PackageInfoXml, SameTitleLeavesTheLaterAndAnEscapingGroupIsRefused)
{
    jobtest::StorePackage(1, {}, "Kids$G1");
    jobtest::StorePackage(2, {}, "Kids$G1P9");
    jobtest::StorePackage(4, {}, "Escape$..");
    jobtest::StorePackage(6, {}, "A/B");
    vorltest::StderrCapture log;
    EXPECT_EQ(TPackageWindow::WritePackageInfoXML(), noErr);
    EXPECT_EQ(ReadElements(folder + "/G1/Kids.xml").at("priority"), "9");
    EXPECT_FALSE(fs::exists(folder + "/Escape.xml"));
    EXPECT_FALSE(fs::exists(folder + "/../Escape.xml"));
    EXPECT_NE(log.Text().find("names no file"), std::string::npos);
    EXPECT_EQ(ReadElements(folder + "/A:B.xml").at("packagetitle"), "A/B");
}

// The window's button writes the files and names the folder written; when
// the folder cannot be made the operator sees the file error instead.
TEST_F(PackageInfoXml, TheWindowsButtonWritesAndTellsTheFolder)
{
    TWindow* window = NewTemplateWindow(1380, nullptr);
    ASSERT_NE(window, nullptr);
    window->Open();
    std::string why;
    EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("pckI")), &why)) << why;
    EXPECT_TRUE(fs::exists(folder + "/Other1.xml"));
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, "Files Saved in [" + folder + "]");
    EXPECT_EQ(alerts.Panels()[0].button, "OK");

    fs::remove_all(StandardFolderPath(kDesktopFolderType) + "/Quintelo");
    fs::create_directories(StandardFolderPath(kDesktopFolderType));
    std::ofstream(StandardFolderPath(kDesktopFolderType) + "/Quintelo") << "a file";
    EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("pckI")), &why)) << why;
    window->Close();
    EXPECT_EQ(alerts.Panels().size(), 1u);
    EXPECT_FALSE(alerts.Messages().empty());
}

// The desktop folder is the user's XDG desktop folder.
TEST(DesktopFolder, FromUserDirsElseHomeDesktop)
{
    const std::string home = vorltest::TestHome();
    const std::string dirs = home + "/.config/user-dirs.dirs";
    fs::create_directories(home + "/.config");
    fs::remove(dirs);
    ::unsetenv("XDG_DESKTOP_DIR");
    EXPECT_EQ(StandardFolderPath(kDesktopFolderType), home + "/Desktop");
    std::ofstream(dirs) << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    EXPECT_EQ(StandardFolderPath(kDesktopFolderType), home + "/Schreibtisch");
    fs::remove(dirs);
}

} // namespace
