// The customers' monitors on real Qt screens: the offscreen platform given
// three screens (tests/fixtures/screens/three_screens.json, set by the ctest
// entry test_dropview.monitor_screens; the platform lists its screens by
// name, so the main one's name sorts first). Each monitor window fills its screen
// and shows its picture with the file-name stamp. With
// VORL_MONITOR_PNG_DIR set, the two surfaces are written there as PNG files.

#include "dropview/ExternalVideoMonitors.h"

#include "app/ViewClassRegistration.h"
#include "imaging/Offscreen.h"

#include "framework/Window.h"

#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

GWorldPtr Solid(short width, short height, const CRGBColor_AC& colour)
{
    Rect bounds { 0, 0, height, width };
    return myNewColoredGWorld(&bounds, colour);
}

TEST(MonitorScreens, EachMonitorFillsItsScreenWithItsPictureAndStamp)
{
    vorltest::EnsureQtApplication();
    if (QGuiApplication::screens().size() < 3)
        GTEST_SKIP() << "runs on the three screens of the ctest entry test_dropview.monitor_screens";
    RegisterMacAppClasses();
    const tExternalVideoPrefStruct saved = *getMyExternalVideoPref();
    tExternalVideoPrefStruct* prefs = getMyExternalVideoPref();
    setMyExternalVideoPrefToFactoryDefaults(prefs);
    prefs->doShiftImageDirection = 1; // the newest on the last monitor
    prefs->stamps[1].use = 1;         // "File Name", black, along the monitor's bottom edge
    prefs->stamps[1].textStyle.size = 18;

    TExternalVideoWindowServer server;
    server.DoInit();
    ASSERT_EQ(server.GetNumberOfExternalDevices(), 2);
    const CRGBColor_AC colours[3] = { { 65535, 0, 0 }, { 0, 40000, 0 }, { 0, 0, 65535 } };
    const char* names[3] = { "P1.jpg", "P2.jpg", "P3.jpg" };
    GWorldPtr pictures[3] {};
    for (int i = 0; i < 3; ++i) {
        pictures[i] = Solid(600, 400, colours[i]);
        TExternalWindowInfo* info = NewTExternalWindowInfoPtr();
        info->image = pictures[i];
        const CStr255_AC name(names[i]);
        std::copy_n(name.Data(), name.Length() + 1, info->text[kStampFileName]);
        EXPECT_EQ(server.DisplayImage(info), 0);
    }
    const QRgb expected[2] = { qRgb(0, 40000 >> 8, 0), qRgb(0, 0, 255) };
    const char* dir = std::getenv("VORL_MONITOR_PNG_DIR");
    for (short m = 1; m <= 2; ++m) {
        TExternalVideoWindow* window = server.GetWindow(m);
        ASSERT_NE(window, nullptr);
        window->Flush();
        QScreen* screen = QGuiApplication::screens().at(m);
        QWidget* surface = window->GetSurface();
        EXPECT_EQ(surface->screen(), screen) << m;
        EXPECT_EQ(surface->geometry(), screen->geometry()) << m;
        const QImage shown = window->GetSurfaceImage();
        ASSERT_EQ(shown.size(), screen->geometry().size()) << m;
        EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF, expected[m - 1] & 0xFFFFFF) << m;
        // The stamp's dark text lies on the bottom band, left of the picture.
        int dark = 0;
        for (int y = shown.height() - 23; y < shown.height(); ++y)
            for (int x = 0; x < 120; ++x)
                dark += qGray(shown.pixel(x, y)) < 80;
        EXPECT_GT(dark, 10) << m;
        if (dir)
            shown.save(QString::fromStdString(std::string(dir) + "/monitor" + std::to_string(m) + ".png"), "PNG");
    }
    for (GWorldPtr picture : pictures)
        myDisposeGWorld(picture, false);
    *getMyExternalVideoPref() = saved;
}

} // namespace
