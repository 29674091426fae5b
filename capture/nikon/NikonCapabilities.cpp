/*
 * Reads and changes camera settings by asking the module for a capability's description, then its
 * current value, and sending a modified value back. The description's type and permitted
 * operations decide whether a call goes ahead. Enumerations take two steps: the first read gives
 * the element count and width, from which a buffer is allocated, and a second command fills that
 * buffer. The module counts elements from 0 while callers count from 1, so the conversion happens
 * here in both directions. Stepped ranges are likewise converted between real values and step
 * numbers.
 */
#include "capture/nikon/NikonCapabilities.h"

#include "foundation/MenuHelpers.h"

#include "system/ConsoleOutput.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Commands take one integer-sized parameter, so the address of a buffer or structure travels
// through this cast. The data type passed beside it tells the module how to interpret it.
NKPARAM Param(void* data)
{
    return reinterpret_cast<NKPARAM>(data);
}

tagNkMAIDObject* ObjectOf(tagRefObj* ref)
{
    return ref ? ref->pObject : nullptr;
}

// The capability's description when it has the type and can be read.
const tagNkMAIDCapInfo* Readable(tagRefObj* ref, unsigned long cap, UInt32 type)
{
    // Both the reference and its object must exist before the capability is looked up. The type
    // test matters because the callers then pass a structure of exactly that type for the module
    // to fill.
    if (!ObjectOf(ref))
        return nullptr;
    const tagNkMAIDCapInfo* info = GetCapInfo(ref, UInt32(cap));
    if (!info || info->ulType != type || !(info->ulOperations & kNkMAIDCapOperation_Get))
        return nullptr;
    return info;
}

bool Settable(tagRefObj* ref, unsigned long cap)
{
    return CheckCapabilityOperation(ref, UInt32(cap), kNkMAIDCapOperation_Set);
}

// The element buffer of an enumeration as the module describes it; null
// when it is empty or cannot be allocated.
void* NewElementBuffer(const tagNkMAIDEnum& list)
{
    // A negative element width counts as 0, which makes the product 0 and the result null.
    // Otherwise the buffer starts zeroed; 40 elements of 1 byte give 40 bytes. The caller frees
    // it.
    const std::size_t bytes = std::size_t(list.ulElements) * std::size_t(std::max<SInt16>(list.wPhysicalBytes, 0));
    return bytes ? std::calloc(bytes, 1) : nullptr;
}

std::size_t BufferBytes(const tagNkMAIDEnum& list)
{
    return std::size_t(list.ulElements) * std::size_t(std::max<SInt16>(list.wPhysicalBytes, 0));
}

// The step of a range for `value`: truncated towards zero and held within
// what the step index can carry.
UInt32 StepIndex(const tagNkMAIDRange& range, double value)
{
    const double span = range.lfUpper - range.lfLower;
    // A range with no width would divide by zero below, and one without steps has no index to
    // compute.
    if (span == 0 || range.ulSteps == 0)
        return 0;
    // There are ulSteps - 1 intervals between the ends. For -5 to 5 in 31 steps, 0.5 gives 5.5 *
    // 30 / 10 = 16.5, truncated to step 16, which reads back as about 0.33.
    const double index = std::trunc((value - range.lfLower) * double(range.ulSteps - 1) / span);
    // Written as a negated test so that NaN, as well as a value below the lower end, gives step 0.
    // Converting either to an unsigned integer would be undefined.
    if (!(index > 0))
        return 0;
    if (index >= 4294967295.0)
        return 4294967295u;
    return UInt32(index);
}

// The enumeration setters of 4-byte and 1-byte elements.
short SetEnumOfWidth(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum* list, short index, SInt16 width)
{
    // The width must match the element type the caller stands for, otherwise the list is refused
    // before anything is allocated.
    if (!list || !GetCapInfo(ref, UInt32(cap)) || list->wPhysicalBytes != width)
        return 0;
    list->pData = NewElementBuffer(*list);
    if (!list->pData)
        return 0;
    // The module writes the elements through list->pData, so the buffer has to be attached before
    // this command. Every exit from here on frees it and clears the pointer, leaving the caller's
    // structure without a dangling address.
    if (!Command_CapGetArray(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(list))) {
        std::free(list->pData);
        list->pData = nullptr;
        return 0;
    }
    // With 5 elements, index 3 is sent as value 2, while 0 or 6 skips the command and still
    // returns 1. Testing for at least 1 first keeps a negative index from becoming a huge unsigned
    // number.
    if (Settable(ref, cap) && index >= 1 && UInt32(index) <= list->ulElements) {
        list->ulValue = UInt32(index - 1);
        if (!Command_CapSet(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(list))) {
            std::free(list->pData);
            list->pData = nullptr;
            return 0;
        }
    }
    std::free(list->pData);
    list->pData = nullptr;
    return 1;
}

} // namespace

