/*
 * Turns trees of ArchivedObject into keyed archives and back, and builds such trees from
 * property-list values. An archive is a flat "$objects" array whose entries name each other by
 * index (uid). Writing lets ArchiveEncoder flatten the tree into that array, which the
 * property-list library then serializes. Reading first runs BinaryPlistCheck over the raw bytes,
 * then lets the library parse them, and last has ArchiveDecoder follow the uids from the root.
 * That order must stay, since the parser gets only bytes that passed the check.
 */
#include "system/KeyedArchive.h"

#include <QHash>

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Lets at() and objectForKey() return a reference even when there is nothing to find. It lives
// until the program ends.
const ArchivedObject& NullObject()
{
    static const ArchivedObject null;
    return null;
}

// `error` may be null throughout this code; the result alone then reports the failure.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Written into each archive and required again on reading, as is the archiver's name below.
constexpr std::int64_t kArchiveVersion = 100000;
const char* const kArchiverName = "NSKeyedArchiver";

// ---- The binary property list's structure --------------------------------------
//
// The property-list library trusts what it reads; so every offset, length,
// reference and the shape of the object graph are checked here first.

std::uint64_t ReadBigEndian(const unsigned char* p, int bytes)
{
    // The first byte ends up highest: 01 02 read as two bytes gives 258. There is no bounds check
    // here, so callers make sure the bytes exist and pass 1 to 8 of them.
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Checks a file in passes that build on each other, without copying it: the bytes must outlive the
// object. Run is meant to be called once.
class BinaryPlistCheck {
public:
    BinaryPlistCheck(const unsigned char* data, std::size_t size, int maxDepth, std::size_t maxObjects)
        : fData(data)
        , fSize(size)
        , fMaxDepth(maxDepth)
        , fMaxObjects(maxObjects)
    {
    }

    bool Run(QString* error)
    {
        // The trailer comes first because it gives the sizes that all later offsets are computed
        // with.
        if (!ReadTrailer(error))
            return false;
        // Allocated only after the trailer's object count passed its limits, so a forged count
        // cannot ask for huge tables.
        fContainers.resize(fObjectCount);
        fIsString.assign(fObjectCount, false);
        for (std::uint64_t i = 0; i < fObjectCount; ++i)
            if (!ReadObject(i, error))
                return false;
        // Needs every object read before it, since a reference may point forward. CheckGraph in
        // turn uses references as indexes without testing them, so it comes last.
        if (!CheckReferences(error))
            return false;
        return CheckGraph(error);
    }

private:
    // Where a container's references lie. Objects that are no containers keep the zeros, so loops
    // over refCount pass them by.
    struct Container {
        std::uint64_t refsAt { 0 };  // offset of the first reference
        std::uint64_t refCount { 0 }; // references (a dictionary's keys and values)
        std::uint64_t keyCount { 0 }; // leading references that must name strings
    };

    bool ReadTrailer(QString* error)
    {
        // The smallest size is 41 bytes: 8 of magic, at least one for an object, 32 of trailer. It
        // is tested before the trailer's address is computed from the end.
        if (fSize < 8 + 1 + 32 || std::memcmp(fData, "bplist00", 8) != 0) {
            SetError(error, QStringLiteral("not a binary property list"));
            return false;
        }
        const unsigned char* trailer = fData + fSize - 32;
        fOffsetSize = trailer[6];
        fRefSize = trailer[7];
        fObjectCount = ReadBigEndian(trailer + 8, 8);
        fTop = ReadBigEndian(trailer + 16, 8);
        fTableOffset = ReadBigEndian(trailer + 24, 8);
        const std::uint64_t objectsEnd = fSize - 32;
        // The order of the tests matters: the size is known to be non-zero before the division,
        // and the table offset to be no greater than objectsEnd before the subtraction. Dividing
        // avoids a product that could overflow: with 10 bytes of table and 2-byte offsets, at most
        // 5 objects pass.
        if (fOffsetSize < 1 || fOffsetSize > 8 || fRefSize < 1 || fRefSize > 8 || fObjectCount == 0
            || fTop >= fObjectCount || fTableOffset < 9 || fTableOffset > objectsEnd
            || fObjectCount > (objectsEnd - fTableOffset) / std::uint64_t(fOffsetSize)) {
            SetError(error, QStringLiteral("damaged binary property list trailer"));
            return false;
        }
        if (fObjectCount > fMaxObjects) {
            SetError(error, QStringLiteral("archive holds too many objects"));
            return false;
        }
        return true;
    }

    // Checks that one object lies wholly between the magic and the offset table, and notes whether
    // it is a string or a container. References are only located here, not followed.
    bool ReadObject(std::uint64_t index, QString* error)
    {
        const std::uint64_t at = ReadBigEndian(fData + fTableOffset + index * std::uint64_t(fOffsetSize), fOffsetSize);
        auto damaged = [&] {
            SetError(error, QStringLiteral("damaged object %1 in binary property list").arg(index));
            return false;
        };
        if (at < 8 || at >= fTableOffset)
            return damaged();
        // The high half of the marker byte is the kind, the low half a small count or a size
        // exponent.
        const unsigned char marker = fData[at];
        const int high = marker >> 4;
        const int low = marker & 0x0F;
        std::uint64_t pos = at + 1;
        const std::uint64_t end = fTableOffset;
        // `pos` never passes `end`, so the difference cannot wrap. Comparing with the rest,
        // instead of adding to `pos`, keeps a huge `bytes` from overflowing.
        auto fits = [&](std::uint64_t bytes) { return bytes <= end - pos; };
        // A count in the marker, or in the integer object that follows it.
        auto readCount = [&](std::uint64_t& count) {
            // Counts up to 14 stand in the marker. For the bytes 5F 11 01 00 the low half is 15,
            // the next byte announces an integer of 2 bytes, and the count is 256.
            if (low != 0x0F) {
                count = std::uint64_t(low);
                return true;
            }
            // An exponent above 3 would mean more than 8 bytes, which ReadBigEndian cannot hold.
            if (!fits(1) || (fData[pos] >> 4) != 1 || (fData[pos] & 0x0F) > 3)
                return false;
            const int bytes = 1 << (fData[pos] & 0x0F);
            ++pos;
            if (!fits(std::uint64_t(bytes)))
                return false;
            count = ReadBigEndian(fData + pos, bytes);
            pos += std::uint64_t(bytes);
            return true;
        };
        std::uint64_t count = 0;
        switch (high) {
        case 0x0: // null, false, true, fill
            return (low == 0 || low == 8 || low == 9 || low == 15) ? true : damaged();
        case 0x1: // integer of 2^low bytes
            return (low <= 4 && fits(std::uint64_t(1) << low)) ? true : damaged();
        case 0x2: // real of 4 or 8 bytes
            return ((low == 2 || low == 3) && fits(std::uint64_t(1) << low)) ? true : damaged();
        case 0x3: // date
            return (low == 3 && fits(8)) ? true : damaged();
        case 0x4: // data
        case 0x5: // ASCII string
            // readCount moves `pos` behind the count, so the test after it measures the contents
            // alone.
            if (!readCount(count) || !fits(count))
                return damaged();
            fIsString[index] = high == 0x5;
            return true;
        case 0x6: // UTF-16 string
            // The count is in 16-bit units; halving the space left avoids doubling a count that
            // could overflow.
            if (!readCount(count) || count > (end - pos) / 2)
                return damaged();
            fIsString[index] = true;
            return true;
        case 0x8: // uid of low + 1 bytes
            return (low <= 7 && fits(std::uint64_t(low) + 1)) ? true : damaged();
        case 0xA: // array
        case 0xC: // set
            if (!readCount(count) || count > (end - pos) / std::uint64_t(fRefSize))
                return damaged();
            fContainers[index] = { pos, count, 0 };
            return true;
        case 0xD: // dictionary: keys, then values
            // Each pair takes two references. Once this holds, doubling the count below cannot
            // overflow either.
            if (!readCount(count) || count > (end - pos) / (2 * std::uint64_t(fRefSize)))
                return damaged();
            // Three pairs give refCount 6 and keyCount 3: references 0 to 2 are the keys, 3 to 5
            // their values.
            fContainers[index] = { pos, 2 * count, count };
            return true;
        default:
            return damaged();
        }
    }

    // Relies on ReadObject having checked that all refCount references lie inside the file.
    std::uint64_t Reference(const Container& c, std::uint64_t i) const
    {
        return ReadBigEndian(fData + c.refsAt + i * std::uint64_t(fRefSize), fRefSize);
    }

    bool CheckReferences(QString* error)
    {
        // Covers all containers, including those that cannot be reached from the top object.
        for (std::uint64_t index = 0; index < fObjectCount; ++index) {
            const Container& c = fContainers[index];
            for (std::uint64_t i = 0; i < c.refCount; ++i) {
                const std::uint64_t ref = Reference(c, i);
                if (ref >= fObjectCount || (i < c.keyCount && !fIsString[ref])) {
                    SetError(error, QStringLiteral("bad reference in binary property list"));
                    return false;
                }
            }
        }
        return true;
    }

    // From the top object: no container inside itself, nesting within the
    // limit, and a parsed tree no larger than the file (a tree whose shared
    // containers would unfold into more nodes than the file has bytes is
    // nothing a writer makes).
    bool CheckGraph(QString* error)
    {
        // A depth-first walk with its own stack, so a deeply nested file cannot exhaust the call
        // stack. Open objects are those on the path from the top to the current one.
        enum : unsigned char { kUnseen, kOpen, kDone };
        std::vector<unsigned char> state(fObjectCount, kUnseen);
        std::vector<int> height(fObjectCount, 0);
        // Sizes after unfolding, where a shared child counts each time it is named. An array
        // naming one leaf twice has 3 nodes, an array naming that array twice 7, so sharing can
        // double the tree at each level.
        std::vector<std::uint64_t> nodes(fObjectCount, 1);
        const std::uint64_t maxNodes = fSize;
        struct Frame {
            std::uint64_t index;
            std::uint64_t next;
        };
        std::vector<Frame> stack;
        stack.push_back({ fTop, 0 });
        state[fTop] = kOpen;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const Container& c = fContainers[frame.index];
            if (frame.next < c.refCount) {
                // `next` is advanced before the push below, because push_back may move the frames
                // and leave `frame` dangling.
                const std::uint64_t child = Reference(c, frame.next++);
                // A child that is still open is one of its own ancestors, or the container itself.
                // A finished one is merely shared, which is allowed, and is not walked again.
                if (state[child] == kOpen) {
                    SetError(error, QStringLiteral("binary property list refers to itself"));
                    return false;
                }
                if (state[child] == kUnseen) {
                    state[child] = kOpen;
                    // Stops the walk as soon as the path gets too long, before the heights are
                    // known.
                    if (int(stack.size()) > fMaxDepth) {
                        SetError(error, QStringLiteral("binary property list nested too deeply"));
                        return false;
                    }
                    stack.push_back({ child, 0 });
                }
                continue;
            }
            // All children done: fold them in.
            const std::uint64_t index = frame.index;
            int h = 0;
            std::uint64_t n = 1;
            for (std::uint64_t i = 0; i < c.refCount; ++i) {
                const std::uint64_t child = Reference(c, i);
                h = std::max(h, height[child] + 1);
                // The sum is compared after each addition and both parts are at most maxNodes
                // before it, so it cannot wrap.
                n += nodes[child];
                if (n > maxNodes) {
                    SetError(error, QStringLiteral("binary property list unfolds too far"));
                    return false;
                }
            }
            // The stack test alone does not suffice: a shared container first met near the top is
            // not pushed again when it is named further down, so its height has to be added in
            // here.
            if (h > fMaxDepth) {
                SetError(error, QStringLiteral("binary property list nested too deeply"));
                return false;
            }
            height[index] = h;
            nodes[index] = n;
            state[index] = kDone;
            stack.pop_back();
        }
        return true;
    }

    const unsigned char* fData;
    std::size_t fSize;
    int fMaxDepth;
    std::size_t fMaxObjects;
    int fOffsetSize { 0 };
    int fRefSize { 0 };
    std::uint64_t fObjectCount { 0 };
    std::uint64_t fTop { 0 };
    std::uint64_t fTableOffset { 0 };
    std::vector<Container> fContainers;
    std::vector<bool> fIsString;
};

