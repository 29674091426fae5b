#pragma once
// A name that comes from outside (a typed name, an id, a resource name, a
// name read from a file) may only ever name one item inside a folder.

#include <string_view>

// True when `name` is exactly one path component: not empty, not "." or
// "..", and without '/' or NUL.
inline bool IsOnePathComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}
