/*
 * Converts property-list values to and from the QVariants that QtDBus sends and receives.
 * PlistToDBus calls itself for nested values and builds arrays and dictionaries by hand in a
 * QDBusArgument. DBusToPlist starts at depth 0 and hands the value to fromVariant, which takes
 * what Qt has already turned into plain types and passes containers that are still in wire form to
 * fromArgument; the two call each other, and the depth they pass along bounds the recursion. A
 * refusal anywhere inside fails the whole value, so no partly converted result reaches the caller.
 */
#include "DBusValues.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QVariantList>
#include <QVariantMap>

namespace {

// Depth counts calls, not containers: a dictionary inside an a{sv} costs three levels (the
// argument, the variant around it, the value in that variant). With 16, a sixth nested a{sv} is
// entered at depth 15 and converts only if it is empty.
constexpr int kMaxDepth = 16;
// Bounds the entries of one container, not the total over the whole value.
constexpr qsizetype kMaxCount = 10000;
// Compared with size(), so for a string it counts UTF-16 units and for a byte array bytes.
constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;

bool fromArgument(const QDBusArgument& arg, PlistValue& out, int depth);

bool fromVariant(const QVariant& v, PlistValue& out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    // The D-Bus wrapper types get their ids at run time, so they cannot be case labels and are
    // tested before the switch.
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        return fromVariant(v.value<QDBusVariant>().variant(), out, depth + 1);
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        return fromArgument(v.value<QDBusArgument>(), out, depth + 1);
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.size() > kMaxBytes)
            return false;
        out = PlistValue(s);
        return true;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        if (b.size() > kMaxBytes)
            return false;
        out = PlistValue(b);
        return true;
    }
    case QMetaType::Bool:
        out = PlistValue::Boolean(v.toBool());
        return true;
    case QMetaType::Double:
        out = PlistValue::Real(v.toDouble());
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        out = PlistValue::Integer(v.toLongLong());
        return true;
    case QMetaType::ULongLong:
        // Integers are held as signed 64-bit here. 2^63 and above would turn negative in the cast,
        // so they are refused.
        if (v.toULongLong() > static_cast<qulonglong>(INT64_MAX))
            return false;
        out = PlistValue::Integer(static_cast<std::int64_t>(v.toULongLong()));
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        if (list.size() > kMaxCount)
            return false;
        // Built aside and assigned at the end, so a refused element leaves `out` as it was.
        PlistValue array = PlistValue::Array();
        for (const QVariant& e : list) {
            PlistValue element;
            if (!fromVariant(e, element, depth + 1))
                return false;
            array.append(element);
        }
        out = array;
        return true;
    }
    case QMetaType::QStringList: {
        const QStringList list = v.toStringList();
        if (list.size() > kMaxCount)
            return false;
        PlistValue array = PlistValue::Array();
        for (const QString& e : list)
            array.append(PlistValue(e));
        out = array;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        if (map.size() > kMaxCount)
            return false;
        PlistValue dict = PlistValue::Dictionary();
        // A QVariantMap iterates in ascending key order, so the dictionary gets sorted keys here,
        // while the map branch of fromArgument keeps the sender's order.
        for (auto it = map.begin(); it != map.end(); ++it) {
            PlistValue element;
            if (!fromVariant(it.value(), element, depth + 1))
                return false;
            dict.insert(it.key(), element);
        }
        out = dict;
        return true;
    }
    default:
        return false;
    }
}

// Reads one value in wire form. Although `arg` is const, reading moves its position, so each begin
// needs its end and the parts must be taken in the order sent.
bool fromArgument(const QDBusArgument& arg, PlistValue& out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    switch (arg.currentType()) {
    case QDBusArgument::MapType: {
        PlistValue dict = PlistValue::Dictionary();
        arg.beginMap();
        qsizetype count = 0;
        while (!arg.atEnd()) {
            // Counted before the entry is read: entry 10001 refuses the value without being
            // converted.
            if (++count > kMaxCount)
                return false;
            arg.beginMapEntry();
            QVariant key = arg.asVariant();
            QVariant value = arg.asVariant();
            arg.endMapEntry();
            // Key and value are both read before this test because they follow each other on the
            // wire. Only string keys are accepted, so an a{uv} map is refused.
            if (key.typeId() != QMetaType::QString)
                return false;
            PlistValue element;
            if (!fromVariant(value, element, depth + 1))
                return false;
            dict.insert(key.toString(), element);
        }
        arg.endMap();
        out = dict;
        return true;
    }
    case QDBusArgument::ArrayType: {
        // Bytes are taken in one piece. Read element by element they would become an array of
        // integers and stop at kMaxCount.
        if (arg.currentSignature() == "ay") {
            QByteArray bytes;
            arg >> bytes;
            if (bytes.size() > kMaxBytes)
                return false;
            out = PlistValue(bytes);
            return true;
        }
        PlistValue array = PlistValue::Array();
        arg.beginArray();
        qsizetype count = 0;
        while (!arg.atEnd()) {
            if (++count > kMaxCount)
                return false;
            PlistValue element;
            if (!fromVariant(arg.asVariant(), element, depth + 1))
                return false;
            array.append(element);
        }
        arg.endArray();
        out = array;
        return true;
    }
    case QDBusArgument::VariantType:
    case QDBusArgument::BasicType:
        return fromVariant(arg.asVariant(), out, depth + 1);
    // Structures, among others, end here: a property list has no counterpart for them.
    default:
        return false;
    }
}

} // namespace

QVariant PlistToDBus(const PlistValue& value)
{
    switch (value.type()) {
    case PlistValue::Type::String:
        return value.toString();
    case PlistValue::Type::Data:
        return value.toData();
    case PlistValue::Type::Integer:
        // The fixed type keeps the wire type at 64 bits, even for a small number.
        return QVariant::fromValue<qlonglong>(value.toInteger());
    case PlistValue::Type::Real:
    // The bus form has no date type, so a date travels as a plain double and DBusToPlist gives it
    // back as a Real.
    case PlistValue::Type::Date:
        return value.type() == PlistValue::Type::Date ? value.toDate() : value.toReal();
    case PlistValue::Type::Boolean:
        return value.toBool();
    case PlistValue::Type::Array: {
        // Written by hand so that nested values travel as variants (av).
        QDBusArgument arg;
        arg.beginArray(qMetaTypeId<QDBusVariant>());
        for (std::size_t i = 0; i < value.count(); ++i)
            arg << QDBusVariant(PlistToDBus(value.at(i)));
        arg.endArray();
        return QVariant::fromValue(arg);
    }
    case PlistValue::Type::Dictionary: {
        // a{sv} in the dictionary's own order.
        QDBusArgument arg;
        arg.beginMap(QMetaType(QMetaType::QString), QMetaType::fromType<QDBusVariant>());
        for (std::size_t i = 0; i < value.count(); ++i) {
            arg.beginMapEntry();
            arg << value.keyAt(i) << QDBusVariant(PlistToDBus(value.valueAt(i)));
            arg.endMapEntry();
        }
        arg.endMap();
        return QVariant::fromValue(arg);
    }
    // Null and Uid values have no bus form and go out as an empty string, which reads back as a
    // string and not as null.
    default:
        return QString();
    }
}

bool DBusToPlist(const QVariant& value, PlistValue& out)
{
    out = PlistValue();
    PlistValue converted;
    if (!fromVariant(value, converted, 0))
        return false;
    out = converted;
    return true;
}
