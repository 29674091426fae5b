#pragma once
// Layout record classes for tests and the fuzz target: one for every tag of
// the layout file, with the application's record versions and descriptor
// sizes, each making a TRecordingLayoutObject that keeps the descriptor it
// was made from. Their swap functions turn the head and the 16-bit words
// the readers look at (the text style and the words after it of editable
// texts and database fields, the overlay kind of file overlays); every
// other byte is kept as it lies in the file.

#include "layout/TLayoutObject.h"

#include <vector>

class CList_AC;

namespace vorltest {

class TRecordingLayoutObject : public TLayoutObject {
public:
    TRecordingLayoutObject(OSType madeBy, const UInt8* descriptor, std::size_t size);
    TRecordingLayoutObject* Clone() const override { return new TRecordingLayoutObject(*this); }

    OSType fMadeBy { 0 };              // the tag of the class that made it
    std::vector<UInt8> fDescriptor;    // in host order after the swap
};

// Replaces the registry's classes with recording ones for every tag.
void RegisterRecordingLayoutClasses();

// The recording classes for as long as it lives; the application's own
// classes come back when it goes, also after a failed assertion, so that a
// later test never reads a layout into recording objects.
class RecordingLayoutClassesScope {
public:
    RecordingLayoutClassesScope();
    ~RecordingLayoutClassesScope();
    RecordingLayoutClassesScope(const RecordingLayoutClassesScope&) = delete;
    RecordingLayoutClassesScope& operator=(const RecordingLayoutClassesScope&) = delete;
};

// Deletes the objects of a list (as TLayoutObject) and empties it.
void FreeLayoutObjects(CList_AC& list);

} // namespace vorltest
