// Cancelling a single-pass resize with progress: Escape before a row shows
// alert 1035; item 1 stops with the rows already written kept, any other
// item goes on.

#include "imaging/Resampler.h"
#include "imaging/WorkerPool.h"

#include "WorldHelpers.h"

#include "foundation/ProgressIndicator.h"

#include "framework/EventPump.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace imagingtest;

namespace {

constexpr int kWidth = 30, kHeight = 400;
constexpr UInt32 kUntouched = 0x5A5A5A5A;

// `count` key-downs of `character`: each row's check takes one out.
void QueueKeys(int count, char character)
{
    for (int i = 0; i < count; ++i) {
        EventRecord event;
        event.what = keyDown;
        event.message = static_cast<unsigned char>(character);
        PostEventRecord(event);
    }
}

struct CancelFixture : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        FlushEvents(everyEvent, 0);
        fThreaded = gThreaded;
        gThreaded = false; // the single pass, even on several processors
        src = MakeWorld(kWidth / 2, kHeight / 3);
        for (int y = 0; y < kHeight / 3; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                SetPixel(src, x, y, UInt32(x * 8) << 16 | UInt32(y) << 8 | 0xFF000000u);
        reference = Resized(false, true);
    }
    // Keys a resize left unread, the progress window and the threading are
    // process-wide.
    void TearDown() override
    {
        DisposeGWorld(src);
        FlushEvents(everyEvent, 0);
        gProgressIndicator = nullptr;
        gThreaded = fThreaded;
    }

    // The destination after a resize (pre-filled with kUntouched).
    std::vector<UInt32> Resized(bool showProgress, bool expected)
    {
        GWorldPtr dst = MakeWorld(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                SetPixel(dst, x, y, kUntouched);
        const Rect from = { 0, 0, kHeight / 3, kWidth / 2 }, to = { 0, 0, kHeight, kWidth };
        EXPECT_EQ(betterResizeGworldToGworld(src, from, dst, to, 2, showProgress), expected);
        std::vector<UInt32> pixels = Pixels(dst, kWidth, kHeight);
        DisposeGWorld(dst);
        return pixels;
    }

    GWorldPtr src { nullptr };
    std::vector<UInt32> reference;
    bool fThreaded { false };
};

TEST_F(CancelFixture, EscapeAtRow120AnsweredStopKeepsRows0To119)
{
    // The alert names what the progress window says is going on.
    TMyProgressIndicator progress;
    progress.SetStatusAction(3);
    gProgressIndicator = &progress;
    vorltest::RecordingAlertPresenter alerts;
    alerts.QueueAnswer(1);
    QueueKeys(120, 'a'); // rows 0 .. 119 each take an ordinary key
    QueueKeys(1, char(kEscapeCharCode));

    const std::vector<UInt32> out = Resized(true, false);
    const std::size_t split = std::size_t(120 * kWidth);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + std::ptrdiff_t(split), reference.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(split), out.end(), [](UInt32 p) { return p == kUntouched; }));
    ASSERT_EQ(alerts.Alerts().size(), 1u); // the check itself shows nothing
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1035);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "Saving to file");
    gProgressIndicator = nullptr;
}

TEST_F(CancelFixture, EscapeAnsweredGoOnFinishesTheResize)
{
    vorltest::RecordingAlertPresenter alerts;
    alerts.QueueAnswer(2);
    QueueKeys(7, 'a');
    QueueKeys(1, char(kEscapeCharCode));
    EXPECT_EQ(Resized(true, true), reference);
    EXPECT_EQ(alerts.Alerts().size(), 1u);
}

TEST_F(CancelFixture, WithoutProgressNoKeyIsTaken)
{
    vorltest::RecordingAlertPresenter alerts;
    QueueKeys(1, char(kEscapeCharCode));
    EXPECT_EQ(Resized(false, true), reference);
    EXPECT_TRUE(alerts.Alerts().empty());
    EventRecord event;
    EXPECT_TRUE(EventAvail(keyDownMask, &event)); // still queued
}

} // namespace
