#pragma once
// A hint that the whole 2 MB pages inside a large block (a pointer's or a
// handle's bytes) be huge pages, so that its first writing takes a page fault
// per 2 MB rather than per 4 KB (the dearer part of a photograph-sized
// buffer's first use on a virtual machine). Blocks under 8 MB are left alone;
// the system may ignore the hint.

#include <cstddef>

void PreferHugePages(void* bytes, std::size_t size);
