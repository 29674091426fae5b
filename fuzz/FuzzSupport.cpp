/*
 * Gives the process a throwaway home folder and points its environment there. Home() does this
 * once, through a function-local static. EnsureQtApplication calls it first because QApplication
 * reads QT_QPA_PLATFORM while it is constructed.
 */
#include "FuzzSupport.h"

#include "system/Bundle.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlfuzz {

namespace {

std::string MakeHome()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/vorl-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on pattern holds the real folder path.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    for (const char* sub : { "/config", "/data", "/cache", "/tmp", "/runtime" })
        std::filesystem::create_directories(pattern + sub);
    ::chmod((pattern + "/runtime").c_str(), 0700);
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
    ::setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A forked child inherits the exit handler; comparing process ids keeps it from deleting the
    // folder its parent still uses.
    static const pid_t owner = ::getpid();
    // Static because atexit takes a plain function, so the lambda cannot capture.
    static std::string removeAtExit = pattern;
    std::atexit([] {
        if (::getpid() == owner) {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        }
    });
    SetBundleResourcesPath(SourceResourcesPath());
    SetApplicationFolderPath(pattern);
    return pattern;
}

} // namespace

const std::string& Home()
{
    static const std::string home = MakeHome();
    return home;
}

void EnsureQtApplication()
{
    Home();
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to argc and argv, which must therefore outlive this call.
    static int argc = 1;
    static char name[] = "vorl-fuzz";
    static char* argv[] = { name, nullptr };
    new QApplication(argc, argv); // lives until the process ends
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void RemoveFile(const std::string& path)
{
    // With an error code, remove does not throw on a filesystem error.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::string SourceResourcesPath()
{
    return VORL_SOURCE_DIR "/resources";
}

} // namespace vorlfuzz