short GetCameraName(tagRefObj* source, char* name)
{
    if (!name || !Readable(source, kNikonCapName, kNkMAIDCapType_String))
        return 0;
    char text[256] {};
    if (!Command_CapGet(source->pObject, kNikonCapName, kNkMAIDDataType_StringPtr, Param(text)))
        return 0;
    // Forces a terminator in the last byte, so the copy takes at most 256 bytes, the size the
    // caller must provide. The caller's buffer is untouched if the read fails.
    text[sizeof text - 1] = 0;
    std::strcpy(name, text);
    return 1;
}

short mySetCapability(tagRefObj*& ref, unsigned long cap, const void* value)
{
    if (!ObjectOf(ref) || !value)
        return 0;
    const tagNkMAIDCapInfo* info = GetCapInfo(ref, UInt32(cap));
    if (!info)
        return 0;
    // The body's description, not the caller, decides how the untyped value is read: one byte for
    // a boolean, two for an enumeration. The caller's data must therefore be at least that large.
    switch (info->ulType) {
    case kNkMAIDCapType_Boolean: {
        unsigned char byte = *static_cast<const unsigned char*>(value);
        return mySetBoolCapability(ref, cap, &byte);
    }
    case kNkMAIDCapType_Enum: {
        short index = 0;
        // Copying the bytes avoids assuming that the untyped pointer is aligned for a short.
        std::memcpy(&index, value, sizeof index);
        return mySetEnumCapability(ref, cap, index);
    }
    default:
        return 0;
    }
}

short mySetBoolCapability(tagRefObj* ref, unsigned long cap, unsigned char* value)
{
    if (!value || !Readable(ref, cap, kNkMAIDCapType_Boolean))
        return 0;
    unsigned char current = 0;
    const bool read = Command_CapGet(ref->pObject, UInt32(cap), kNkMAIDDataType_BooleanPtr, Param(&current));
    // The current value is read only to learn whether the capability answers; it is not compared
    // with the new one. Setting passes the boolean itself as the parameter, unlike reading, which
    // passes an address.
    if (read && Settable(ref, cap))
        return Command_CapSet(ref->pObject, UInt32(cap), kNkMAIDDataType_Boolean, NKPARAM(*value)) ? 1 : 0;
    return read ? 1 : 0;
}

short mySetEnumCapability(tagRefObj* ref, unsigned long cap, short index)
{
    if (!Readable(ref, cap, kNkMAIDCapType_Enum))
        return 0;
    tagNkMAIDEnum list;
    if (!Command_CapGet(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(&list)))
        return 0;
    // Whatever pointer came back with the description is dropped, since the setters below allocate
    // their own buffer and free it.
    list.pData = nullptr;
    // The element type selects the setter. The string case takes no index, because it only lists
    // the choices.
    switch (list.ulType) {
    case kNkMAIDArrayType_PackedString:
        return mySetEnumPackedStringCapability(ref, cap, &list, index);
    case kNkMAIDArrayType_String:
        return SetEnumStringCapability(ref, cap, &list);
    case kNkMAIDArrayType_Unsigned:
        return mySetEnumUnsignedCapability(ref, cap, &list, index);
    default:
        return 0;
    }
}

short mySetEnumCapability(tagRefObj* ref, unsigned long cap, short* index)
{
    return index ? mySetEnumCapability(ref, cap, *index) : 0;
}

short mySetEnumUnsignedCapability(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum* list, short index)
{
    return SetEnumOfWidth(ref, cap, list, index, 4);
}

short mySetEnumPackedStringCapability(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum* list, short index)
{
    // For packed strings the element count is the byte count: the index is
    // bounded by it, not by the number of strings.
    return SetEnumOfWidth(ref, cap, list, index, 1);
}

