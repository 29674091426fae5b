// A capture reaches the screen: the application started offscreen with its
// event loop running, a hot-folder sitting (input 15) started, the preview
// window opened for it; a child process writes a 6000 x 4000 JPEG of four
// solid quadrants into the hot folder over two seconds. While the file is
// open nothing of it shows; once it is closed it shows as one 3:2 block in
// the preview window and as a small one in the thumbnail strip, and its
// copy lies in the sitting folder. The last pictures of both windows are
// saved as PNG files beside the test binaries for a person to look at.

#include "preview/TPreviewImageWindow.h"

#include "sittings/CurrentCameraHandler.h"
#include "prefs/InputPrefs.h"
#include "capture/TDummyCameraHandler.h"
#include "prefs/PreviewPrefs.h"
#include "imaging/ThumbnailSize.h"
#include "preview/TThumbNailWindow.h"
#include "prefs/StartSittingPrefs.h"

#include "capture/HotFolderTestSupport.h"
#include "foundation/FileTestSupport.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include "framework/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

namespace {

struct Colour {
    const char* name;
    int r, g, b;
};
// Top left, top right, bottom left, bottom right.
constexpr std::array<Colour, 4> kQuadrants { { { "red", 255, 0, 0 },
                                               { "green", 0, 255, 0 },
                                               { "blue", 0, 0, 255 },
                                               { "yellow", 255, 255, 0 } } };

bool Near(QRgb pixel, const Colour& c)
{
    constexpr int kTolerance = 48;
    return std::abs(qRed(pixel) - c.r) <= kTolerance && std::abs(qGreen(pixel) - c.g) <= kTolerance
        && std::abs(qBlue(pixel) - c.b) <= kTolerance;
}

struct Box {
    int left { INT_MAX }, top { INT_MAX }, right { -1 }, bottom { -1 };
    long count { 0 };
    bool Empty() const { return count == 0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Where each of the four colours shows in a picture.
std::array<Box, 4> FindQuadrants(const QImage& image)
{
    std::array<Box, 4> boxes;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            for (size_t i = 0; i < kQuadrants.size(); ++i)
                if (Near(line[x], kQuadrants[i])) {
                    Box& b = boxes[i];
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x);
                    b.bottom = std::max(b.bottom, y);
                    ++b.count;
                }
    }
    return boxes;
}

bool NoneShows(const std::array<Box, 4>& boxes)
{
    return std::all_of(boxes.begin(), boxes.end(), [](const Box& b) { return b.count < 20; });
}

// The four colours as one block in their order, each at least `minimum`
// large and filling its part; the whole block about 3:2.
bool ShowsAsBlock(const std::array<Box, 4>& q, int minWidth, int minHeight, std::string* why)
{
    for (size_t i = 0; i < q.size(); ++i)
        if (q[i].Empty() || q[i].Width() < minWidth || q[i].Height() < minHeight
            || q[i].count < long(q[i].Width()) * q[i].Height() * 9 / 10) {
            *why = std::string(kQuadrants[i].name) + " is missing, too small or broken up";
            return false;
        }
    const bool ordered = q[0].right < q[1].left && q[2].right < q[3].left && q[0].bottom < q[2].top
        && q[1].bottom < q[3].top;
    if (!ordered) {
        *why = "the quadrants are out of order";
        return false;
    }
    const int width = q[1].right - q[0].left + 1;
    const int height = q[2].bottom - q[0].top + 1;
    const double ratio = double(width) / height;
    if (ratio < 1.45 || ratio > 1.55) {
        *why = "the block is " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    return true;
}

// The event loop runs (and waits, which flushes the windows) for a while.
void Pump(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(CapturedImageOnScreen, ShowsInThePreviewAndTheThumbnailStripOnceWritten)
{
    vorltest::RecordingAlertPresenter alerts;
    // The preferences and screens this test sets are the process's: they are
    // given back however the test ends, so that later tests find their own.
    struct Restore {
        tInputPrefs input = *getMyInputPrefs();
        tStartSittingPrefStruct sitting = *getMyStartSittingPrefs();
        tPreviewPrefStruct preview = *getMyPreviewPrefs();
        short cellWidth = getThumbnailWidth();
        SInt16 stripHeight = gThumbNailWindowHeight;
        ~Restore()
        {
            setThumbnailWidth(cellWidth);
            setThumbNailWindowHeight(stripHeight);
            *getMyInputPrefs() = input;
            *getMyStartSittingPrefs() = sitting;
            *getMyPreviewPrefs() = preview;
            SetDisplayProvider(nullptr);
        }
    } restore;
    auto app = vorltest::StartApplication();
    ASSERT_NE(app->fMainWindow, nullptr);
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1440, 900) }; });

    tInputPrefs* input = getMyInputPrefs();
    setMyInputPrefToFactoryDefaults(input);
    input->kind = kInputKindCamera;
    input->input = 15;
    input->promptToSave = 0;
    input->dummyCameraDelay = 0;
    input->doAutoPreviewNewImage = 1;
    input->useThumbNails = 0;
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    getMyStartSittingPrefs()->copyImagePref.doSittingFolderCopy = 1;
    getBaseNamePrefPtr()->type = 4; // the camera's own name
    setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
    getMyPreviewPrefs()->startupMode = 1;
    getMyPreviewPrefs()->thumbnailSize = 2;

    // The sitting: a hot folder and a sitting folder, the hot-folder handler
    // in place of the one the application made, the sitting started.
    const std::string hot = filetest::Scratch("Hot Folder");
    const std::string sitting = filetest::Scratch("Sitting");
    TVORLFileHandler* appInput = getCurrentInputHandler();
    TCameraHandler* appCamera = getCurrentCameraHandler();
    auto handler = std::make_unique<TDummyCameraHandler>();
    handler->IDummyCameraHandler();
    handler->SetHotFolderFSSpec(filetest::FolderSpec(hot));
    handler->SetStartSittingFSSpec(filetest::FolderSpec(sitting));
    handler->SetStartSitting(true);
    setCurrentInputHandler(handler.get());
    setCurrentCameraHandler(handler.get());
    setCheckForNewFiles(true);

    ASSERT_TRUE(app->DoCreatePreviewImageWindow(0));
    TPreviewImageWindow* preview = GetPreviewImageWindow();
    ASSERT_NE(preview, nullptr);
    TWindow* thumbnails = FindWindowWithIdentifier(kThumbNailWindowID);
    ASSERT_NE(thumbnails, nullptr);
    Pump(300);

    imagefixtures::JPEGOptions options;
    options.quality = 92;
    options.pixel = [](int x, int y, unsigned char rgb[3]) {
        const Colour& c = kQuadrants[size_t((y >= 2000 ? 2 : 0) + (x >= 3000 ? 1 : 0))];
        rgb[0] = static_cast<unsigned char>(c.r);
        rgb[1] = static_cast<unsigned char>(c.g);
        rgb[2] = static_cast<unsigned char>(c.b);
    };
    const imagefixtures::Bytes jpeg = imagefixtures::MakeJPEG(6000, 4000, options);

    // The child writes the file in twenty parts over two seconds and closes
    // it when told, after the last part.
    const std::string path = hot + "/IMG_4711.JPG";
    int said[2];
    int told[2];
    ASSERT_EQ(::pipe(said), 0);
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)::write(said[1], "o", 1);
        constexpr size_t kParts = 20;
        const size_t part = (jpeg.size() + kParts - 1) / kParts;
        for (size_t offset = 0; offset < jpeg.size() && fd >= 0; offset += part) {
            (void)::write(fd, jpeg.data() + offset, std::min(part, jpeg.size() - offset));
            const timespec pause { 0, 100 * 1000 * 1000 };
            ::nanosleep(&pause, nullptr);
        }
        (void)::write(said[1], "w", 1);
        char go = 0;
        (void)::read(told[0], &go, 1);
        ::close(fd);
        ::_exit(0);
    }
    ::close(said[1]);
    ::close(told[0]);
    char byte = 0;
    ASSERT_EQ(::read(said[0], &byte, 1), 1);

    // While the file is open nothing of it shows.
    int looks = 0;
    for (pollfd written { said[0], POLLIN, 0 }; ::poll(&written, 1, 0) == 0 || looks < 25; ++looks) {
        Pump(100);
        EXPECT_TRUE(NoneShows(FindQuadrants(preview->GetSurfaceImage()))) << "look " << looks;
        EXPECT_TRUE(NoneShows(FindQuadrants(thumbnails->GetSurfaceImage()))) << "look " << looks;
    }
    ASSERT_EQ(::read(said[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'w');
    (void)::write(told[1], "c", 1);
    ::close(said[0]);
    ::close(told[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    // Within ten seconds of the close it shows in both windows.
    QElapsedTimer timer;
    timer.start();
    std::string previewWhy = "not looked at", stripWhy = "not looked at";
    bool inPreview = false, inStrip = false;
    while (timer.elapsed() < 10000 && !(inPreview && inStrip)) {
        Pump(100);
        inPreview = ShowsAsBlock(FindQuadrants(preview->GetSurfaceImage()), 200, 130, &previewWhy);
        inStrip = ShowsAsBlock(FindQuadrants(thumbnails->GetSurfaceImage()), 5, 3, &stripWhy);
    }
    const QImage previewShown = preview->GetSurfaceImage();
    const QImage stripShown = thumbnails->GetSurfaceImage();
    previewShown.save(QString::fromStdString(std::string(VORL_BINARY_DIR) + "/prevwin_captured_preview.png"));
    stripShown.save(QString::fromStdString(std::string(VORL_BINARY_DIR) + "/prevwin_captured_thumbnails.png"));
    EXPECT_TRUE(inPreview) << previewWhy;
    EXPECT_TRUE(inStrip) << stripWhy;
    if (inStrip) {
        const std::array<Box, 4> q = FindQuadrants(stripShown);
        EXPECT_LT(q[1].right - q[0].left, 300) << "a small block";
    }
    const std::vector<std::string> copied = hotfoldertest::Names(sitting);
    EXPECT_NE(std::find(copied.begin(), copied.end(), "IMG_4711.JPG"), copied.end());

    preview->Close();
    handler->ClearFileList();
    handler->ClearSavedFileList();
    setCurrentInputHandler(appInput);
    setCurrentCameraHandler(appCamera);
    handler.reset();
    SetDisplayProvider(nullptr);
    vorltest::StopApplication(app);
}

} // namespace
