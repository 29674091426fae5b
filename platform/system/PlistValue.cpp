/*
 * Holds property-list trees as values and converts them to and from XML through libplist. A value
 * points to a node, and having no node is the null value; copies share the node until one of them
 * is changed, when Mutable() clones it. Reading runs from ReadFile through FromXml, which checks
 * the raw text, has the library parse it and lets FromNode copy the library's tree into values.
 * Writing runs from WriteFile through ToXml and ToNode. A failed read or write gives a null, empty
 * or false result, with a reason if the caller asked for one.
 */
#include "system/PlistValue.h"

#include "base/AtomicFile.h"
#include "base/CLocaleText.h"
#include "base/WholeFile.h"

#include <QHash>

#include <plist/plist.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The contents behind a value; `type` says which of the fields count. Nodes may be shared by
// several values, so they are changed through Mutable() once built.
struct PlistValue::Node {
    Type type { Type::Null };
    QString string;
    QByteArray data;
    std::int64_t integer { 0 }; // integers, booleans, uids (bit pattern)
    double real { 0 };          // reals, dates
    std::vector<PlistValue> elements; // array elements, or dictionary values
    std::vector<QString> keys;        // dictionary keys, parallel to elements
    // Position of a key in `keys` and `elements`. The three must change together: with keys [a, b]
    // it holds a=0 and b=1.
    QHash<QString, std::size_t> index;
};

namespace {

// Files this large are not property lists anyone stores; nesting this deep is
// not a tree anyone builds (and the parser library frees trees recursively).
constexpr qsizetype kMaxXmlBytes = qsizetype(PlistValue::kMaxFileBytes);
// The root has depth 0, so a number inside 256 nested arrays has depth 256 and is accepted; one
// more array around it is refused.
constexpr int kMaxDepth = 256;

// One lasting null, so that lookups which answer by reference have something to refer to when
// nothing is found.
const PlistValue& NullValue()
{
    static const PlistValue null;
    return null;
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Deepest nesting of <array> and <dict> elements, counted on the raw text
// (comments and CDATA sections skipped) so that no tree too deep for the
// parser is ever built. Stops counting once past `limit`.
int MaxNesting(const QByteArray& xml, int limit)
{
    const char* p = xml.constData();
    const char* end = p + xml.size();
    int depth = 0;
    int deepest = 0;
    // Compares the length left first, so a tag cut off at the end of the text is not read past.
    auto startsWith = [&](const char* at, const char* text) {
        std::size_t n = std::strlen(text);
        return std::size_t(end - at) >= n && std::memcmp(at, text, n) == 0;
    };
    auto skipPast = [&](const char* at, const char* text) -> const char* {
        std::size_t n = std::strlen(text);
        for (; std::size_t(end - at) >= n; ++at)
            if (std::memcmp(at, text, n) == 0)
                return at + n;
        // An unterminated comment or CDATA section swallows the rest of the text, which ends the
        // scan.
        return end;
    };
    // Keeps a longer name such as <arrays> from counting as <array>.
    auto isNameEnd = [&](const char* at) {
        return at >= end || *at == '>' || *at == '/' || *at == ' ' || *at == '\t' || *at == '\n' || *at == '\r';
    };
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (!p)
            break;
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
            continue;
        }
        if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
            continue;
        }
        bool closing = p + 1 < end && p[1] == '/';
        // A closing tag has its slash inside the text, so `name` is at most `end` and the lengths
        // computed from it stay non-negative.
        const char* name = p + (closing ? 2 : 1);
        bool container = (startsWith(name, "array") && isNameEnd(name + 5)) || (startsWith(name, "dict") && isNameEnd(name + 4));
        const char* close = static_cast<const char*>(std::memchr(name, '>', std::size_t(end - name)));
        if (!close)
            break;
        if (container) {
            if (closing) {
                --depth;
            } else if (close[-1] != '/') {
                // A self-closing <array/> holds nothing and adds no level. For
                // <array><dict/><array></array></array> the depth goes 1, 2, 1, 0 and the answer
                // is 2.
                deepest = std::max(deepest, ++depth);
                if (deepest > limit)
                    return deepest;
            }
        }
        p = close + 1;
    }
    return deepest;
}

