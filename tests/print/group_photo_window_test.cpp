// The group-photo check window as the operator sees it before the orders
// print: the group photo's name over its picture (saved as a PNG under the
// test root for a person to look at).

#include "app/ViewClassRegistration.h"
#include "prefs/DatabasePrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "foundation/FileIdentity.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(GroupPhotoWindow, ShowsTheGroupPhotosNameOverItsPicture)
{
    vorltest::EnsureQtApplication();
    RegisterMacAppClasses();
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    const SInt16 savedUseDatabase = getMyDatabasePrefs()->useDatabase;
    getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 1;
    getMyDatabasePrefs()->useDatabase = 0;

    const std::string folder = vorltest::TestRoot() + "/Group Photo Sitting";
    fs::remove_all(folder);
    fs::create_directories(folder);
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(QColor(30, 60, 200));
    ASSERT_TRUE(photo.save(QString::fromStdString(folder + "/Group Photo 2 3700.JPG "), "JPG"));
    vorltest::WriteFileBytes(folder + "/A.jpg", { 0xFF, 0xD8, 0xFF, 0xD9 });

    imagelisttest::NamedImagesHandler handler;
    imagelisttest::CurrentHandlerScope scope(handler);
    FSSpec image {};
    ASSERT_EQ(PathToFSSpec(folder + "/A.jpg", &image), noErr);
    handler.AddFileToList(image);

    QImage shown;
    std::string name;
    SetModalResponder([&](TWindow* window) -> IDType {
        if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("file")))) {
            CStr255_AC value;
            text->GetText(value);
            name = value.ToUtf8();
        }
        window->UpdateWindow();
        shown = window->GetSurface()->grab().toImage();
        return MakeOSType("cncl");
    });
    handler.PrintAllOrders();
    SetModalResponder(nullptr);
    *getMyPrintingPrefs() = savedPrinting;
    getMyDatabasePrefs()->useDatabase = savedUseDatabase;

    EXPECT_EQ(name, "GROUP PHOTO 2");
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown.save(QString::fromStdString(vorltest::TestRoot() + "/group-photo-window.png")));
    if (const char* dir = std::getenv("VORL_SCREENSHOTS"))
        shown.save(QString::fromUtf8(dir) + "/group-photo-window.png");
    // The picture fills the middle of the window with the photo's blue.
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_LT(middle.red(), 80);
    EXPECT_GT(middle.blue(), 150);
    // The name is drawn: dark pixels in the text line.
    bool dark = false;
    for (int x = 16; x < 200 && !dark; ++x)
        for (int y = 12; y < 36 && !dark; ++y)
            dark = shown.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark);
}

} // namespace