// ---- Reading the archive's graph -----------------------------------------------

QString StringOf(plist_t node)
{
    // A missing node or one of another type gives a null string, so callers can compare the result
    // without testing the node first.
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return QString();
    std::uint64_t length = 0;
    const char* s = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(s ? s : "", s ? qsizetype(length) : 0);
}

// The elements of an array in order. The library's indexed lookup walks a
// parsed array from its start, so arrays are read by iterating once.
std::vector<plist_t> Items(plist_t array)
{
    // The nodes still belong to the parsed tree, and the vector is valid only as long as that
    // tree.
    std::vector<plist_t> items;
    if (!array || plist_get_node_type(array) != PLIST_ARRAY)
        return items;
    items.reserve(plist_array_get_size(array));
    plist_array_iter it = nullptr;
    plist_array_new_iter(array, &it);
    if (!it)
        return items;
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, it, &item);
        if (!item)
            break;
        items.push_back(item);
    }
    // The iterator is an allocation of its own that the caller frees; the items are not.
    std::free(it);
    return items;
}

// Leaves `uid` untouched when the node is no reference.
bool UidOf(plist_t node, std::uint64_t& uid)
{
    if (!node || plist_get_node_type(node) != PLIST_UID)
        return false;
    plist_get_uid_val(node, &uid);
    return true;
}