short SetEnumStringCapability(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum* list)
{
    if (!list || !ObjectOf(ref))
        return 0;
    const tagNkMAIDCapInfo* info = GetCapInfo(ref, UInt32(cap));
    if (!info)
        return 0;
    // An empty list counts as success and is handled before the width test, so its width does not
    // matter.
    if (list->ulElements == 0) {
        LogToStandardOutput("There is no element in this capability.\n");
        return 1;
    }
    if (list->wPhysicalBytes <= 0)
        return 0;
    list->pData = NewElementBuffer(*list);
    if (!list->pData)
        return 0;
    if (!Command_CapGetArray(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(list))) {
        std::free(list->pData);
        list->pData = nullptr;
        return 0;
    }
    // The extra zeroed byte guarantees a terminator even when the description fills its whole
    // array.
    char description[sizeof info->szDescription + 1] {};
    std::memcpy(description, info->szDescription, sizeof info->szDescription);
    LogToStandardOutput("[%s]\n", description);
    const auto* elements = static_cast<const char*>(list->pData);
    const std::size_t width = std::size_t(list->wPhysicalBytes);
    for (UInt32 i = 0; i < list->ulElements; ++i) {
        const char* element = elements + i * width;
        // Elements are fixed-width slots, and a text may fill its slot without a terminator. The
        // bounded length stops the print from running into the next element.
        LogToStandardOutput("%2d. %.*s\n", int(i + 1), int(strnlen(element, width)), element);
    }
    LogToStandardOutput("Current Setting: %2d\n", int(list->ulValue + 1));
    // The choice is the operator's, in the settings windows: the body's
    // setting stays as it is.
    std::free(list->pData);
    list->pData = nullptr;
    return 1;
}

short myGetCapabilityValue(tagRefObj* ref, unsigned long cap, short* index)
{
    // Only the enumeration's header is needed for the index, so no element buffer is allocated and
    // no names are fetched.
    if (!index || !Readable(ref, cap, kNkMAIDCapType_Enum))
        return 0;
    tagNkMAIDEnum list;
    if (!Command_CapGet(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(&list)))
        return 0;
    *index = short(list.ulValue + 1);
    return 1;
}

short mySetRangeCapability(tagRefObj* ref, unsigned long cap, long value)
{
    if (!Readable(ref, cap, kNkMAIDCapType_Range))
        return 0;
    tagNkMAIDRange range;
    if (!Command_CapGet(ref->pObject, UInt32(cap), kNkMAIDDataType_RangePtr, Param(&range)))
        return 0;
    if (!Settable(ref, cap))
        return 1;
    // A stepped range is set by step number and a continuous one by the value itself, so only the
    // field that applies is changed. The rest goes back as it was read.
    if (range.ulSteps != 0)
        range.ulValueIndex = StepIndex(range, double(value));
    else
        range.lfValue = double(value);
    return Command_CapSet(ref->pObject, UInt32(cap), kNkMAIDDataType_RangePtr, Param(&range)) ? 1 : 0;
}

bool setGetExposureComp(tagRefObj* source, bool get, float& value)
{
    if (!Readable(source, kNikonCapExposureComp, kNkMAIDCapType_Range))
        return false;
    tagNkMAIDRange range;
    if (!Command_CapGet(source->pObject, kNikonCapExposureComp, kNkMAIDDataType_RangePtr, Param(&range)))
        return false;
    // Reading reverses the step calculation: in a range of -5 to 5 with 31 steps, index 18 gives
    // -5 + 18 * 10 / 30 = 1. A single step also uses the plain value, as ulSteps - 1 would be a
    // zero divisor.
    if (get) {
        // A continuous range (no steps) carries its value itself.
        if (range.ulSteps <= 1)
            value = float(range.lfValue);
        else
            value = float(range.lfLower
                          + double(range.ulValueIndex) * (range.lfUpper - range.lfLower) / double(range.ulSteps - 1));
        return true;
    }
    if (!Settable(source, kNikonCapExposureComp))
        return true;
    if (range.ulSteps != 0)
        range.ulValueIndex = StepIndex(range, double(value));
    else
        range.lfValue = double(value);
    return Command_CapSet(source->pObject, kNikonCapExposureComp, kNkMAIDDataType_RangePtr, Param(&range));
}

