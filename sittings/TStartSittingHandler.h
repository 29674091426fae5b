#pragma once
// The start-sitting handler that a sitting's start installs on the input
// handler: it prepares the sitting (ProcessFunction1, which answers whether
// the sitting may start), names its files and finishes it
// (ProcessFunction2). The kinds of handler and the factory that picks one
// come with the start of a sitting; this is the face the input handler uses.

#include "base/CStr255_AC.h"

class TStartSittingHandler {
public:
    TStartSittingHandler() = default;
    virtual ~TStartSittingHandler() = default;
    TStartSittingHandler(const TStartSittingHandler&) = delete;
    TStartSittingHandler& operator=(const TStartSittingHandler&) = delete;

    virtual bool ProcessFunction1() = 0;
    // The end of the sitting; the base does nothing and answers true.
    virtual bool ProcessFunction2() { return true; }
    virtual bool GetFileName(long number, CStr255_AC& name) = 0;

    CStr255_AC GetBaseName() const { return fBaseName; }

protected:
    long fStartValue { 0 };
    CStr255_AC fBaseName;
};

// Releases a start-sitting handler (null is allowed).
void deleteStartSittingHandler(TStartSittingHandler* handler);
