#pragma once
// A property-list value: the tree that user defaults, preference files and
// Info.plist hold. A default-constructed value is null (nothing stored, the
// "nil" of the callers). Dictionaries keep their keys in insertion order.
// Copies are cheap: the tree is shared until one copy is changed.
//
// Strings are QString, data blocks QByteArray, dates seconds since
// 2001-01-01 00:00:00 UTC (as the stored files count them).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <type_traits>

class PlistValue {
public:
    enum class Type { Null, Dictionary, Array, String, Data, Integer, Real, Boolean, Date, Uid };

    PlistValue() = default;
    PlistValue(const QString& string);
    PlistValue(const char* utf8);
    PlistValue(const QByteArray& data);
    // Numbers and booleans are made with the named constructors below, so a
    // stray 0 or true never turns into a string.
    template <typename T>
        requires std::is_arithmetic_v<T>
    PlistValue(T) = delete;
    PlistValue(std::nullptr_t) = delete;

    static PlistValue Dictionary();
    static PlistValue Array();
    static PlistValue Integer(std::int64_t value);
    static PlistValue Real(double value);
    static PlistValue Boolean(bool value);
    static PlistValue Date(double secondsSince2001);
    static PlistValue Uid(std::uint64_t value);

    Type type() const;
    bool isNull() const { return !fNode; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isArray() const { return type() == Type::Array; }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isNumber() const; // integer, real or boolean, as a number object holds them

    // Scalar values. A value of another type gives the null string, empty
    // data or `fallback`. Numbers convert among themselves as number objects
    // do (a real read as an integer is truncated; booleans are 0 and 1).
    QString toString() const;
    QByteArray toData() const;
    std::int64_t toInteger(std::int64_t fallback = 0) const;
    double toReal(double fallback = 0) const;
    bool toBool(bool fallback = false) const;
    double toDate(double fallback = 0) const;
    std::uint64_t toUid(std::uint64_t fallback = 0) const;

    // Arrays and dictionaries: number of elements (0 for anything else).
    std::size_t count() const;

    // Array element `index` (0-based); a null value when out of range.
    const PlistValue& at(std::size_t index) const;
    // Appends to an array (a null value becomes an empty array first);
    // false, and nothing done, on any other type or for a null element.
    bool append(const PlistValue& element);

    // Dictionary lookup; a null value when absent.
    const PlistValue& value(const QString& key) const;
    bool contains(const QString& key) const;
    // Stores `element` under `key`: a present key keeps its place, a new one
    // goes last; a null `element` removes the key. A null value becomes an
    // empty dictionary first; false, and nothing done, on any other type.
    bool insert(const QString& key, const PlistValue& element);
    bool remove(const QString& key);
    QStringList keys() const; // in order
    const QString& keyAt(std::size_t index) const;
    const PlistValue& valueAt(std::size_t index) const;

    // Same type and same contents; dictionaries compare key order too.
    bool operator==(const PlistValue& other) const;

    // XML property lists. Reading checks the size and nesting before it
    // parses; bad, truncated or binary input gives a null value and a message
    // in `error`. A nested dictionary holding only "CF$UID" reads as a uid.
    static PlistValue FromXml(const QByteArray& xml, QString* error = nullptr);
    QByteArray ToXml(QString* error = nullptr) const;

    // Files larger than this are not read.
    static constexpr std::size_t kMaxFileBytes = 256 * 1024 * 1024;

    // Reads a regular file of at most kMaxFileBytes (a pipe, device or folder
    // gives an error at once, without blocking).
    static PlistValue ReadFile(const std::string& path, QString* error = nullptr);
    // Writes atomically (platform/base/AtomicFile) with `mode`.
    bool WriteFile(const std::string& path, mode_t mode = 0644, QString* error = nullptr) const;

    struct Node;

private:
    explicit PlistValue(std::shared_ptr<Node> node);
    Node& Mutable(); // detaches a shared tree before a change

    std::shared_ptr<Node> fNode;
};