// Copies a libplist node and all below it into `out`; the library's tree stays the caller's to
// free. After false, `out` may hold part of an array or dictionary and must be dropped, as FromXml
// does.
bool FromNode(plist_t node, int depth, PlistValue& out, QString* error)
{
    if (depth > kMaxDepth) {
        SetError(error, QStringLiteral("property list nested too deeply"));
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = PlistValue::Boolean(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Keeps the 64 bits as they are: 18446744073709551615 becomes -1, and ToNode casts it back
        // to the same bits.
        out = PlistValue::Integer(static_cast<std::int64_t>(v));
        return true;
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        out = PlistValue::Real(v);
        return true;
    }
    case PLIST_KEY:
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        // Takes the length from the library; without a pointer the result is an empty string
        // value, not a null one.
        out = PlistValue(QString::fromUtf8(s ? s : "", s ? qsizetype(length) : 0));
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Joins whole seconds and microseconds: 10 and 500000 give 10.5. ToNode splits them again.
        out = PlistValue::Date(double(sec) + double(usec) / 1e6);
        return true;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        out = PlistValue(p ? QByteArray(p, qsizetype(length)) : QByteArray(""));
        return true;
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        out = PlistValue::Uid(v);
        return true;
    }
    case PLIST_ARRAY: {
        out = PlistValue::Array();
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            PlistValue element;
            if (!FromNode(plist_array_get_item(node, i), depth + 1, element, error))
                return false;
            // This cannot refuse the element, since FromNode leaves a non-null value whenever it
            // answers true.
            out.append(element);
        }
        return true;
    }
    case PLIST_DICT: {
        // A keyed archive's object reference, as XML writes it.
        if (plist_dict_get_size(node) == 1) {
            // A sole entry with an unsigned integer becomes a uid: {"CF$UID": 5} is read as
            // Uid(5). With a second key, or a string in that place, it stays a dictionary.
            plist_t uid = plist_dict_get_item(node, "CF$UID");
            if (uid && plist_get_node_type(uid) == PLIST_UINT) {
                uint64_t v = 0;
                plist_get_uint_val(uid, &v);
                out = PlistValue::Uid(v);
                return true;
            }
        }
        out = PlistValue::Dictionary();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        while (it) {
            char* key = nullptr;
            plist_t child = nullptr;
            plist_dict_next_item(node, it, &key, &child);
            // The iterator reports its end with a null child.
            if (!child) {
                std::free(key);
                break;
            }
            PlistValue element;
            ok = FromNode(child, depth + 1, element, error);
            if (ok)
                out.insert(QString::fromUtf8(key ? key : ""), element);
            // The library hands out each key as an allocated copy, so it is freed before either
            // way out of the loop.
            std::free(key);
            if (!ok)
                break;
        }
        std::free(it);
        return ok;
    }
    default:
        SetError(error, QStringLiteral("property list holds a value of unknown type"));
        return false;
    }
}

// XML holds no NUL and no control character below U+0020 but tab, line feed
// and carriage return, not even as a character reference. Such a text is
// refused rather than cut at the NUL or written as a file no parser takes.
bool WritableText(const QString& text, const char* what, QString* error)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') {
            SetError(error, QStringLiteral("%1 holds the control character U+%2, which a property list cannot hold")
                                .arg(QLatin1String(what))
                                .arg(unsigned(u), 4, 16, QLatin1Char('0')));
            return false;
        }
    }
    return true;
}