// Rebuilds the object tree by following uids through the "$objects" nodes. It owns none of the
// nodes and keeps references to the limits and the error text, so all of these must outlive it.
class ArchiveDecoder {
public:
    ArchiveDecoder(std::vector<plist_t> objects, const KeyedArchiveLimits& limits, QString* error)
        : fObjects(std::move(objects))
        , fCount(fObjects.size())
        , fLimits(limits)
        , fActive(fCount, false)
        , fError(error)
    {
    }

    // Decodes the object numbered `uid`; collections come back here through DecodeInstance and
    // DecodeUids with depth + 1. The checks up front hold for the root and for nested objects
    // alike.
    bool Decode(std::uint64_t uid, int depth, ArchivedObject& out)
    {
        // Slot 0 holds "$null", the archive's nil.
        if (uid == 0)
            return Fail(QStringLiteral("archive refers to nil inside an object"));
        if (uid >= fCount)
            return Fail(QStringLiteral("archive refers to object %1 outside its objects").arg(uid));
        if (depth > fLimits.maxDepth)
            return Fail(QStringLiteral("archive nested too deeply"));
        // Only instances now being decoded are marked. An object named twice side by side is fine
        // and is decoded twice.
        if (fActive[uid])
            return Fail(QStringLiteral("archive object %1 contains itself").arg(uid));
        // Counts decodings, not distinct objects: an array naming one string three times counts 4.
        // This bounds the memory that shared objects can unfold into.
        if (++fProduced > fLimits.maxObjects)
            return Fail(QStringLiteral("archive unfolds into too many objects"));
        plist_t node = fObjects[uid];
        switch (plist_get_node_type(node)) {
        case PLIST_STRING:
            if (!Allowed(QStringLiteral("NSString")))
                return false;
            out = ArchivedObject::String(StringOf(node));
            return true;
        case PLIST_UINT: {
            if (!Allowed(QStringLiteral("NSNumber")))
                return false;
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // The library hands integers over unsigned; the cast brings negative numbers back, all
            // bits set becoming -1.
            out = ArchivedObject::Integer(static_cast<std::int64_t>(v));
            return true;
        }
        case PLIST_REAL: {
            if (!Allowed(QStringLiteral("NSNumber")))
                return false;
            double v = 0;
            plist_get_real_val(node, &v);
            out = ArchivedObject::Real(v);
            return true;
        }
        case PLIST_BOOLEAN: {
            if (!Allowed(QStringLiteral("NSNumber")))
                return false;
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = ArchivedObject::Boolean(b != 0);
            return true;
        }
        case PLIST_DATA: {
            if (!Allowed(QStringLiteral("NSData")))
                return false;
            std::uint64_t length = 0;
            const char* p = plist_get_data_ptr(node, &length);
            // The "" makes empty data an empty byte array instead of a null one.
            out = ArchivedObject::Data(p ? QByteArray(p, qsizetype(length)) : QByteArray(""));
            return true;
        }
        case PLIST_DICT: {
            // Only dictionary nodes can lead back to themselves, so only they are marked. The mark
            // is removed on failure as well as on success.
            fActive[uid] = true;
            const bool ok = DecodeInstance(node, depth, out);
            fActive[uid] = false;
            return ok;
        }
        // A bare array or uid in "$objects" ends here: collections must be instances with a class.
        default:
            return Fail(QStringLiteral("archive object %1 is of no archived kind").arg(uid));
        }
    }

private:
    bool Fail(const QString& text)
    {
        SetError(fError, text);
        return false;
    }

