#pragma once
// Keyed archives: the object graph that the platform's keyed archiver
// writes, as a binary property list. The top dictionary holds "$archiver"
// ("NSKeyedArchiver"), "$version" (100000), "$top" ({root: uid 1}) and
// "$objects", a flat array whose element 0 is the string "$null"; objects
// refer to each other by uid. Strings, numbers, booleans and plain data are
// stored as themselves; arrays, dictionaries, dates and the mutable string
// and data forms are dictionaries with their contents ("NS.objects",
// "NS.keys", "NS.time", "NS.string", "NS.data") and a "$class" uid naming a
// class record {"$classname", "$classes"}.
//
// The decoded tree keeps each object's class name, so that a caller can
// tell a mutable array from an immutable one. Archives come from image
// files, other stations and templates: the decoder checks the binary
// property list's structure itself before the property-list library parses
// it (offsets, lengths and references inside the file, no cycle, bounded
// nesting and expansion), instantiates only the classes the caller allows,
// follows no reference outside "$objects" and no cycle, and refuses an
// archive beyond the caller's limits. A refused archive gives no object.

#include "system/PlistValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// One object of a keyed archive.
struct ArchivedObject {
    enum class Kind { Null, String, Number, Data, Date, Array, Dictionary };

    Kind kind { Kind::Null };
    // "NSString", "NSMutableString", "NSNumber", "NSData", "NSMutableData",
    // "NSDate", "NSArray", "NSMutableArray", "NSDictionary",
    // "NSMutableDictionary".
    QString className;
    // Strings, numbers (integer, real or boolean), data and dates (seconds
    // since 2001); null for arrays and dictionaries.
    PlistValue value;
    // Array elements, or dictionary values in the order of `keys`.
    std::vector<ArchivedObject> elements;
    QStringList keys;

    static ArchivedObject String(const QString& text, bool isMutable = false);
    static ArchivedObject Integer(std::int64_t number);
    static ArchivedObject Real(double number);
    static ArchivedObject Boolean(bool flag);
    static ArchivedObject Data(const QByteArray& bytes, bool isMutable = false);
    static ArchivedObject Date(double secondsSince2001);
    static ArchivedObject Array(bool isMutable = true);
    static ArchivedObject Dictionary(bool isMutable = true);

    bool isNull() const { return kind == Kind::Null; }
    bool isArray() const { return kind == Kind::Array; }
    bool isMutableArray() const { return kind == Kind::Array && className == QLatin1String("NSMutableArray"); }
    bool isString() const { return kind == Kind::String; }
    bool isDictionary() const { return kind == Kind::Dictionary; }

    // Arrays: appends. Dictionaries: stores under `key` (a present key is
    // replaced in its place).
    void append(const ArchivedObject& element);
    void insert(const QString& key, const ArchivedObject& element);
    // Element `index` of an array, or the value under `key`; null when absent.
    const ArchivedObject& at(std::size_t index) const;
    const ArchivedObject& objectForKey(const QString& key) const;
    std::size_t count() const { return elements.size(); }
    // The text of a string object; a null string for anything else.
    QString toString() const { return kind == Kind::String ? value.toString() : QString(); }

    bool operator==(const ArchivedObject& other) const;
};

// The archived form of a property-list value, as the platform's keyed
// archiver sees a property list it is handed (a message's user information,
// a defaults value): dictionaries and arrays become dictionary and array
// objects, immutable ("NSDictionary", "NSArray") unless `mutableContainers`,
// strings, numbers, booleans, data and dates the objects of their own
// kind. A null value, a uid (which names an archive's object and is no
// object itself) or a tree deeper than `maxDepth` levels (the root is level
// 1) gives a null object and a reason in `error`; so does a null element of a
// collection. Dictionaries keep their key order.
ArchivedObject ArchivedObjectFromPlistValue(const PlistValue& value, bool mutableContainers = false,
                                            QString* error = nullptr, int maxDepth = 256);

// What a decoder accepts: the size of the archive, how deep objects nest
// (the root is level 1), how many objects the archive and the decoded tree
// may hold, and the class names it may instantiate (plain strings count as
// "NSString", plain numbers and booleans as "NSNumber", plain data as
// "NSData"). An empty class list allows every class above.
struct KeyedArchiveLimits {
    std::size_t maxBytes { 16 * 1024 * 1024 };
    int maxDepth { 64 };
    std::size_t maxObjects { 1000000 };
    QStringList allowedClasses;
};

// The archive of `root` as a binary property list; empty (with a reason in
// `error`) for a null object or one that a property list cannot hold.
// Equal strings and equal class records are stored once.
QByteArray ArchivedDataWithRootObject(const ArchivedObject& root, QString* error = nullptr);

// Decodes an archive written by the platform's keyed archiver or by
// ArchivedDataWithRootObject. Strings may be plain or "NS.string" objects;
// uids shared by several references are followed each time. False, `out`
// null and a reason in `error` for anything refused.
bool UnarchiveObjectWithData(const QByteArray& bytes, const KeyedArchiveLimits& limits, ArchivedObject& out,
                             QString* error = nullptr);