// Builds a libplist tree that the caller must free. Null means failure with nothing left to free:
// a container whose child fails is freed here, together with the children already attached to it.
plist_t ToNode(const PlistValue& value, int depth, QString* error)
{
    if (depth > kMaxDepth) {
        SetError(error, QStringLiteral("property list nested too deeply"));
        return nullptr;
    }
    switch (value.type()) {
    case PlistValue::Type::Null:
        SetError(error, QStringLiteral("nothing to write"));
        return nullptr;
    case PlistValue::Type::Boolean:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case PlistValue::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.toInteger()));
    case PlistValue::Type::Real:
        return plist_new_real(value.toReal());
    case PlistValue::Type::String:
        if (!WritableText(value.toString(), "a string", error))
            return nullptr;
        // The UTF-8 temporary lasts until the end of the statement, and the library copies the
        // text.
        return plist_new_string(value.toString().toUtf8().constData());
    case PlistValue::Type::Data: {
        QByteArray d = value.toData();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case PlistValue::Type::Uid:
        return plist_new_uid(value.toUid());
    case PlistValue::Type::Date: {
        double d = value.toDate();
        // Rounding down keeps the microseconds from being negative: -1.25 becomes -2 seconds and
        // 750000 microseconds.
        double sec = std::floor(d);
        // Tested before the cast, because converting a NaN or a number outside 32 bits to int32_t
        // is undefined.
        if (!std::isfinite(d) || sec < double(INT32_MIN) || sec > double(INT32_MAX)) {
            SetError(error, QStringLiteral("date out of the range a property list holds"));
            return nullptr;
        }
        auto isec = static_cast<int32_t>(sec);
        auto usec = static_cast<int32_t>(std::lround((d - sec) * 1e6));
        // Rounding can reach a full second: 5.9999999 gives 5 and 1000000, which becomes 6 and 0.
        // At the last representable second there is nothing to carry into, so the microseconds are
        // capped at 999999 below.
        if (usec >= 1000000 && isec < INT32_MAX) {
            ++isec;
            usec = 0;
        }
        return plist_new_date(isec, std::min(usec, int32_t(999999)));
    }
    case PlistValue::Type::Array: {
        plist_t array = plist_new_array();
        for (std::size_t i = 0; i < value.count(); ++i) {
            plist_t child = ToNode(value.at(i), depth + 1, error);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            // The array now owns the child, so freeing the array or the root frees it too.
            plist_array_append_item(array, child);
        }
        return array;
    }
    case PlistValue::Type::Dictionary: {
        plist_t dict = plist_new_dict();
        for (std::size_t i = 0; i < value.count(); ++i) {
            if (!WritableText(value.keyAt(i), "a key", error)) {
                plist_free(dict);
                return nullptr;
            }
            plist_t child = ToNode(value.valueAt(i), depth + 1, error);
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            // Ownership of the child passes to the dictionary, as with arrays.
            plist_dict_set_item(dict, value.keyAt(i).toUtf8().constData(), child);
        }
        return dict;
    }
    }
    return nullptr;
}

} // namespace

PlistValue::PlistValue(std::shared_ptr<Node> node)
    : fNode(std::move(node))
{
}

// An empty or null QString still makes a value of type String, distinct from the null value.
PlistValue::PlistValue(const QString& string)
    : fNode(std::make_shared<Node>())
{
    fNode->type = Type::String;
    fNode->string = string;
}

PlistValue::PlistValue(const char* utf8)
    : PlistValue(QString::fromUtf8(utf8 ? utf8 : ""))
{
}

PlistValue::PlistValue(const QByteArray& data)
    : fNode(std::make_shared<Node>())
{
    fNode->type = Type::Data;
    fNode->data = data;
}

PlistValue PlistValue::Dictionary()
{
    auto node = std::make_shared<Node>();
    node->type = Type::Dictionary;
    return PlistValue(std::move(node));
}

PlistValue PlistValue::Array()
{
    auto node = std::make_shared<Node>();
    node->type = Type::Array;
    return PlistValue(std::move(node));
}

PlistValue PlistValue::Integer(std::int64_t value)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Integer;
    node->integer = value;
    return PlistValue(std::move(node));
}

PlistValue PlistValue::Real(double value)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Real;
    node->real = value;
    return PlistValue(std::move(node));
}

PlistValue PlistValue::Boolean(bool value)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Boolean;
    node->integer = value ? 1 : 0;
    return PlistValue(std::move(node));
}

PlistValue PlistValue::Date(double secondsSince2001)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Date;
    node->real = secondsSince2001;
    return PlistValue(std::move(node));
}

PlistValue PlistValue::Uid(std::uint64_t value)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Uid;
    // Stored by bit pattern; toUid casts back, so uids above the signed range survive.
    node->integer = static_cast<std::int64_t>(value);
    return PlistValue(std::move(node));
}

PlistValue::Type PlistValue::type() const { return fNode ? fNode->type : Type::Null; }

// Booleans count as numbers, matching toInteger and toReal, which give 0 or 1 for them. Dates and
// uids do not.
bool PlistValue::isNumber() const
{
    Type t = type();
    return t == Type::Integer || t == Type::Real || t == Type::Boolean;
}

QString PlistValue::toString() const { return type() == Type::String ? fNode->string : QString(); }
QByteArray PlistValue::toData() const { return type() == Type::Data ? fNode->data : QByteArray(); }

std::int64_t PlistValue::toInteger(std::int64_t fallback) const
{
    switch (type()) {
    case Type::Integer:
    case Type::Boolean:
        return fNode->integer;
    case Type::Real:
        // Converting a real beyond 64 bits is undefined, so the limit sits a little below 2^63
        // (about 9.223e18); NaN and infinities take the fallback as well. Fractions are cut
        // towards zero: -2.7 gives -2.
        if (std::isfinite(fNode->real) && std::fabs(fNode->real) < 9.2e18)
            return static_cast<std::int64_t>(fNode->real);
        return fallback;
    default:
        return fallback;
    }
}

