#pragma once
// The messages of the Kodak handler: a text shown in the message window, and
// a printf-formatted text of at most 255 characters.

#include "foundation/Messages.h"

#include <cstdio>
#include <string>

namespace kodakmessages {

inline void Show(const std::string& text)
{
    DisplayNormalMessage(text.c_str());
}

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

} // namespace kodakmessages
