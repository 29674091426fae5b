// The Nikon tests open libgphoto2's cameras too: their allocations are
// recorded with the full unwinder, as the other camera tests' are.
#include "../../platform/devices/LeakStacks.cpp"