double PlistValue::toReal(double fallback) const
{
    switch (type()) {
    case Type::Integer:
    case Type::Boolean:
        return double(fNode->integer);
    case Type::Real:
        return fNode->real;
    default:
        return fallback;
    }
}

bool PlistValue::toBool(bool fallback) const
{
    switch (type()) {
    case Type::Integer:
    case Type::Boolean:
        return fNode->integer != 0;
    case Type::Real:
        // Not the same as testing toInteger(): 0.5 is true here but converts to the integer 0.
        return fNode->real != 0;
    default:
        return fallback;
    }
}

double PlistValue::toDate(double fallback) const { return type() == Type::Date ? fNode->real : fallback; }

std::uint64_t PlistValue::toUid(std::uint64_t fallback) const
{
    return type() == Type::Uid ? static_cast<std::uint64_t>(fNode->integer) : fallback;
}

std::size_t PlistValue::count() const
{
    Type t = type();
    return t == Type::Array || t == Type::Dictionary ? fNode->elements.size() : 0;
}

// The reference leads into this value's node, so do not keep it across a change to the value or
// past its lifetime.
const PlistValue& PlistValue::at(std::size_t index) const
{
    if (type() != Type::Array || index >= fNode->elements.size())
        return NullValue();
    return fNode->elements[index];
}

// Must be called before every write to an existing node, and on a non-null value. After b = a, the
// first b.append() finds two owners and clones the node, leaving a as it was. The clone is
// shallow: its elements go on sharing their own nodes until they are changed in turn.
PlistValue::Node& PlistValue::Mutable()
{
    if (fNode.use_count() > 1)
        fNode = std::make_shared<Node>(*fNode);
    return *fNode;
}

bool PlistValue::append(const PlistValue& element)
{
    if (isNull())
        *this = Array();
    // Nulls are kept out of arrays here and out of dictionaries by insert(), so a null answer from
    // a lookup means that nothing is there.
    if (type() != Type::Array || element.isNull())
        return false;
    Mutable().elements.push_back(element);
    return true;
}

const PlistValue& PlistValue::value(const QString& key) const
{
    if (type() != Type::Dictionary)
        return NullValue();
    auto it = fNode->index.constFind(key);
    return it == fNode->index.cend() ? NullValue() : fNode->elements[*it];
}

bool PlistValue::contains(const QString& key) const
{
    return type() == Type::Dictionary && fNode->index.contains(key);
}

bool PlistValue::insert(const QString& key, const PlistValue& element)
{
    // Storing null means removing the key, and answers true even if the key was absent.
    if (element.isNull()) {
        remove(key);
        return true;
    }
    if (isNull())
        *this = Dictionary();
    if (type() != Type::Dictionary)
        return false;
    Node& node = Mutable();
    auto it = node.index.constFind(key);
    // A present key keeps its place in the order and only its element changes.
    if (it != node.index.cend()) {
        node.elements[*it] = element;
    } else {
        // The size is read before the key is pushed, so it is the new key's position: with [a, b]
        // stored, c gets 2.
        node.index.insert(key, node.keys.size());
        node.keys.push_back(key);
        node.elements.push_back(element);
    }
    return true;
}

bool PlistValue::remove(const QString& key)
{
    // Checked before Mutable(), so a missing key does not cause a clone of a shared node.
    if (!contains(key))
        return false;
    Node& node = Mutable();
    std::size_t at = node.index.value(key);
    node.keys.erase(node.keys.begin() + std::ptrdiff_t(at));
    node.elements.erase(node.elements.begin() + std::ptrdiff_t(at));
    node.index.remove(key);
    // Keys behind the gap move up by one: removing a from [a, b, c] turns b=1, c=2 into b=0, c=1.
    // This visits the whole index, so a removal costs time in proportion to the dictionary's size.
    for (auto it = node.index.begin(); it != node.index.end(); ++it)
        if (*it > at)
            --*it;
    return true;
}

QStringList PlistValue::keys() const
{
    QStringList list;
    if (type() == Type::Dictionary)
        for (const QString& k : fNode->keys)
            list.append(k);
    return list;
}