short myCreatePopup(tagRefObj* ref, unsigned long cap, MenuRef menu, short* index)
{
    const tagNkMAIDCapInfo* info = ObjectOf(ref) ? GetCapInfo(ref, UInt32(cap)) : nullptr;
    if (!info) {
        LogToStandardOutput("Command_CapGetArray => GetCapInfo returned NIL");
        return 0;
    }
    if (info->ulType != kNkMAIDCapType_Enum) {
        LogToStandardOutput("Command_CapGetArray => pCapInfo->ulType != kNkMAIDCapType_Enum");
        return 0;
    }
    if (!(info->ulOperations & kNkMAIDCapOperation_Get))
        return 0;
    tagNkMAIDEnum list;
    if (!Command_CapGet(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(&list)))
        return 0;
    // Packed strings are recognised here by their one-byte elements; the array type is not
    // consulted.
    if (list.wPhysicalBytes != 1)
        return 0;
    // Success without any names: neither the menu nor the caller's index is touched.
    if (list.ulElements == 0) {
        LogToStandardOutput("There is no element in this capability. Enter '0' to exit.\n>");
        return 1;
    }
    list.pData = NewElementBuffer(list);
    if (!list.pData)
        return 0;
    if (!Command_CapGetArray(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(&list))) {
        LogToStandardOutput("Command_CapGetArray FAILED???");
        std::free(list.pData);
        return 0;
    }
    const auto* names = static_cast<const char*>(list.pData);
    const std::size_t size = BufferBytes(list);
    // Names lie end to end, each closed by a zero byte. For "RAW", "JPEG" in 9 bytes, the position
    // goes from 0 to 4 to 9 and the loop ends. The length search is bounded by the bytes left, so
    // a final name without a terminator stays inside the buffer.
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = strnlen(names + at, size - at);
        if (menu) {
            unsigned char text[256];
            // The menu call takes a Pascal string, whose first byte is the length; longer names
            // are cut to the 255 characters that byte can express.
            text[0] = static_cast<unsigned char>(std::min<std::size_t>(length, 255));
            std::memcpy(text + 1, names + at, text[0]);
            myAppendMenu(menu, text, false);
        }
        at += length + 1;
    }
    if (index)
        *index = short(list.ulValue + 1);
    std::free(list.pData);
    return 1;
}

short myCreatePopup2(tagRefObj* ref, unsigned long cap, tagNkMAIDEnum& list)
{
    // Clearing the caller's structure first makes list.pData null on the early returns, so the
    // caller can free it whatever the result. A buffer it still held from an earlier call must be
    // freed beforehand, or its address is lost.
    list = tagNkMAIDEnum {};
    LogToStandardOutput("myCreatePopup2...");
    const tagNkMAIDCapInfo* info = ObjectOf(ref) ? GetCapInfo(ref, UInt32(cap)) : nullptr;
    if (!info) {
        LogToStandardOutput("myCreatePopup2=>Command_CapGetArray => GetCapInfo returned NIL");
        return 0;
    }
    if (info->ulType != kNkMAIDCapType_Enum) {
        LogToStandardOutput("myCreatePopup2=>Command_CapGetArray => pCapInfo->ulType != kNkMAIDCapType_Enum");
        return 0;
    }
    if (!(info->ulOperations & kNkMAIDCapOperation_Get)) {
        LogToStandardOutput("myCreatePopup2=>CheckCapabilityOperation = False");
        return 0;
    }
    if (!Command_CapGet(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(&list))) {
        LogToStandardOutput("myCreatePopup2=>Command_CapGet = False");
        list.pData = nullptr;
        return 0;
    }
    // Drops any pointer returned with the header, so that the caller cannot free memory that was
    // not allocated here.
    list.pData = nullptr;
    if (list.wPhysicalBytes != 1) {
        LogToStandardOutput("myCreatePopup2=>pstEnum.wPhysicalBytes != 1");
        return 0;
    }
    if (list.ulElements == 0) {
        LogToStandardOutput("myCreatePopup2=> There is no element in this capability.\n>");
        // Success can thus come with a null pData; callers must check the pointer or the element
        // count before walking the names.
        return 1;
    }
    list.pData = NewElementBuffer(list);
    if (!list.pData) {
        LogToStandardOutput("myCreatePopup2 => Unable to malloc for pstEnum.ulElements * pstEnum.wPhysicalBytes??");
        return 0;
    }
    if (!Command_CapGetArray(ref->pObject, UInt32(cap), kNkMAIDDataType_EnumPtr, Param(&list))) {
        LogToStandardOutput("Command_CapGetArray FAILED???");
        // On failure the buffer is released here and the pointer cleared, since the caller's own
        // free would otherwise release it twice.
        std::free(list.pData);
        list.pData = nullptr;
        return 0;
    }
    // The filled buffer now belongs to the caller, unlike in myCreatePopup, which frees its own
    // after building the menu.
    return 1;
}
