#pragma once
// System information as the Mac answered it. The answers are fixed Mac
// values, so that the callers take the branches meant for the newer systems
// (Mac OS X 10.5 and later, QuickTime and ColorSync present); the real system
// is written to the log once.

#include "base/MacTypes.h"

#include <QString>

enum : OSErr {
    gestaltUndefSelectorErr = -5551,
};

constexpr OSType gestaltSystemVersion = MakeOSType("sysv");
constexpr OSType gestaltQuickTime = MakeOSType("qtim");
constexpr OSType gestaltColorMatchingVersion = MakeOSType("cmtc");
// The parts of the system version one by one (10, 14 and 6: Mac OS X 10.14.6).
constexpr OSType gestaltSystemVersionMajor = MakeOSType("sys1");
constexpr OSType gestaltSystemVersionMinor = MakeOSType("sys2");
constexpr OSType gestaltSystemVersionBugFix = MakeOSType("sys3");

// Answers `selector` in `*response`: noErr, gestaltUndefSelectorErr for a
// selector this system does not know (response untouched), paramErr without
// a response pointer.
OSErr Gestalt(OSType selector, long* response);

// The operating system's version text: "Version 10.14.6".
QString operatingSystemVersionString();
