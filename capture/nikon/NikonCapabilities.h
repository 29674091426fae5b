#pragma once
// Reading and setting a Nikon body's settings: capabilities of its source
// object (enumerations, ranges, booleans) through the commands of the module
// control layer, and popup menus filled from the body's own lists. Program
// values are 1-based indexes for enumerations, EV or plain numbers for
// ranges and one byte for booleans. Every function returns a success flag
// (1/true, 0/false); an index outside a list, or a capability the body does
// not let change, leaves the body as it was and still answers success. The
// texts of these functions go to standard output only. Main thread only.

#include "capture/nikon/NikonModuleControl.h"

#include "framework/Menus.h"

// The body's name (capability 9) into `name` (at least 256 bytes).
short GetCameraName(tagRefObj* source, char* name);

// A boolean (one byte) or enumeration (16-bit 1-based index) capability from
// a program value; 0 for other capability types.
short mySetCapability(tagRefObj*& ref, unsigned long cap, const void* value);
short mySetBoolCapability(tagRefObj* ref, unsigned long cap, unsigned char* value);
short mySetEnumCapability(tagRefObj* ref, unsigned long cap, short index);
short mySetEnumCapability(tagRefObj* ref, unsigned long cap, short* index);
// The setters by element type; `list` holds the enumeration as read.
short mySetEnumUnsignedCapability(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum* list, short index);
short mySetEnumPackedStringCapability(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum* list, short index);
// Lists a string enumeration on standard output and answers 1 without
// changing it (no answer is read: the program runs as a window application).
short SetEnumStringCapability(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum* list);

// The 1-based current index of an enumeration (left alone on failure).
short myGetCapabilityValue(tagRefObj* ref, unsigned long cap, short* index);
short mySetRangeCapability(tagRefObj* ref, unsigned long cap, long value);
// Reads (`get`) or sets the exposure compensation (0x8115) in EV.
bool setGetExposureComp(tagRefObj* source, bool get, float& value);

// Appends the names of a packed-string enumeration to `menu` (when given)
// and writes the 1-based current index.
short myCreatePopup(tagRefObj* ref, unsigned long cap, MenuRef menu, short* index);
// Reads a packed-string enumeration with its names into `list`; the caller
// frees list.pData (null when nothing was read).
short myCreatePopup2(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum& list);

// Capabilities of the body's settings.
inline constexpr UInt32 kNikonCapName = 9;
inline constexpr UInt32 kNikonCapModuleMode = 0x8101;
inline constexpr UInt32 kNikonCapCompressionType = 0x810F;
inline constexpr UInt32 kNikonCapFileType = 0x8110;
inline constexpr UInt32 kNikonCapExposureMode = 0x8111;
inline constexpr UInt32 kNikonCapShutterSpeed = 0x8112;
inline constexpr UInt32 kNikonCapAperture = 0x8113;
inline constexpr UInt32 kNikonCapExposureComp = 0x8115;
inline constexpr UInt32 kNikonCapSensitivity = 0x8117;
inline constexpr UInt32 kNikonCapWhiteBalance = 0x8118;
inline constexpr UInt32 kNikonCapFineTuneIncandescent = 0x811A;
inline constexpr UInt32 kNikonCapFineTuneFluorescent = 0x811B;
inline constexpr UInt32 kNikonCapFineTuneSunny = 0x811C;
inline constexpr UInt32 kNikonCapFineTuneFlash = 0x811D;
inline constexpr UInt32 kNikonCapFineTuneShade = 0x811E;
inline constexpr UInt32 kNikonCapFineTuneCloudy = 0x811F;
inline constexpr UInt32 kNikonCapImageSize = 0x8157;
