/*
 * Compares a rendered surface with a stored PNG; with the environment variable set it first writes
 * the PNG from that surface, so such a run compares against what it just wrote. The ASSERT macros
 * return from this helper only, and the calling test goes on.
 */
#pragma once
// A window's surface compared with its golden image in
// tests/fixtures/layout/, pixel for pixel. VORL_UPDATE_GOLDEN=1 rewrites it.

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace layouttest {

inline void ExpectGoldenSurface(const QImage& surface, const std::string& fileName)
{
    const std::string path = std::string(VORL_SOURCE_DIR) + "/tests/fixtures/layout/" + fileName;
    if (std::getenv("VORL_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(surface.save(QString::fromStdString(path), "PNG"));
    }
    const QImage golden = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << path << " (VORL_UPDATE_GOLDEN=1 writes it)";
    // The loops below read the golden image by the surface's bounds, so equal sizes must be
    // established first.
    ASSERT_EQ(golden.size(), surface.size());
    long differing = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            differing += golden.pixel(x, y) != surface.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

} // namespace layouttest