    // An empty list admits every class the decoder knows. Names are compared exactly, so listing
    // NSArray does not admit NSMutableArray.
    bool Allowed(const QString& className)
    {
        if (fLimits.allowedClasses.isEmpty() || fLimits.allowedClasses.contains(className))
            return true;
        return Fail(QStringLiteral("archive holds an object of class %1, which is not accepted here").arg(className));
    }

    QString ClassNameOf(plist_t instance)
    {
        // "$class" names a record in "$objects", and only its "$classname" is used; the list of
        // superclasses is not read. Any break on the way gives an empty name, which the caller
        // refuses.
        std::uint64_t classUid = 0;
        if (!UidOf(plist_dict_get_item(instance, "$class"), classUid) || classUid == 0 || classUid >= fCount)
            return QString();
        plist_t record = fObjects[classUid];
        if (plist_get_node_type(record) != PLIST_DICT)
            return QString();
        return StringOf(plist_dict_get_item(record, "$classname"));
    }

    // An array of uids decoded in order into `out`.
    bool DecodeUids(plist_t array, int depth, std::vector<ArchivedObject>& out)
    {
        // Also catches a collection that lacks the entry altogether, since the lookup then gives
        // null.
        if (!array || plist_get_node_type(array) != PLIST_ARRAY)
            return Fail(QStringLiteral("archived collection without its contents"));
        const std::vector<plist_t> items = Items(array);
        out.reserve(items.size());
        for (plist_t item : items) {
            std::uint64_t uid = 0;
            if (!UidOf(item, uid))
                return Fail(QStringLiteral("archived collection holds a value that is no reference"));
            ArchivedObject element;
            if (!Decode(uid, depth + 1, element))
                return false;
            // Order is kept, which is what pairs a dictionary's keys with its values.
            out.push_back(std::move(element));
        }
        return true;
    }

    bool DecodeInstance(plist_t instance, int depth, ArchivedObject& out)
    {
        const QString className = ClassNameOf(instance);
        if (className.isEmpty())
            return Fail(QStringLiteral("archived object without a class"));
        // A closed list, tested even when all classes are allowed. The suffix tests below depend
        // on it: each stands for a class and its mutable form, and what remains at the end can
        // only be NSDate.
        const bool known = className == QLatin1String("NSArray") || className == QLatin1String("NSMutableArray")
            || className == QLatin1String("NSDictionary") || className == QLatin1String("NSMutableDictionary")
            || className == QLatin1String("NSString") || className == QLatin1String("NSMutableString")
            || className == QLatin1String("NSData") || className == QLatin1String("NSMutableData")
            || className == QLatin1String("NSDate");
        if (!known)
            return Fail(QStringLiteral("archive holds an object of the unknown class %1").arg(className));
        if (!Allowed(className))
            return false;

        if (className.endsWith(QLatin1String("Array"))) {
            out = ArchivedObject::Array(className == QLatin1String("NSMutableArray"));
            return DecodeUids(plist_dict_get_item(instance, "NS.objects"), depth, out.elements);
        }
        if (className.endsWith(QLatin1String("Dictionary"))) {
            out = ArchivedObject::Dictionary(className == QLatin1String("NSMutableDictionary"));
            std::vector<ArchivedObject> keys;
            // The keys are decoded as full objects first, so they count against the object limit
            // too. The values go straight into the result.
            if (!DecodeUids(plist_dict_get_item(instance, "NS.keys"), depth, keys)
                || !DecodeUids(plist_dict_get_item(instance, "NS.objects"), depth, out.elements))
                return false;
            if (keys.size() != out.elements.size())
                return Fail(QStringLiteral("archived dictionary with unequal keys and values"));
            // Key i belongs to element i. A repeated key is kept, and objectForKey then finds the
            // first.
            for (const ArchivedObject& key : keys) {
                if (!key.isString())
                    return Fail(QStringLiteral("archived dictionary with a key that is no string"));
                out.keys.append(key.toString());
            }
            return true;
        }
        if (className.endsWith(QLatin1String("String"))) {
            // The text itself, or a reference to it.
            plist_t text = plist_dict_get_item(instance, "NS.string");
            std::uint64_t uid = 0;
            // One reference is followed, not a chain: the object it names must be the text itself.
            if (UidOf(text, uid)) {
                if (uid == 0 || uid >= fCount)
                    return Fail(QStringLiteral("archived string refers outside the archive's objects"));
                text = fObjects[uid];
            }
            if (!text || plist_get_node_type(text) != PLIST_STRING)
                return Fail(QStringLiteral("archived string without its text"));
            out = ArchivedObject::String(StringOf(text), className == QLatin1String("NSMutableString"));
            return true;
        }
        if (className.endsWith(QLatin1String("Data"))) {
            plist_t bytes = plist_dict_get_item(instance, "NS.data");
            if (!bytes || plist_get_node_type(bytes) != PLIST_DATA)
                return Fail(QStringLiteral("archived data without its bytes"));
            std::uint64_t length = 0;
            const char* p = plist_get_data_ptr(bytes, &length);
            out = ArchivedObject::Data(p ? QByteArray(p, qsizetype(length)) : QByteArray(""),
                                       className == QLatin1String("NSMutableData"));
            return true;
        }
        // NSDate
        plist_t time = plist_dict_get_item(instance, "NS.time");
        // Seconds since the start of 2001. A whole number may be stored as an integer, and the
        // signed cast keeps earlier dates negative.
        double seconds = 0;
        if (time && plist_get_node_type(time) == PLIST_REAL) {
            plist_get_real_val(time, &seconds);
        } else if (time && plist_get_node_type(time) == PLIST_UINT) {
            std::uint64_t v = 0;
            plist_get_uint_val(time, &v);
            seconds = double(static_cast<std::int64_t>(v));
        } else {
            return Fail(QStringLiteral("archived date without its time"));
        }
        out = ArchivedObject::Date(seconds);
        return true;
    }

