/*
 * Keeps the external video preferences in one record in memory and gives the preference system
 * what it needs to default, save, load and dump them. The getter hands out a pointer to that
 * record, and the stream object reads and fills the same record, so a change made through the
 * pointer is what the next write stores. Registration ties these functions to a key, and the read
 * and write calls name the group by that same key. Saving and loading walk the fields in one fixed
 * order, which both directions have to share.
 */
#include "dropview/ExternalVideoPrefs.h"

#include "dropview/SlideShowPrefs.h"

#include "layout/PredefinedStrings.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "foundation/CocoaContext.h"
#include "system/PlistValue.h"

#include <cstdio>
#include <cstring>

namespace {

tExternalVideoPrefStruct gExternalVideoPrefStruct;

// Indexed by stamp type minus one, so the order has to follow the type values: type 3, the file
// name, finds entry 2.
const char* const kStampNames[] = { "Date", "Time", "File Name", "Folder Name", "Package Name" };

// Stores a Pascal string: the length in byte 0, then the characters without a terminating zero.
// "Set MonitorA" gives a length byte of 12 and fills bytes 1 to 12; bytes after that keep their
// old contents. The text must not exceed 255 bytes, the most that the length byte and a Str255 can
// hold.
void SetLabel(Str255 label, const char* text)
{
    const std::size_t length = std::strlen(text);
    label[0] = static_cast<unsigned char>(length);
    std::memcpy(label + 1, text, length);
}

PlistValue Number(SInt16 value)
{
    return PlistValue::Integer(value);
}

} // namespace

void setMonitorStampToFactoryDefaults(tMonitorStamp* stamp)
{
    std::memset(stamp->reserved, 0, sizeof stamp->reserved);
    stamp->use = 0;
    stamp->relativeToMonitor = 1;
    // Clears the whole style first, so the size and font have to be set after this line.
    stamp->textStyle = tTextInfo {};
    stamp->textStyle.size = 12;
    stamp->textStyle.font = 3;
    stamp->type = kStampFileName;
    // Rotation 3 is unturned text; together with alignToTop 0 it puts the stamp on the bottom
    // band.
    stamp->rotation = 3;
    stamp->alignToTop = 0;
}

PlistValue myConvertMonitorStamp(const tMonitorStamp* stamp)
{
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("use"), Number(stamp->use));
    d.insert(QStringLiteral("relativeToMonitor"), Number(stamp->relativeToMonitor));
    const tTextInfo style = stamp->textStyle;
    d.insert(QStringLiteral("textStyle"), myConvertTextStyle(&style));
    d.insert(QStringLiteral("type"), Number(stamp->type));
    d.insert(QStringLiteral("hideExtension"), Number(stamp->hideExtension));
    d.insert(QStringLiteral("rotation"), Number(stamp->rotation));
    d.insert(QStringLiteral("alignToTop"), Number(stamp->alignToTop));
    return d;
}

tExternalVideoPrefStruct* getMyExternalVideoPref()
{
    return &gExternalVideoPrefStruct;
}

// Works in place on the caller's record and answers false only for null.
bool setMyExternalVideoPrefToFactoryDefaults(tExternalVideoPrefStruct* prefs)
{
    if (!prefs)
        return false;
    tExternalVideoPrefStruct& p = *prefs;
    std::memset(p.reserved, 0, sizeof p.reserved);
    p.useExternalVideoMonitors = 1;
    p.doMatchOrientation = 1;
    p.doRotationMode = 2;
    p.doShiftImageDirection = 1;
    for (tMonitorStamp& stamp : p.stamps)
        setMonitorStampToFactoryDefaults(&stamp);
    // Has to follow the loop, which gives every stamp the file name type. Stamp 2 becomes the
    // folder name here; the others stay file names, and all of them start switched off.
    p.stamps[1].type = kStampFileName;
    p.stamps[2].type = kStampFolderName;
    const char* const labels[] = { "Set MonitorA", "Set MonitorB", "Set MonitorC", "Set MonitorD", "Set MonitorE" };
    for (int k = 1; k <= 5; ++k)
        SetLabel(p.labels[k], labels[k - 1]);
    p.previewOnExternalMonitorsOnly = 0;
    p.backColor = RGBColor { 0, 0, 0 };
    return true;
}

