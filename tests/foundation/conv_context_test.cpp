/*
 * Exercises the scoped autorelease pools behind CocoaContext and the conversions of strings and
 * rectangles that go with them. A CocoaContext opens a pool on its thread, Autorelease hands a
 * callback to the innermost one, and leaving the scope runs it; the tests follow this through
 * flags set by the callbacks and through AutoreleasePoolDepth. The note about the first scope is
 * kept per process, so its test resets that state first. The conversion tests need no pool.
 */
#include "foundation/CocoaContext.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(CocoaContext, FirstScopeLogsOnce)
{
    ForgetFirstCocoaContextForTesting(); // whatever ran before in this process
    vorltest::StderrCapture err;
    {
        CocoaContext outer;
        {
            CocoaContext inner;
        }
    }
    // Opened after all earlier pools are gone, to show that falling back to depth 0 does not bring
    // the log line again.
    CocoaContext later;
    EXPECT_EQ(Count(err.Text(), "CocoaContext: first scope of the process created"), 1u) << err.Text();
}

TEST(CocoaContext, InnerScopeReleasesItsOwnObjects)
{
    std::vector<std::string> released;
    {
        CocoaContext outer;
        Autorelease([&] { released.push_back("outer"); });
        {
            CocoaContext inner;
            EXPECT_EQ(AutoreleasePoolDepth(), 2u);
            Autorelease([&] { released.push_back("inner"); });
        }
        // Checked while the outer pool is still open: the end of the inner scope must not run the
        // outer callback.
        EXPECT_EQ(released, std::vector<std::string> { "inner" });
    }
    EXPECT_EQ(released, (std::vector<std::string> { "inner", "outer" }));
    EXPECT_EQ(AutoreleasePoolDepth(), 0u);
}

TEST(CocoaContext, PoolDrainsWhenAnExceptionUnwinds)
{
    bool released = false;
    try {
        CocoaContext context;
        Autorelease([&] { released = true; });
        throw std::runtime_error("fails");
    } catch (const std::runtime_error&) {
        // By the time the handler runs, unwinding has already destroyed the context, so the
        // callback must have been called.
        EXPECT_TRUE(released);
    }
    EXPECT_EQ(AutoreleasePoolDepth(), 0u);
}

TEST(CocoaContext, PoolsBelongToTheirThread)
{
    bool mainReleased = false;
    bool orphanReleased = false;
    vorltest::StderrCapture err;
    {
        CocoaContext context;
        Autorelease([&] { mainReleased = true; });
        std::thread worker([&] {
            // No pool on this thread: kept until the thread ends.
            EXPECT_EQ(AutoreleasePoolDepth(), 0u);
            Autorelease([&] { orphanReleased = true; });
            EXPECT_FALSE(orphanReleased);
        });
        worker.join();
        // Read only after the join, which ends the worker and makes its write visible here. The
        // pool of the main thread is still open at this point, so its own callback must not have
        // run.
        EXPECT_TRUE(orphanReleased);
        EXPECT_FALSE(mainReleased);
    }
    EXPECT_TRUE(mainReleased);
    EXPECT_NE(err.Text().find("Autorelease with no pool in place"), std::string::npos);
}

TEST(CocoaContext, StringConversionsAreMacRomanBothWays)
{
    // 0x8E is U+00E9 in MacRoman, and back.
    const QString e = CStr255ToNSString(CStr255_AC::FromBytes("\x8E"));
    EXPECT_EQ(e, QString(QChar(0x00E9)));
    const CStr255_AC back = NSStringToCStr255(e);
    EXPECT_EQ(back.Bytes(), "\x8E");
    EXPECT_EQ(CStr255ToNSString(back), e);

    // Characters MacRoman lacks become '^'.
    EXPECT_EQ(NSStringToCStr255(QString::fromUtf8("a\xE4\xB8\xAD" "b")).Bytes(), "a^b");

    // A null and an empty QString both give an empty string. The way back yields one that is empty
    // but not null, so the difference does not survive a round trip.
    EXPECT_TRUE(NSStringToCStr255(QString()).IsEmpty());
    EXPECT_TRUE(NSStringToCStr255(QString("")).IsEmpty());
    const QString empty = CStr255ToNSString(CStr255_AC());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());

    // The text ends at the first zero byte.
    EXPECT_EQ(CStr255ToNSString(CStr255_AC::FromBytes(std::string_view("ab\0cd", 5))), "ab");
}