    std::vector<plist_t> fObjects;
    // Declared between fObjects and fActive on purpose: members are initialized in this order, and
    // each of these reads the one before it.
    std::uint64_t fCount;
    const KeyedArchiveLimits& fLimits;
    std::vector<bool> fActive;
    std::size_t fProduced { 0 };
    QString* fError;
};

// ---- Writing -------------------------------------------------------------------

QStringList ClassChain(const QString& className)
{
    // The class itself comes first, then its ancestors up to NSObject. The mutable classes have
    // their immutable form in between.
    if (className == QLatin1String("NSMutableArray"))
        return { className, QStringLiteral("NSArray"), QStringLiteral("NSObject") };
    if (className == QLatin1String("NSMutableDictionary"))
        return { className, QStringLiteral("NSDictionary"), QStringLiteral("NSObject") };
    if (className == QLatin1String("NSMutableString"))
        return { className, QStringLiteral("NSString"), QStringLiteral("NSObject") };
    if (className == QLatin1String("NSMutableData"))
        return { className, QStringLiteral("NSData"), QStringLiteral("NSObject") };
    return { className, QStringLiteral("NSObject") };
}

// Flattens an object tree into the "$objects" list, where an object's position is its uid. It owns
// the nodes until TakeObjects hands them over, so a failed encoding is cleaned up by the
// destructor.
class ArchiveEncoder {
public:
    // Taking slot 0 for "$null" gives real objects uids from 1 up, which frees 0 to mean failure.
    ArchiveEncoder() { fObjects.push_back(plist_new_string("$null")); }
    ~ArchiveEncoder()
    {
        for (plist_t node : fObjects)
            if (node)
                plist_free(node);
    }
    // A copy would free the same nodes a second time.
    ArchiveEncoder(const ArchiveEncoder&) = delete;
    ArchiveEncoder& operator=(const ArchiveEncoder&) = delete;