void validateExternalVideoPref(tExternalVideoPrefStruct*)
{
}

CStr255_AC GetStampString(short type)
{
    std::string text = "Stamp ";
    text += type >= kStampDate && type <= kStampPackageName ? kStampNames[type - 1] : "??";
    return CStr255_AC(text.c_str());
}

// Builds the readable dump, not the stored form: it lists stamps 1 to 4, whereas WriteTo streams
// the whole stamp array. Null gives a default-constructed value instead of a dictionary.
PlistValue myConvertExternalVideoMonitorPrefs(const tExternalVideoPrefStruct* prefs)
{
    if (!prefs)
        return {};
    const tExternalVideoPrefStruct& p = *prefs;
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("useExternalVideoMonitors"), Number(p.useExternalVideoMonitors));
    d.insert(QStringLiteral("doMatchOrientation"), Number(p.doMatchOrientation));
    d.insert(QStringLiteral("doRotationMode"), Number(p.doRotationMode));
    d.insert(QStringLiteral("doShiftImageDirection"), Number(p.doShiftImageDirection));
    for (int k = 1; k <= 4; ++k)
        d.insert(QStringLiteral("Stamp %1").arg(k), myConvertMonitorStamp(&p.stamps[k]));
    for (int k = 0; k <= 5; ++k)
        d.insert(QStringLiteral("monitor label %1").arg(k), PlistValue(CStr255ToNSString(CStr255_AC(p.labels[k]))));
    d.insert(QStringLiteral("previewOnExternalMonitorsOnly"), Number(p.previewOnExternalMonitorsOnly));
    PlistValue color = PlistValue::Dictionary();
    // Colour parts are unsigned 16-bit but are dumped as signed numbers, so 65535 appears as -1.
    color.insert(QStringLiteral("red"), Number(SInt16(p.backColor.red)));
    color.insert(QStringLiteral("green"), Number(SInt16(p.backColor.green)));
    color.insert(QStringLiteral("blue"), Number(SInt16(p.backColor.blue)));
    d.insert(QStringLiteral("backColor"), color);
    return d;
}

// The order of this list is the stored layout of a stamp, and ReadStamp must take the values back
// in the same order. Moving, adding or dropping one shifts everything that follows in the stream.
void TExternalVideoPrefObject::WriteStamp(CStream_AC* stream, const tMonitorStamp* stamp)
{
    const tTextInfo& s = stamp->textStyle;
    for (SInt16 value : { stamp->use, stamp->relativeToMonitor, SInt16(s.red), SInt16(s.green), SInt16(s.blue), s.size,
                          s.font, s.face, s.justification, stamp->type, stamp->hideExtension, stamp->rotation,
                          stamp->alignToTop })
        stream->WriteInteger(value);
    stream->WriteBytes(stamp->reserved, sizeof stamp->reserved);
}

void TExternalVideoPrefObject::ReadStamp(CStream_AC* stream, tMonitorStamp* stamp)
{
    tTextInfo& s = stamp->textStyle;
    stamp->use = stream->ReadInteger();
    stamp->relativeToMonitor = stream->ReadInteger();
    // The colour parts are unsigned, so they are read singly and cast back instead of joining the
    // signed pointer list below. A full 65535 was written as -1 and returns as 65535.
    s.red = UInt16(stream->ReadInteger());
    s.green = UInt16(stream->ReadInteger());
    s.blue = UInt16(stream->ReadInteger());
    for (SInt16* field : { &s.size, &s.font, &s.face, &s.justification, &stamp->type, &stamp->hideExtension,
                           &stamp->rotation, &stamp->alignToTop })
        *field = stream->ReadInteger();
    stream->ReadBytes(stamp->reserved, sizeof stamp->reserved);
}

