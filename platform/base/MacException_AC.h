#pragma once
// The framework's exceptions: rare, carrying a Mac error code. The
// dispatcher catches them and shows the error alert, except for a cancel by
// the operator (userCanceledErr).

#include "MacTypes.h"

#include <exception>
#include <string>

class CMacException_AC : public std::exception {
public:
    explicit CMacException_AC(OSErr error, std::string message = {})
        : fError(error)
        , fMessage(std::move(message))
    {
        fWhat = "error " + std::to_string(error) + (fMessage.empty() ? "" : ": " + fMessage);
    }

    OSErr GetError() const { return fError; }
    const std::string& GetMessage() const { return fMessage; }
    const char* what() const noexcept override { return fWhat.c_str(); }

private:
    OSErr fError { 0 };
    std::string fMessage;
    std::string fWhat;
};

[[noreturn]] inline void Throw_AC(OSErr error, std::string message = {}) { throw CMacException_AC(error, std::move(message)); }

inline void ThrowIfOSErr_AC(OSErr error)
{
    if (error != 0)
        Throw_AC(error);
}

// A missing resource is resNotFound unless the Resource Manager said more.
inline void ThrowIfNULLResource_AC(const void* resource, OSErr resError = -192)
{
    if (!resource)
        Throw_AC(resError != 0 ? resError : OSErr(-192));
}

inline void ThrowIfNil_AC(const void* p)
{
    if (!p)
        Throw_AC(-108);
}

inline void ThrowIfNULL_AC(const void* p) { ThrowIfNil_AC(p); }
