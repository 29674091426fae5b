#pragma once
// Layout files built by hand for the tests: the header of an 8 x 10 inch
// page at 300 dpi, record frames, and the exact records of a background
// colour object and an attribute object with the objects they come from.

#include "base/Geometry.h"
#include "base/MacTypes.h"

#include <string>
#include <vector>

class TAttributeObject;
class TBackColorObject;
class TLayoutObject;

namespace vorltest {

using Bytes = std::vector<unsigned char>;

// `count` zero bytes as hex.
std::string Zeros(std::size_t count);

// The background object of the page (top 0, left 0, bottom 720, right 576
// points: 8 x 10 inches), colour (65535, 0, 32768), 'notp' on.
extern const std::string kBackColorRecordHex;
// An attribute object at (top 36, left 72, bottom 108, right 144) points,
// cropping, original saved as it is.
extern const std::string kAttributeRecordHex;

// The objects of the two records (the caller owns them).
TBackColorObject* PageBackground();
TAttributeObject* CroppingAttributes();

void Append(Bytes& to, const Bytes& more);
void PutBE32(Bytes& b, std::size_t at, UInt32 v);

// Header of an 8 x 10 inch page (576 x 720 points) at 300 dpi.
Bytes LayoutHeader(SInt32 version, SInt32 count, bool withMM = true);

// A record frame and `descriptor`, with the length field `length`.
Bytes LayoutRecord(OSType tag, SInt32 version, UInt32 length, const Bytes& descriptor);
Bytes LayoutRecord(OSType tag, SInt32 version, const Bytes& descriptor);

// The one object that a layout file of `record` (after a version 1103
// header) reads back to (the caller owns it); null, with a test failure,
// when the file does not read to exactly one object.
TLayoutObject* ReadBackRecord(const Bytes& record);
// The record `object` writes into a layout file.
Bytes WrittenRecord(TLayoutObject& object);

} // namespace vorltest
