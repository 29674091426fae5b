// Cursors: resources with hot spots, the watch, and the arrow back.

#include "framework/Cursors.h"

#include "support/TestEnvironment.h"

#include "system/Bundle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(AppCursors, ResourceCursorsWatchAndArrow)
{
    vorltest::EnsureQtApplication();
    const QString dir = QDir::tempPath() + "/cursor-res";
    QDir().mkpath(dir + "/cursors");
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(dir + "/cursors/500.png"));
    QFile json(dir + "/cursors.json");
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(R"({ "500": { "hotSpot": [3, 7] } })");
    json.close();
    SetBundleResourcesPath(dir.toStdString());

    CursHandle custom = GetCursor(500);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ((*custom)->hotSpot.h, 3);
    EXPECT_EQ((*custom)->hotSpot.v, 7);
    EXPECT_EQ(GetCursor(501), nullptr);

    SetCursor(*custom);
    EXPECT_EQ(GetCurrentCursorID(), 500);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    SetCursor(*GetCursor(watchCursor));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    InitCursor();
    EXPECT_EQ(GetCurrentCursorID(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