void TExternalVideoPrefObject::WriteTo(CStream_AC* stream) const
{
    // The object carries no preferences of its own; what is streamed is the shared record.
    const tExternalVideoPrefStruct& p = gExternalVideoPrefStruct;
    for (SInt16 value : { p.useExternalVideoMonitors, p.doMatchOrientation, p.doRotationMode, p.doShiftImageDirection })
        stream->WriteInteger(value);
    for (const tMonitorStamp& stamp : p.stamps)
        WriteStamp(stream, &stamp);
    // The labels go out as one raw block, length bytes and unused tails included, so changing
    // their number or size changes the stored layout.
    stream->WriteBytes(p.labels, sizeof p.labels);
    stream->WriteInteger(p.previewOnExternalMonitorsOnly);
    for (UInt16 value : { p.backColor.red, p.backColor.green, p.backColor.blue })
        stream->WriteInteger(SInt16(value));
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TExternalVideoPrefObject::ReadFrom(CStream_AC* stream)
{
    // Every item through the checked readers, into a copy: a stream that
    // ends early stops at its end with paramErr and the record stays whole.
    tExternalVideoPrefStruct p = gExternalVideoPrefStruct;
    for (SInt16* field : { &p.useExternalVideoMonitors, &p.doMatchOrientation, &p.doRotationMode,
                           &p.doShiftImageDirection })
        *field = stream->ReadInteger();
    for (tMonitorStamp& stamp : p.stamps)
        ReadStamp(stream, &stamp);
    stream->ReadBytes(p.labels, sizeof p.labels);
    p.previewOnExternalMonitorsOnly = stream->ReadInteger();
    // Undoes the signed cast made in WriteTo, bit for bit.
    for (UInt16* value : { &p.backColor.red, &p.backColor.green, &p.backColor.blue })
        *value = UInt16(stream->ReadInteger());
    stream->ReadBytes(p.reserved, sizeof p.reserved);
    // The shared record changes only here, after the last item has been read.
    gExternalVideoPrefStruct = p;
}

// The caller owns the copy, which still streams the same shared record as the original.
MStreamable_AC* TExternalVideoPrefObject::Clone() const
{
    return new TExternalVideoPrefObject(*this);
}

void myWriteExternalVideoPrefs(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kExternalVideoPrefKey), synchronize);
}

void myReadExternalVideoPrefs()
{
    myReadPreferenceGroup(QString::fromLatin1(kExternalVideoPrefKey));
}

// The callbacks capture nothing and look up the shared record when they are called, so temporary
// stream objects are enough. The record size and the pointer must describe the same structure.
void RegisterDropViewPreferenceGroups()
{
    tPreferenceGroup group;
    group.name = "tExternalVideoPrefStruct";
    group.key = kExternalVideoPrefKey;
    group.record = [] { return static_cast<void*>(getMyExternalVideoPref()); };
    group.recordSize = sizeof(tExternalVideoPrefStruct);
    group.writeTo = [](CStream_AC* stream) { TExternalVideoPrefObject().WriteTo(stream); };
    group.readFrom = [](CStream_AC* stream) { TExternalVideoPrefObject().ReadFrom(stream); };
    group.setToFactoryDefaults = [] { return setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref()); };
    group.factoryStep = "setMyExternalVideoPrefToFactoryDefaults";
    group.validate = [] { validateExternalVideoPref(getMyExternalVideoPref()); };
    group.dumpKey = "externalVideoMonitorPrefs";
    group.convertToDictionary = [] { return myConvertExternalVideoMonitorPrefs(getMyExternalVideoPref()); };
    RegisterPreferenceGroup(group);
    RegisterSlideShowPreferenceGroup();
}
