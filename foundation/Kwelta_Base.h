#pragma once
// Facts about the machine for log headers, standard folders and safe
// temporary files. Class operations only; the settings store and the
// levelled log build on it.

#include <QString>
#include <QVariantMap>

#include <functional>

class TWindow;

// Standard folders of the user. Paths are given with the home folder written
// as "~" (tildes are not expanded).
enum NSSearchPathDirectory : unsigned {
    NSApplicationSupportDirectory = 1, // $XDG_DATA_HOME
    NSCachesDirectory,                 // $XDG_CACHE_HOME
    NSDocumentDirectory,               // the XDG documents folder
    NSDesktopDirectory,                // the XDG desktop folder
};

enum NSSearchPathDomainMask : unsigned {
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
    NSNetworkDomainMask = 4,
    NSSystemDomainMask = 8,
    NSAllDomainsMask = 0xFFFF,
};

class Kwelta_Base {
public:
    Kwelta_Base() = delete; // class operations only

    // The first folder of `type` in `domain` (0 = all domains), or a null
    // string. Only the user domain has these folders on this system.
    static QString firstFoundDirectoryType(NSSearchPathDirectory type, unsigned domain);

    // "freePages", "freeBytes" (pages x page size) and "freeMB" (bytes >> 20);
    // empty when the statistics cannot be read.
    static QVariantMap vmStats();

    // "<model> (<architecture>)": the DMI product name, else "Linux", and the
    // machine name of uname.
    static QString hostModelAndArch();

    // Creates "<TMPDIR or /tmp>/" + 16 random characters exclusively, mode
    // 0600, and returns its path. The open descriptor goes to `descriptor`
    // (the caller closes it) or is closed when `descriptor` is null. On
    // failure logs the reason, stores -1 and returns a null string.
    static QString safeTempFile(int* descriptor = nullptr);

protected:
    // safeTempFile that hands the failure's text to `report` instead of the
    // platform log.
    static QString safeTempFile(int* descriptor, const std::function<void(const QString&)>& report);

public:
    // Two lines: system version, toolkit version, memory, processors, byte
    // order, pointer width and hostModelAndArch.
    static QString systemVersionInfo();

    // 80 '^', the process name + " starting up", and systemVersionInfo.
    static QString startupInfo();
};

// Fading a window out. Every 0.05 s the window's alpha drops by 0.1 (never
// below 0); at 0, or at the first step after `duration` seconds, the window is
// closed (and freed, TWindow::Close). Each step first asks `shouldCancel`
// (windowShouldCancelFadeAway when none is given): true stops the fade and
// leaves the window open at its alpha. A duration of 0 or less does nothing.
// A full fade from alpha 1 takes ten steps (0.5 s).
using FadeAwayDelegate = std::function<bool(TWindow*)>;
void fadeAway(TWindow* window, double duration = 1.0, FadeAwayDelegate shouldCancel = {});
// The default answer: false (do not cancel).
bool windowShouldCancelFadeAway(TWindow* window);
