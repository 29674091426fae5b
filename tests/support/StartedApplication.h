#pragma once
// The application started as the operator finds it after launch, for tests
// that drive its windows and commands.

#include "app/Vorl2000Application.h"

#include <memory>

namespace vorltest {

// Starts the application offscreen: unique bus names, menus loaded, the
// initial state run and the commands it posted carried out. Ticks come from
// a clock that advances one tick each time it is read, starting at
// `firstTick`. Call StopApplication when the test is done with it.
std::unique_ptr<TVorl2000Application> StartApplication(UInt32 firstTick = 0);

// Frees the application and gives the tick clock back to the system.
void StopApplication(std::unique_ptr<TVorl2000Application>& app);

// Ends a tethered camera's sitting started on the simulated camera: the
// preview and camera windows closed, the sitting and its list left, the
// camera let go, the application stopped, and the input settings saved as
// the factory's.
void StopCameraSitting(std::unique_ptr<TVorl2000Application>& app);

} // namespace vorltest