const QString& PlistValue::keyAt(std::size_t index) const
{
    static const QString none;
    if (type() != Type::Dictionary || index >= fNode->keys.size())
        return none;
    return fNode->keys[index];
}

const PlistValue& PlistValue::valueAt(std::size_t index) const
{
    if (type() != Type::Dictionary || index >= fNode->elements.size())
        return NullValue();
    return fNode->elements[index];
}

bool PlistValue::operator==(const PlistValue& other) const
{
    // Also settles two null values, so past the type check both nodes exist. A value compares
    // equal to its own copy even if it holds a NaN, which is unequal to a NaN in another node.
    if (fNode == other.fNode)
        return true;
    // No conversion between kinds: the integer 1, the real 1.0 and the boolean true all differ.
    if (type() != other.type())
        return false;
    const Node& a = *fNode;
    const Node& b = *other.fNode;
    switch (a.type) {
    case Type::Null:
        return true;
    case Type::String:
        return a.string == b.string;
    case Type::Data:
        return a.data == b.data;
    case Type::Integer:
    case Type::Boolean:
    case Type::Uid:
        return a.integer == b.integer;
    case Type::Real:
    case Type::Date:
        return a.real == b.real;
    case Type::Array:
        return a.elements == b.elements;
    case Type::Dictionary:
        // Order counts: the same pairs inserted in another order make an unequal dictionary.
        return a.keys == b.keys && a.elements == b.elements;
    }
    return false;
}

PlistValue PlistValue::FromXml(const QByteArray& xml, QString* error)
{
    if (xml.size() > kMaxXmlBytes) {
        SetError(error, QStringLiteral("property list too large (%1 bytes)").arg(xml.size()));
        return {};
    }
    if (xml.startsWith("bplist")) {
        SetError(error, QStringLiteral("binary property lists are not read"));
        return {};
    }
    // Has to come before parsing, because the depth check in FromNode runs only once the library
    // has built its tree.
    if (MaxNesting(xml, kMaxDepth) > kMaxDepth) {
        SetError(error, QStringLiteral("property list nested too deeply"));
        return {};
    }
    plist_t root = nullptr;
    {
        // libplist reads reals with strtod: "12.75" in the C form, whatever the locale.
        CLocaleScope c;
        plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    }
    if (!root) {
        SetError(error, QStringLiteral("not a property list (bad or truncated XML)"));
        return {};
    }
    PlistValue result;
    // The values hold copies, so the library's tree is freed whether or not the conversion
    // succeeded.
    bool ok = FromNode(root, 0, result, error);
    plist_free(root);
    return ok ? result : PlistValue();
}

QByteArray PlistValue::ToXml(QString* error) const
{
    plist_t root = ToNode(*this, 0, error);
    if (!root)
        return {};
    char* xml = nullptr;
    uint32_t length = 0;
    {
        // Numbers must be written in the same C form in which FromXml reads them.
        CLocaleScope c;
        plist_to_xml(root, &xml, &length);
    }
    plist_free(root);
    if (!xml) {
        SetError(error, QStringLiteral("property list could not be written as XML"));
        return {};
    }
    // Copies the text so that the library's buffer can be released with the library's own
    // function.
    QByteArray result(xml, qsizetype(length));
    plist_to_xml_free(xml);
    // The writer puts a carriage return in as it is, and XML readers turn it
    // into a line feed; as a character reference it reads back as itself.
    // (Only texts hold one: the writer's own line ends are line feeds.)
    if (result.contains('\r'))
        result.replace("\r", "&#13;");
    return result;
}

PlistValue PlistValue::ReadFile(const std::string& path, QString* error)
{
    QByteArray bytes;
    if (int err = ReadWholeFile(path, kMaxFileBytes, bytes)) {
        SetError(error, QStringLiteral("cannot read %1: %2").arg(QString::fromStdString(path), QString::fromStdString(WholeFileErrorText(err))));
        return {};
    }
    return FromXml(bytes, error);
}

bool PlistValue::WriteFile(const std::string& path, mode_t mode, QString* error) const
{
    QByteArray xml = ToXml(error);
    // Conversion comes first, so a value that cannot be written leaves the file at `path`
    // untouched.
    if (xml.isEmpty())
        return false;
    int err = 0;
    if (!WriteFileAtomically(path, xml.constData(), std::size_t(xml.size()), mode, &err)) {
        SetError(error, QStringLiteral("cannot write %1: %2").arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(err))));
        return false;
    }
    return true;
}
