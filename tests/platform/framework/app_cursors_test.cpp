// Cursors: resources with hot spots, the watch, the arrow back, and the
// cursor of the view under the mouse.

#include "framework/Cursors.h"
#include "framework/Window.h"

#include "support/TestEnvironment.h"

#include "system/Bundle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Drives the cursor calls first directly and then through mouse moves, and reads the outcome from
// GetCurrentCursorID and from Qt's override cursor. That cursor state is shared by the whole
// process, so both tests end with InitCursor, which puts the ID back to 0 and takes the override
// away. In the second test CursorView only supplies an ID; the window picks the view and sets its
// cursor when a move reaches its surface.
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
    // Closing flushes the buffered text, so that the lookup below reads the whole file.
    json.close();
    SetBundleResourcesPath(dir.toStdString());

    CursHandle custom = GetCursor(500);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ((*custom)->hotSpot.h, 3);
    EXPECT_EQ((*custom)->hotSpot.v, 7);
    // Neither a picture nor a JSON entry exists for 501, and the lookup answers null.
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

class CursorView : public TView {
public:
    explicit CursorView(short cursor)
        : fCursor(cursor)
    {
    }
    short GetCursorID() const override { return fCursor; }

private:
    short fCursor;
};

TEST(AppCursors, TheFrontmostShownViewUnderTheMouseChoosesTheCursor)
{
    vorltest::EnsureQtApplication();
    auto& window = *new TWindow; // Close frees it
    window.SetFrame(CLongRect_AC(10, 10, 210, 110), false);
    auto* outer = new CursorView(crossCursor);
    outer->SetFrame(CLongRect_AC(0, 0, 100, 100), false);
    window.AddSubView(outer);
    auto* inner = new CursorView(plusCursor);
    inner->SetFrame(CLongRect_AC(10, 10, 40, 40), false);
    outer->AddSubView(inner);
    window.Open();

    const auto moveTo = [&](int x, int y) {
        // The move goes straight to the surface, and sendEvent returns only after it was handled,
        // so the ID can be read at once.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.GetSurface(), &move);
        return GetCurrentCursorID();
    };
    struct Case {
        int x, y;
        short cursor;
    };
    // Right and bottom edges lie outside a view: inner covers 10 to 39, so (39, 39) is still its
    // own and (40, 40) is outer's. (150, 50) is in the window but beyond outer, which ends at 100,
    // and gives the arrow.
    for (const Case& c : { Case { 50, 50, crossCursor }, Case { 20, 20, plusCursor }, Case { 150, 50, kArrowCursorID },
             Case { 39, 39, plusCursor }, Case { 40, 40, crossCursor } }) {
        EXPECT_EQ(moveTo(c.x, c.y), c.cursor) << c.x << ", " << c.y;
    }
    // Once inner is hidden, the point that chose plusCursor above falls through to outer.
    inner->Show(false, false);
    EXPECT_EQ(moveTo(20, 20), crossCursor);
    window.Close();
    InitCursor();
}

} // namespace
