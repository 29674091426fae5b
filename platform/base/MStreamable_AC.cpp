/*
 * Gives the mix-in its destructor and default reading and writing that leave the stream untouched.
 */
#include "MStreamable_AC.h"

MStreamable_AC::~MStreamable_AC() = default;

void MStreamable_AC::ReadFrom(CStream_AC*) { }

void MStreamable_AC::WriteTo(CStream_AC*) const { }