    // The uid of `object`, 0 on failure.
    std::uint64_t Encode(const ArchivedObject& object, int depth, QString* error)
    {
        if (depth > kMaxWriteDepth) {
            SetError(error, QStringLiteral("object nested too deeply to archive"));
            return 0;
        }
        switch (object.kind) {
        case ArchivedObject::Kind::Null:
            SetError(error, QStringLiteral("nothing to archive"));
            return 0;
        case ArchivedObject::Kind::String:
            // A mutable string needs an instance that names its class; stored as plain text it
            // would read back as NSString. It is not shared with equal strings, unlike the plain
            // ones.
            if (object.className == QLatin1String("NSMutableString")) {
                const std::uint64_t uid = Reserve();
                plist_t instance = plist_new_dict();
                plist_dict_set_item(instance, "NS.string", plist_new_string(object.value.toString().toUtf8().constData()));
                return Finish(uid, instance, object.className);
            }
            return PlainString(object.value.toString());
        case ArchivedObject::Kind::Number:
            if (object.value.type() == PlistValue::Type::Boolean)
                return Append(plist_new_bool(object.value.toBool() ? 1 : 0));
            if (object.value.type() == PlistValue::Type::Real)
                return Append(plist_new_real(object.value.toReal()));
            // A negative number goes out as its unsigned bit pattern, which Decode casts back.
            return Append(plist_new_uint(static_cast<std::uint64_t>(object.value.toInteger())));
        case ArchivedObject::Kind::Data: {
            const QByteArray bytes = object.value.toData();
            if (object.className == QLatin1String("NSMutableData")) {
                const std::uint64_t uid = Reserve();
                plist_t instance = plist_new_dict();
                plist_dict_set_item(instance, "NS.data", plist_new_data(bytes.constData(), std::uint64_t(bytes.size())));
                return Finish(uid, instance, object.className);
            }
            return Append(plist_new_data(bytes.constData(), std::uint64_t(bytes.size())));
        }
        case ArchivedObject::Kind::Date: {
            const std::uint64_t uid = Reserve();
            plist_t instance = plist_new_dict();
            plist_dict_set_item(instance, "NS.time", plist_new_real(object.value.toDate()));
            return Finish(uid, instance, QStringLiteral("NSDate"));
        }
        case ArchivedObject::Kind::Array: {
            // Reserving first gives the array a lower number than its contents: for an NSArray
            // holding "a", the array is 1, the text 2 and the class record 3.
            const std::uint64_t uid = Reserve();
            plist_t refs = plist_new_array();
            for (const ArchivedObject& element : object.elements) {
                const std::uint64_t child = Encode(element, depth + 1, error);
                if (child == 0) {
                    // Not yet attached to any owner, so it is freed by hand; finished children
                    // stay in fObjects for the destructor.
                    plist_free(refs);
                    return 0;
                }
                plist_array_append_item(refs, plist_new_uid(child));
            }
            plist_t instance = plist_new_dict();
            plist_dict_set_item(instance, "NS.objects", refs);
            // Any class name other than NSArray is written as NSMutableArray, so a damaged name
            // never reaches the file.
            return Finish(uid, instance,
                          object.className == QLatin1String("NSArray") ? object.className : QStringLiteral("NSMutableArray"));
        }
        case ArchivedObject::Kind::Dictionary: {
            // Both are plain members that callers can fill separately, so their lengths are
            // compared before anything is added.
            if (qsizetype(object.elements.size()) != object.keys.size()) {
                SetError(error, QStringLiteral("dictionary with unequal keys and values"));
                return 0;
            }
            const std::uint64_t uid = Reserve();
            plist_t keys = plist_new_array();
            // All keys are numbered before the first value: one pair gives the dictionary 1, its
            // key 2, its value 3 and the class record 4.
            for (const QString& key : object.keys)
                plist_array_append_item(keys, plist_new_uid(PlainString(key)));
            plist_t values = plist_new_array();
            for (const ArchivedObject& element : object.elements) {
                const std::uint64_t child = Encode(element, depth + 1, error);
                if (child == 0) {
                    plist_free(keys);
                    plist_free(values);
                    return 0;
                }
                plist_array_append_item(values, plist_new_uid(child));
            }
            plist_t instance = plist_new_dict();
            plist_dict_set_item(instance, "NS.keys", keys);
            plist_dict_set_item(instance, "NS.objects", values);
            return Finish(uid, instance,
                          object.className == QLatin1String("NSDictionary") ? object.className
                                                                             : QStringLiteral("NSMutableDictionary"));
        }
        }
        // Reached only by a kind outside the enumeration.
        return 0;
    }

    // Hands the "$objects" array over.
    plist_t TakeObjects()
    {
        // To be called once, after Encode succeeded, when no reserved slot is null any more.
        plist_t array = plist_new_array();
        for (plist_t node : fObjects)
            plist_array_append_item(array, node);
        // The nodes now belong to the array; without this the destructor would free them again.
        fObjects.clear();
        return array;
    }

private:
    // Encode recurses, so this bounds the call stack. The root is at depth 0.
    static constexpr int kMaxWriteDepth = 256;

    // Returns the new position, which is the object's uid for good, as nothing is removed from or
    // inserted into the list while encoding.
    std::uint64_t Append(plist_t node)
    {
        fObjects.push_back(node);
        return fObjects.size() - 1;
    }

    // The uid of an object whose contents come after it, as the archiver
    // numbers them: the object first, then what it holds, then its class.
    std::uint64_t Reserve() { return Append(nullptr); }

    std::uint64_t Finish(std::uint64_t uid, plist_t instance, const QString& className)
    {
        // The class record is made after the contents, so it gets a higher number. This may grow
        // fObjects, so the slot is reached by index afterwards and not through a reference kept
        // from before.
        plist_dict_set_item(instance, "$class", plist_new_uid(ClassRecord(className)));
        fObjects[uid] = instance;
        return uid;
    }

    // Equal texts share one object, whether they serve as keys or as values.
    std::uint64_t PlainString(const QString& text)
    {
        auto it = fStrings.constFind(text);
        if (it != fStrings.constEnd())
            return it.value();
        const std::uint64_t uid = Append(plist_new_string(text.toUtf8().constData()));
        fStrings.insert(text, uid);
        return uid;
    }

    std::uint64_t ClassRecord(const QString& className)
    {
        // One record per class: two dates in an archive both point to the same NSDate record.
        auto it = fClasses.constFind(className);
        if (it != fClasses.constEnd())
            return it.value();
        plist_t chain = plist_new_array();
        for (const QString& name : ClassChain(className))
            plist_array_append_item(chain, plist_new_string(name.toUtf8().constData()));
        plist_t record = plist_new_dict();
        plist_dict_set_item(record, "$classes", chain);
        plist_dict_set_item(record, "$classname", plist_new_string(className.toUtf8().constData()));
        const std::uint64_t uid = Append(record);
        fClasses.insert(className, uid);
        return uid;
    }

    std::vector<plist_t> fObjects; // a reserved slot is null until its object is finished
    QHash<QString, std::uint64_t> fStrings;
    QHash<QString, std::uint64_t> fClasses;
};

} // namespace

// ---- ArchivedObject ------------------------------------------------------------

namespace {

// Sets kind, class name and value together, so that the factories below cannot give a kind a class
// name that does not fit it.
ArchivedObject Made(ArchivedObject::Kind kind, const char* className, PlistValue value = PlistValue())
{
    ArchivedObject o;
    o.kind = kind;
    o.className = QString::fromLatin1(className);
    o.value = std::move(value);
    return o;
}

} // namespace

