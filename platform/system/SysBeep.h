#pragma once
// The system beep. The framework binds the real sound; until then the beep
// is counted and logged, so tests can see it.

#include <functional>

void SysBeep(short duration);

// Installs the handler that makes the sound (nullptr restores the default).
void SetSysBeepHandler(std::function<void(short)> handler);

// Number of beeps since the process started or the last reset (tests).
int SysBeepCount();
void ResetSysBeepCount();
