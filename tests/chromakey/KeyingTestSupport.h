#pragma once
// Worlds, masks and preferences shared by the key manager and print keying
// tests: 32-bit worlds filled from byte arrays and read back, a test image
// with an exclusion mask, and a fixture that restores every process-wide
// value the keying reads.

#include "chromakey/ChromaKeySettings.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/ShellKeyMgr.h"

#include "imaging/Offscreen.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TVORLFileHandler.h"
#include "foundation/CurrentInputHandler.h"

#include "keyer/RowKeyers.h"

#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Resources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/KeyedArchive.h"

#include "support/GreenScreenFrame.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace keyingtest {

inline GWorldPtr NewWorld(int width, int height)
{
    Rect bounds { 0, 0, short(height), short(width) };
    return myNewGWorld(&bounds);
}

inline unsigned char* PixelBytes(GWorldPtr world, int x, int y)
{
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    return base + std::ptrdiff_t(y) * GetPixRowBytes(pm) + std::ptrdiff_t(x) * 4;
}

// The pixel as A R G B in one word.
inline UInt32 PixelAt(GWorldPtr world, int x, int y)
{
    const unsigned char* p = PixelBytes(world, x, y);
    return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
}

inline void SetPixel(GWorldPtr world, int x, int y, UInt32 argb)
{
    unsigned char* p = PixelBytes(world, x, y);
    p[0] = static_cast<unsigned char>(argb >> 24);
    p[1] = static_cast<unsigned char>(argb >> 16);
    p[2] = static_cast<unsigned char>(argb >> 8);
    p[3] = static_cast<unsigned char>(argb);
}

inline void FillWorld(GWorldPtr world, UInt32 argb)
{
    Rect r {};
    GetPortBounds(world, &r);
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x)
            SetPixel(world, x, y, argb);
}

// A world holding packed A R G B bytes.
inline GWorldPtr WorldFromBytes(const std::vector<unsigned char>& argb, int width, int height)
{
    GWorldPtr world = NewWorld(width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(PixelBytes(world, 0, y), &argb[std::size_t(y) * std::size_t(width) * 4], std::size_t(width) * 4);
    return world;
}

// A key for a green backing: float keyer, three sphere shells.
inline fixcoef GreenKey(int r, int g, int b)
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    const pixeli backing { uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), 0 };
    setcentercolor(&backing, &record);
    makesphereshape(6000, 0, &record);
    makesphereshape(14000, 1, &record);
    makesphereshape(26000, 2, &record);
    record.flag = kKeyFlagFloat | kKeyFlagNoReplacement;
    return record;
}

inline FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    return fileSpec;
}

// A JPEG under the test root; with `exclusionRect` ("{{x, y}, {w, h}}") it
// carries an exclusion mask of that one rectangle.
inline FSSpec NewImage(const std::string& name, const char* exclusionRect = nullptr)
{
    const std::string folder = vorltest::TestRoot() + "/images";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name + ".jpg";
    imagefixtures::WriteFile(path, imagefixtures::MakeJPEG(64, 64));
    FSSpec fileSpec = SpecOf(path);
    if (exclusionRect) {
        ArchivedObject entry = ArchivedObject::Array(true);
        entry.append(ArchivedObject::String("rectangle"));
        entry.append(ArchivedObject::String(exclusionRect));
        ArchivedObject list = ArchivedObject::Array(true);
        list.append(entry);
        const QByteArray bytes = ArchiveMaskShapeList(list);
        FSpCreateResFile(&fileSpec, MakeOSType("VORL"), MakeOSType("JPEG"), 0);
        const SInt16 ref = FSpOpenResFile(&fileSpec, fsRdWrPerm);
        EXPECT_GT(ref, 0);
        Handle h = nullptr;
        EXPECT_EQ(PtrToHand(bytes.constData(), &h, Size(bytes.size())), noErr);
        AddResource(h, MakeOSType("Pref"), kExclusionMaskResourceID, CStr255_AC("exclusion"));
        CloseResFile(ref);
    }
    return fileSpec;
}

// Restores the process-wide values keying reads; records the messages.
class KeyingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSavedDefocus = gDefocusValue;
        fSavedInward = gInwardFlag;
        fSavedShrink = gShrinkValue;
        fSavedUseDefocus = gUseDefocus;
        fSavedPreview = *getMyPreviewPrefs();
        fSavedCanvas = getCurrentCanvas();
        gDefocusValue = 0;
        gInwardFlag = 0;
        gShrinkValue = 0.0f;
        gUseDefocus = true;
    }
    void TearDown() override
    {
        SetFailingAllocationsForTesting(0);
        setCurrentInputHandler(nullptr);
        SetCurrentCanvas(fSavedCanvas);
        *getMyPreviewPrefs() = fSavedPreview;
        gDefocusValue = fSavedDefocus;
        gInwardFlag = fSavedInward;
        gShrinkValue = fSavedShrink;
        gUseDefocus = fSavedUseDefocus;
    }

    // The current input handler shows a print preview (or not), with the
    // high-resolution preview preference set as given.
    void ShowPrintPreview(bool preview, bool highResolution)
    {
        fHandler.SetPreview(preview);
        setCurrentInputHandler(&fHandler);
        getMyPreviewPrefs()->highResolutionPreview = highResolution ? 1 : 0;
    }

    // The message texts shown so far.
    std::vector<std::string> Messages() const { return fAlerts.Messages(); }
    bool Shown(const std::string& text) const
    {
        const auto m = Messages();
        return std::find(m.begin(), m.end(), text) != m.end();
    }

    vorltest::RecordingAlertPresenter fAlerts;
    TVORLFileHandler fHandler;

private:
    SInt16 fSavedDefocus { 0 };
    SInt16 fSavedInward { 0 };
    float fSavedShrink { 0 };
    bool fSavedUseDefocus { true };
    tPreviewPrefStruct fSavedPreview {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
};

// Worlds the test owns, disposed of at its end, and a key manager keying a
// small green-screen frame over a flat background.
class KeyManagerFixture : public KeyingTest {
protected:
    void TearDown() override
    {
        for (GWorldPtr w : fWorlds)
            myDisposeGWorld(w, false);
        KeyingTest::TearDown();
    }
    GWorldPtr Owned(GWorldPtr w)
    {
        fWorlds.push_back(w);
        return w;
    }

    // The frame (fForeground) and the background given to `manager`, an
    // output world, the green key set, defocus 0.
    void Prepare(TShellKeyMgr2& manager, int width = 60, int height = 40)
    {
        const greenscreen::Frame frame = greenscreen::MakeFrame(width, height);
        fForeground = Owned(WorldFromBytes(frame.argb, width, height));
        manager.SetFGGWorldPtr(fForeground);
        GWorldPtr bg = Owned(NewWorld(width, height));
        FillWorld(bg, 0xFF204080);
        manager.SetBGGWorldPtr(bg);
        ASSERT_EQ(manager.Initialize(), 0);
        manager.SetOutGWorldPtr(Owned(NewWorld(width, height)));
        manager.SetParameters(GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB));
        manager.SetDefocusValues(0, 0, 0.0f);
    }

    std::vector<GWorldPtr> fWorlds;
    GWorldPtr fForeground { nullptr };
};

} // namespace keyingtest