ArchivedObject ArchivedObject::String(const QString& text, bool isMutable)
{
    return Made(Kind::String, isMutable ? "NSMutableString" : "NSString", PlistValue(text));
}

ArchivedObject ArchivedObject::Integer(std::int64_t number)
{
    return Made(Kind::Number, "NSNumber", PlistValue::Integer(number));
}

ArchivedObject ArchivedObject::Real(double number)
{
    return Made(Kind::Number, "NSNumber", PlistValue::Real(number));
}

ArchivedObject ArchivedObject::Boolean(bool flag)
{
    return Made(Kind::Number, "NSNumber", PlistValue::Boolean(flag));
}

ArchivedObject ArchivedObject::Data(const QByteArray& bytes, bool isMutable)
{
    return Made(Kind::Data, isMutable ? "NSMutableData" : "NSData", PlistValue(bytes));
}

ArchivedObject ArchivedObject::Date(double secondsSince2001)
{
    return Made(Kind::Date, "NSDate", PlistValue::Date(secondsSince2001));
}

ArchivedObject ArchivedObject::Array(bool isMutable)
{
    return Made(Kind::Array, isMutable ? "NSMutableArray" : "NSArray");
}

ArchivedObject ArchivedObject::Dictionary(bool isMutable)
{
    return Made(Kind::Dictionary, isMutable ? "NSMutableDictionary" : "NSDictionary");
}

void ArchivedObject::append(const ArchivedObject& element)
{
    // Silently ignored on anything but an array.
    if (kind == Kind::Array)
        elements.push_back(element);
}

void ArchivedObject::insert(const QString& key, const ArchivedObject& element)
{
    if (kind != Kind::Dictionary)
        return;
    // A known key keeps its place and only its element changes. The search is linear, which makes
    // filling a large dictionary this way slow.
    const qsizetype at = keys.indexOf(key);
    if (at >= 0) {
        elements[std::size_t(at)] = element;
        return;
    }
    keys.append(key);
    elements.push_back(element);
}

const ArchivedObject& ArchivedObject::at(std::size_t index) const
{
    // Also works on a dictionary, giving the value at that place. Past the end it gives the null
    // object.
    return index < elements.size() ? elements[index] : NullObject();
}

const ArchivedObject& ArchivedObject::objectForKey(const QString& key) const
{
    if (kind != Kind::Dictionary)
        return NullObject();
    const qsizetype at = keys.indexOf(key);
    // The second test covers a dictionary whose public lists have come to differ in length.
    return at >= 0 && std::size_t(at) < elements.size() ? elements[std::size_t(at)] : NullObject();
}

bool ArchivedObject::operator==(const ArchivedObject& other) const
{
    // Strict: an NSArray differs from an NSMutableArray with the same elements, and dictionaries
    // with the same pairs in another order are unequal.
    return kind == other.kind && className == other.className && value == other.value && keys == other.keys
        && elements == other.elements;
}

// ---- From property-list values ------------------------------------------------

namespace {

bool ConvertPlistValue(const PlistValue& value, bool mutableContainers, int depth, int maxDepth, ArchivedObject& out,
                       QString* error)
{
    // The top value is at depth 1. With maxDepth 2 an array of strings passes, while an array of
    // arrays of strings is refused.
    if (depth > maxDepth) {
        SetError(error, QStringLiteral("the value nests deeper than %1 levels").arg(maxDepth));
        return false;
    }
    switch (value.type()) {
    // A null at any level fails the whole conversion, since a collection has no way to hold nil.
    case PlistValue::Type::Null:
        SetError(error, QStringLiteral("nil cannot be archived"));
        return false;
    case PlistValue::Type::Uid:
        SetError(error, QStringLiteral("a uid is no object that can be archived"));
        return false;
    case PlistValue::Type::String:
        out = ArchivedObject::String(value.toString());
        return true;
    case PlistValue::Type::Data:
        out = ArchivedObject::Data(value.toData());
        return true;
    case PlistValue::Type::Integer:
        out = ArchivedObject::Integer(value.toInteger());
        return true;
    case PlistValue::Type::Real:
        out = ArchivedObject::Real(value.toReal());
        return true;
    case PlistValue::Type::Boolean:
        out = ArchivedObject::Boolean(value.toBool());
        return true;
    case PlistValue::Type::Date:
        out = ArchivedObject::Date(value.toDate());
        return true;
    case PlistValue::Type::Array: {
        // `mutableContainers` affects arrays and dictionaries only; strings and data inside them
        // come out immutable.
        ArchivedObject array = ArchivedObject::Array(mutableContainers);
        array.elements.reserve(value.count());
        for (std::size_t i = 0; i < value.count(); ++i) {
            ArchivedObject element;
            if (!ConvertPlistValue(value.at(i), mutableContainers, depth + 1, maxDepth, element, error))
                return false;
            array.elements.push_back(std::move(element));
        }
        out = std::move(array);
        return true;
    }
    case PlistValue::Type::Dictionary: {
        // Filled directly and not with insert(), which would search all earlier keys for each new
        // one.
        ArchivedObject dictionary = ArchivedObject::Dictionary(mutableContainers);
        dictionary.elements.reserve(value.count());
        for (std::size_t i = 0; i < value.count(); ++i) {
            ArchivedObject element;
            if (!ConvertPlistValue(value.valueAt(i), mutableContainers, depth + 1, maxDepth, element, error))
                return false;
            // Keys of a property-list dictionary are unique already.
            dictionary.keys.append(value.keyAt(i));
            dictionary.elements.push_back(std::move(element));
        }
        out = std::move(dictionary);
        return true;
    }
    }
    // No enumerated type gets here, as each case above returns.
    SetError(error, QStringLiteral("a value of unknown type"));
    return false;
}

} // namespace

