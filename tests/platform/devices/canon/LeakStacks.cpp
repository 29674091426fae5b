// The Canon tests open libgphoto2's cameras too: their allocations are
// recorded with the full unwinder, as the other camera tests' are.
#include "../LeakStacks.cpp"
