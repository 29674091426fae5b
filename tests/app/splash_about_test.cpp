// The start-up splash window and its status line, the About window's link
// texts, and which addresses are opened.

#include "foundation/GotoURL.h"
#include "app/TAboutWindow.h"
#include "foundation/StartUpSplash.h"

#include "base/Ticks.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "system/Workspace.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A missing 'stat' view, or one that is not a TStaticText, gives a marker text instead of a null
// dereference, so the caller's comparison fails with a readable message.
std::string StatusText(TWindow* window)
{
    auto* status = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("stat")));
    if (!status)
        return "<no status view>";
    CStr255_AC text;
    status->GetText(text);
    return text.ToUtf8();
}

// Collects the addresses handed to the URL opener while it lives, so nothing is really opened. The
// opener is one shared setting and the destructor clears it, so two of these must not overlap.
class OpenedAddresses {
public:
    OpenedAddresses()
    {
        // The opener holds this object's address; the object has to stay where it was made until
        // its destructor takes the opener out.
        SetURLOpener([this](const QString& url) {
            fOpened.push_back(url.toStdString());
            // Reports the address as opened.
            return true;
        });
    }
    ~OpenedAddresses() { SetURLOpener(nullptr); }
    std::vector<std::string> fOpened;
};

TEST(Splash, StatusLinesEachTakeTenTicksAndAnEmptyTextKeepsTheLine)
{
    vorltest::EnsureQtApplication();
    UInt32 ticks = 100;
    // Every reading of the clock moves it on by one tick.
    SetTickClock([&ticks] { return ticks++; });

    TWindow* splash = MyStartupSplashWindowCreate("unused");
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->IsVisible());
    EXPECT_EQ(StatusText(splash), "Starting Up Application…");
    // The window takes the contents' size; its 'Ceuv' the contents' 'Beuv' frame, hidden.
    EXPECT_EQ(splash->GetFrame().Width(), 400);
    EXPECT_EQ(splash->GetFrame().Height(), 180);
    TView* back = splash->FindSubView(MakeOSType("Ceuv"));
    TView* contentsBack = splash->FindSubView(MakeOSType("Beuv"));
    ASSERT_TRUE(back && contentsBack);
    EXPECT_EQ(back->GetFrame().left, contentsBack->GetFrame().left);
    EXPECT_EQ(back->GetFrame().bottom, contentsBack->GetFrame().bottom);
    EXPECT_FALSE(back->IsShown());

    // The order matters: the second text is the one that must still stand after the empty update
    // below.
    for (const char* line : { "Creating Folder - GROUP PHOTO FILES", "Reading Preferences…" }) {
        const UInt32 before = ticks;
        MyStartUpSplashWindowUpdateStatus(splash, CStr255_AC::FromUtf8(line));
        // The clock moves only when read, so the difference counts readings: from 100, ten
        // readings leave ticks at 110.
        EXPECT_GE(ticks - before, 10u) << line;
        EXPECT_EQ(StatusText(splash), line);
    }
    const UInt32 before = ticks;
    MyStartUpSplashWindowUpdateStatus(splash, CStr255_AC(""));
    EXPECT_EQ(StatusText(splash), "Reading Preferences…");
    // Fewer than ten readings show that an empty text does not go through the pause either.
    EXPECT_LT(ticks - before, 10u);

    // Without a window there is nothing to compare; the call only has to return.
    MyStartUpSplashWindowUpdateStatus(nullptr, CStr255_AC("no window"));
    EXPECT_EQ(MyStartupSplashWindowDestroy(splash), 0);
    EXPECT_EQ(MyStartupSplashWindowDestroy(nullptr), 0);
    // The injected clock refers to the local ticks, so it is removed before ticks goes out of
    // scope.
    SetTickClock(nullptr);
}

TEST(AboutWindow, LinkTextsOpenTheirAddresses)
{
    vorltest::EnsureQtApplication();
    OpenedAddresses opened;
    RegisterAboutWindowClass();
    auto* window = new TAboutWindow;
    window->DoPostCreate(nullptr);
    TView* first = window->FindSubView(MakeOSType("url1"));
    TView* second = window->FindSubView(MakeOSType("url2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(window->GetFrame().Width(), 420);

    first->DoEvent(mClick, first, nullptr);
    second->DoEvent(mClick, second, nullptr);
    // A click whose source is the title goes straight to the window and must add nothing: the
    // exact comparison below allows only the two links, in click order.
    window->DoEvent(mClick, window->FindSubView(MakeOSType("titl")), nullptr);
    EXPECT_EQ(opened.fOpened, (std::vector<std::string> { "https://www.quintelo.com", "mailto:support@quintelo.com" }));
    window->Close();
}

TEST(GotoURL, OnlyWebAndMailAddressesOpen)
{
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        { "http://example.com/a?b=c", true },
        { "https://example.com/", true },
        { "HTTPS://example.com/", true },
        { "mailto:office@example.com?subject=Order", true },
        { "file:///etc/passwd", false },
        { "FILE:///home", false },
        { "javascript:alert(1)", false },
        { "smb://server/share", false },
        { "vorlx://command", false },
        { "/etc/passwd", false },
        { "not an address", false },
        { "", false },
    };
    for (const Case& c : cases) {
        for (bool pascal : { false, true }) {
            // A fresh recorder for each call, so the count is 0 or 1 for that address and that
            // entry point alone.
            OpenedAddresses opened;
            if (pascal)
                GotoURL(CStr255_AC(c.address));
            else
                GotoNSURL(QString::fromUtf8(c.address));
            EXPECT_EQ(opened.fOpened.size(), c.opens ? 1u : 0u) << c.address << (pascal ? " (GotoURL)" : "");
        }
    }
    OpenedAddresses opened;
    // A null QString differs from the empty but non-null one that the table's "" produces.
    GotoNSURL(QString());
    EXPECT_TRUE(opened.fOpened.empty());
}

TEST(GotoURL, PassesAllBytesOfALongAddress)
{
    OpenedAddresses opened;
    const std::string address = "http://example.com/" + std::string(255 - 19, 'a');
    ASSERT_EQ(address.size(), 255u);
    GotoURL(CStr255_AC(address.c_str()));
    // Stops here when nothing was opened, since the next line reads element 0.
    ASSERT_EQ(opened.fOpened.size(), 1u);
    EXPECT_EQ(opened.fOpened[0], address);
}

} // namespace
