// The companions' web pages, opened from the helper dictionaries: the
// customer of the image the preview window works on goes into the address
// percent-encoded, and only where the format asks for it.

#include "PreviewWindowFixture.h"

#include "prefs/CompanionPages.h"
#include "preview/CustomerWebPage.h"

#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/Workspace.h"

#include <QStringList>

#include <filesystem>

namespace {

using prevwintest::PreviewWindowTest;

// Records the addresses that would be opened instead of launching a browser, and writes real
// helper dictionaries to disk for the code under test to read.
class CompanionPages : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        SetURLOpener([this](const QString& url) {
            opened.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it has to be cleared before the fixture is
        // destroyed.
        SetURLOpener(nullptr);
        // The folders lie under the application folder, outside the fixture: a dictionary left
        // behind would break tests that start by expecting none.
        std::filesystem::remove_all(Folder("VORL Helper Files"));
        std::filesystem::remove_all(Folder("POS Helper Files"));
        PreviewWindowTest::TearDown();
    }

    static std::string Folder(const char* name)
    {
        return GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/" + name;
    }
    // Each call builds the dictionary from scratch, so a key left out is absent even if an earlier
    // call wrote it. A failed ASSERT_TRUE returns from this helper only; the calling test runs on.
    static void Helper(const char* folder, const char* file, std::initializer_list<std::pair<const char*, PlistValue>> keys)
    {
        std::filesystem::create_directories(Folder(folder));
        PlistValue dictionary = PlistValue::Dictionary();
        for (const auto& [key, value] : keys)
            dictionary.insert(key, value);
        ASSERT_TRUE(dictionary.WriteFile(Folder(folder) + "/" + file));
    }
    static void VORLHelper(std::initializer_list<std::pair<const char*, PlistValue>> keys)
    {
        Helper("VORL Helper Files", "VORLHelper.plist", keys);
    }

    // The window open in mode 1 showing the image.
    void Show(TImageFileObject* image)
    {
        ASSERT_NE(Open(), nullptr);
        auto* view = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
        ASSERT_NE(view, nullptr);
        view->PreviewImage(image, false);
    }

    QStringList opened;
};

TEST_F(CompanionPages, TheCustomerOfTheShownImageGoesIntoTheAddressWhenTheBrowserIsOurs)
{
    EXPECT_EQ(whatBrowserToUse(), -1); // no helper dictionary
    VORLHelper({});
    // A dictionary without browserToUse reads as 2, whereas a missing dictionary gives -1.
    EXPECT_EQ(whatBrowserToUse(), 2);

    Show(Add("O'Neil & Co_0001.JPG", prevwintest::SolidJPEG(60, 40, { 200, 0, 0 })));
    VORLHelper({ { "browserAppURL", PlistValue("http://h/c?n=%@") }, { "browserToUse", PlistValue::Integer(2) } });
    // An image is shown and an address is set, so the value 2 alone keeps the page from opening.
    jumpToBrowserApp();
    EXPECT_TRUE(opened.isEmpty());

    VORLHelper({ { "browserAppURL", PlistValue("http://h/c?n=%@") }, { "browserToUse", PlistValue::Integer(1) } });
    EXPECT_EQ(whatBrowserToUse(), 1);
    jumpToBrowserApp();
    // The customer is the file name up to the underscore, "O'Neil & Co"; the apostrophe becomes
    // %27, each space %20 and the ampersand %26.
    EXPECT_EQ(opened, QStringList { "http://h/c?n=O%27Neil%20%26%20Co" });

    // A format is no format string: its other '%' stay percent signs.
    opened.clear();
    VORLHelper({ { "browserAppURL", PlistValue("http://h/%s%n?n=%@&m=%@") }, { "browserToUse", PlistValue::Integer(1) } });
    jumpToBrowserApp();
    // Only the first %@ takes the customer. The percent sign of the second is encoded like those
    // of %s and %n, giving %25@.
    EXPECT_EQ(opened, QStringList { "http://h/%25s%25n?n=O%27Neil%20%26%20Co&m=%25@" });
}

TEST_F(CompanionPages, WithoutAnImageInTheOperationsAreaItSaysNoImage)
{
    VORLHelper({ { "browserAppURL", PlistValue("http://h/c?n=%@") }, { "browserToUse", PlistValue::Integer(1) } });
    jumpToBrowserApp(); // no preview window
    ASSERT_NE(Open(), nullptr);
    jumpToBrowserApp(); // nothing shown
    // The address and browser are set both times, so the missing image is what stops each call,
    // with one alert apiece.
    EXPECT_EQ(filetest::Messages(alerts), (std::vector<std::string> { "No Image!", "No Image!" }));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(CompanionPages, GeneralPointOfSaleAndCustomerIDPages)
{
    jumpToBrowserAppGeneral("a b"); // no dictionary: nothing
    // browserToUse is left out, yet the pages below open: these calls do not need it to be 1.
    VORLHelper({ { "browserAppURL", PlistValue("http://h/g?q=%@") },
        { "browserAppURL4CustomerID", PlistValue("http://h/id?x=1") },
        { "browserAppURL4CustomerIDStartSitting", PlistValue("http://h/start") } });
    Helper("POS Helper Files", "POSHelper.plist", { { "browserAppURL", PlistValue("https://pos/o?c=%@") } });
    jumpToBrowserAppGeneral("a b/c");
    jumpToBrowserAppPOS("7;$(x)");
    jumpToBrowserAppToGetCustomerID();
    jumpToBrowserAppToGetCustomerIDStartSitting();
    // The call made before any dictionary existed adds no entry. Addresses without %@ are opened
    // unchanged.
    EXPECT_EQ(opened,
        (QStringList { "http://h/g?q=a%20b%2Fc", "https://pos/o?c=7%3B%24%28x%29", "http://h/id?x=1", "http://h/start" }));
}

} // namespace