ArchivedObject ArchivedObjectFromPlistValue(const PlistValue& value, bool mutableContainers, QString* error,
                                            int maxDepth)
{
    ArchivedObject out;
    // What was converted before a failure is dropped, and the caller gets a default object.
    if (!ConvertPlistValue(value, mutableContainers, 1, maxDepth, out, error))
        return ArchivedObject();
    return out;
}

// ---- Archiving -----------------------------------------------------------------

QByteArray ArchivedDataWithRootObject(const ArchivedObject& root, QString* error)
{
    ArchiveEncoder encoder;
    const std::uint64_t rootUid = encoder.Encode(root, 0, error);
    // The encoder frees what it has built when it goes out of scope here.
    if (rootUid == 0)
        return QByteArray();
    plist_t top = plist_new_dict();
    // The archive's entry point: reading starts from this uid.
    plist_dict_set_item(top, "root", plist_new_uid(rootUid));
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$version", plist_new_uint(std::uint64_t(kArchiveVersion)));
    plist_dict_set_item(archive, "$archiver", plist_new_string(kArchiverName));
    plist_dict_set_item(archive, "$top", top);
    // Must follow the encoding, which fills the list. Each node set into a dictionary then belongs
    // to it, so freeing `archive` releases everything.
    plist_dict_set_item(archive, "$objects", encoder.TakeObjects());
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(archive, &bytes, &length);
    plist_free(archive);
    QByteArray result;
    if (bytes && length > 0)
        result = QByteArray(bytes, qsizetype(length));
    else
        SetError(error, QStringLiteral("the property list could not be written"));
    // The buffer is the library's and `result` holds its own copy, so it is given back through the
    // library.
    plist_to_bin_free(bytes);
    return result;
}

bool UnarchiveObjectWithData(const QByteArray& bytes, const KeyedArchiveLimits& limits, ArchivedObject& out,
                             QString* error)
{
    // Cleared first, so that each failure below leaves a null object.
    out = ArchivedObject();
    // The library takes a 32-bit length; a larger size would be cut off in the cast further down,
    // whatever the caller's limit is.
    if (std::size_t(bytes.size()) > limits.maxBytes || std::size_t(bytes.size()) > std::numeric_limits<std::uint32_t>::max()) {
        SetError(error, QStringLiteral("archive larger than accepted here"));
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // maxDepth is applied twice, with different meanings. Here it bounds the file's own nesting,
    // which stays flat because archived objects refer to each other by uid: an archive with one
    // array has height 4 (archive, "$objects", class record, "$classes", name), so a limit of 3
    // refuses it. The decoder then applies it to the objects themselves.
    BinaryPlistCheck check(data, std::size_t(bytes.size()), limits.maxDepth, limits.maxObjects);
    if (!check.Run(error))
        return false;

    plist_t archive = nullptr;
    plist_from_bin(bytes.constData(), std::uint32_t(bytes.size()), &archive);
    if (!archive) {
        SetError(error, QStringLiteral("the binary property list could not be read"));
        return false;
    }
    // Frees the parsed tree on every return. It is declared before the decoder, so it is destroyed
    // after it, while the decoded objects hold copies.
    struct Free {
        plist_t node;
        ~Free() { plist_free(node); }
    } freeArchive { archive };

    if (plist_get_node_type(archive) != PLIST_DICT) {
        SetError(error, QStringLiteral("not a keyed archive"));
        return false;
    }
    plist_t version = plist_dict_get_item(archive, "$version");
    // Stays 0 when the entry is missing or of another type, and so fails the comparison.
    std::uint64_t versionValue = 0;
    if (version && plist_get_node_type(version) == PLIST_UINT)
        plist_get_uint_val(version, &versionValue);
    if (StringOf(plist_dict_get_item(archive, "$archiver")) != QLatin1String(kArchiverName)
        || versionValue != std::uint64_t(kArchiveVersion)) {
        SetError(error, QStringLiteral("not a keyed archive of the platform's archiver"));
        return false;
    }
    plist_t objects = plist_dict_get_item(archive, "$objects");
    plist_t top = plist_dict_get_item(archive, "$top");
    // At least two entries: "$null" in slot 0, which Decode takes for granted, and one real
    // object.
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || plist_array_get_size(objects) < 2
        || StringOf(plist_array_get_item(objects, 0)) != QLatin1String("$null") || !top
        || plist_get_node_type(top) != PLIST_DICT) {
        SetError(error, QStringLiteral("keyed archive without its objects"));
        return false;
    }
    std::uint64_t rootUid = 0;
    // Only the entry named "root" is read; an archive with other top-level names is refused.
    if (!UidOf(plist_dict_get_item(top, "root"), rootUid)) {
        SetError(error, QStringLiteral("keyed archive without a root object"));
        return false;
    }
    // Items keeps the order of the array, so a position in the vector is the uid.
    ArchiveDecoder decoder(Items(objects), limits, error);
    ArchivedObject root;
    if (!decoder.Decode(rootUid, 1, root))
        return false;
    // Assigned only once the whole tree has been decoded.
    out = std::move(root);
    return true;
}