TEST(CocoaContext, LongTextIsCutAt255Characters)
{
    // 254 ASCII characters and two accented ones: 258 bytes of UTF-8.
    const QString text = QString(254, QLatin1Char('a')) + QString(2, QChar(0x00E9));
    const CStr255_AC s = NSStringToCStr255(text);
    ASSERT_EQ(s.Length(), 255);
    // Characters are indexed from 1, so this is the last one that fits. The limit counts MacRoman
    // characters, not UTF-8 bytes: the first accented letter is kept whole and the second is
    // dropped.
    EXPECT_EQ(s[255], 0x8E);
    EXPECT_EQ(CStr255ToNSString(s), text.left(255));

    // 300 bytes of UTF-8 that are 150 characters fit whole.
    const QString accented(150, QChar(0x00E9));
    ASSERT_EQ(accented.toUtf8().size(), 300);
    EXPECT_EQ(CStr255ToNSString(NSStringToCStr255(accented)), accented);

    EXPECT_EQ(NSStringToCStr255(QString(300, QLatin1Char('x'))).Length(), 255);
}

TEST(CocoaContext, RectangleConversions)
{
    // The far edges are added up before the fraction is cut: 10.7 + 100.9 = 111.6 gives 111, where
    // cutting each part first would give 110. The bottom is 20.2 + 50.5 = 70.7, so 70.
    const CRect_AC r = NSRectToCRect(NSRect { { 10.7f, 20.2f }, { 100.9f, 50.5f } }, NSPoint { 640, 480 });
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 70);
    EXPECT_EQ(r.right, 111);
    // Fractions are cut towards zero, not downwards: -3.7 gives -3 and -3.7 + 1.0 = -2.7 gives -2.
    const CRect_AC n = NSRectToCRect(NSRect { { -3.7f, -0.5f }, { 1.0f, 1.0f } }, NSPoint {});
    EXPECT_EQ(n.left, -3);
    EXPECT_EQ(n.top, 0);
    EXPECT_EQ(n.right, -2);
    // Values beyond 16 bits stop at the nearest limit instead of wrapping round.
    const CRect_AC huge = NSRectToCRect(NSRect { { 1e9f, -1e9f }, { 0, 0 } }, NSPoint {});
    EXPECT_EQ(huge.left, 32767);
    EXPECT_EQ(huge.top, -32768);

    // The vertical axis is turned over: the new origin is the frame height less the bottom edge,
    // 100 - 30 = 70.
    const CGRect q = CRectToCGRect(CRect_AC(0, 0, 300, 100), CRect_AC(20, 10, 60, 30));
    EXPECT_EQ(q.origin.x, 20.0f);
    EXPECT_EQ(q.origin.y, 70.0f);
    EXPECT_EQ(q.size.width, 40.0f);
    EXPECT_EQ(q.size.height, 20.0f);
    // Only the frame's height counts.
    const CGRect shifted = CRectToCGRect(CRect_AC(500, 50, 900, 150), CRect_AC(20, 10, 60, 30));
    EXPECT_EQ(shifted.origin.y, 70.0f);
}

TEST(CocoaContext, CustomerGlobalsStartEmpty)
{
    // Holds only as long as no earlier test in the same process has written to these globals.
    EXPECT_TRUE(customerEmail.IsEmpty());
    EXPECT_TRUE(groupCode.IsEmpty());
    EXPECT_TRUE(ticketNumber.IsEmpty());
}
