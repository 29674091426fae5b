// Keyed archives as binary property lists, and the rectangle strings stored
// in them.

#include "system/GeometryStrings.h"
#include "system/KeyedArchive.h"
#include "system/PlistValue.h"
#include "system/Processes.h"

#include "support/TestEnvironment.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds one entry of a mask list: a mutable array, the default of Array(), holding immutable
// strings, the first of which names the shape.
ArchivedObject Shape(std::initializer_list<const char*> strings)
{
    ArchivedObject entry = ArchivedObject::Array();
    for (const char* s : strings)
        entry.append(ArchivedObject::String(QString::fromUtf8(s)));
    return entry;
}

// The list that several tests share: one rectangle with a real size, and one freeForm whose three
// rectangles have zero size and differ only in their origins.
ArchivedObject MaskList()
{
    ArchivedObject list = ArchivedObject::Array();
    list.append(Shape({ "rectangle", "{{10, 20}, {30, 40}}" }));
    list.append(Shape({ "freeForm", "{{1, 2}, {0, 0}}", "{{5, 2}, {0, 0}}", "{{3, 6}, {0, 0}}" }));
    return list;
}

// The narrow limits for reading mask lists. The refusal cases further down go just over them: a
// string of 1,100,000 characters against 1,048,576 bytes, and 100,001 references against 100,000
// objects. Changing a figure here means changing the matching case as well.
KeyedArchiveLimits MaskLimits()
{
    KeyedArchiveLimits limits;
    limits.maxBytes = 1024 * 1024;
    limits.maxDepth = 16;
    limits.maxObjects = 100000;
    // Numbers, dates, data and dictionaries are left out on purpose of the list, so an archive
    // holding one is refused even when it is well formed.
    limits.allowedClasses = { "NSArray", "NSMutableArray", "NSString", "NSMutableString" };
    return limits;
}

// An archive's "$objects" built by hand, for graphs our writer never makes.
class RawArchive {
public:
    // Keyed archives reserve uid 0 for "$null", so the first object a test adds gets uid 1.
    RawArchive() { Add(plist_new_string("$null")); }
    ~RawArchive() { plist_free(fObjects); }

    // Appends the node and returns its uid, which is its index in "$objects". The array owns the
    // node from here on, so the caller must not free it.
    std::uint64_t Add(plist_t node)
    {
        plist_array_append_item(fObjects, node);
        return plist_array_get_size(fObjects) - 1;
    }
    // The uid the next Add will hand out, for a test that needs to know an object's uid before
    // building it.
    std::uint64_t Next() const { return plist_array_get_size(fObjects); }
    // Adds a class record, the class's own name plus its chain of superclasses, and returns the
    // uid that instances put in "$class".
    std::uint64_t Class(const char* name, std::initializer_list<const char*> chain)
    {
        plist_t classes = plist_new_array();
        for (const char* c : chain)
            plist_array_append_item(classes, plist_new_string(c));
        plist_t record = plist_new_dict();
        plist_dict_set_item(record, "$classname", plist_new_string(name));
        plist_dict_set_item(record, "$classes", classes);
        return Add(record);
    }
    // Builds an array instance without adding it. The uids are plain numbers that nothing checks,
    // so they may point to objects added later, to the instance itself, or past the end; the cases
    // below rely on that.
    static plist_t Instance(const std::vector<std::uint64_t>& uids, std::uint64_t classUid)
    {
        plist_t refs = plist_new_array();
        for (std::uint64_t u : uids)
            plist_array_append_item(refs, plist_new_uid(u));
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "NS.objects", refs);
        plist_dict_set_item(dict, "$class", plist_new_uid(classUid));
        return dict;
    }
    // Wraps the objects in the archive's outer dictionary and returns it in binary form. The root
    // uid is written as given, even if no such object exists.
    QByteArray Finish(std::uint64_t root)
    {
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(root));
        plist_t archive = plist_new_dict();
        plist_dict_set_item(archive, "$version", plist_new_uint(100000));
        plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(archive, "$top", top);
        // A dictionary frees its values with itself. Without the copy, plist_free(archive) would
        // free fObjects too, and the destructor would free it a second time.
        plist_dict_set_item(archive, "$objects", plist_copy(fObjects));
        char* bytes = nullptr;
        std::uint32_t length = 0;
        plist_to_bin(archive, &bytes, &length);
        // QByteArray copies the bytes, so the library's buffer can be released right after.
        QByteArray result(bytes, qsizetype(length));
        plist_to_bin_free(bytes);
        plist_free(archive);
        return result;
    }

private:
    // Initialised here so that the array exists before the constructor's body adds "$null" to it.
    plist_t fObjects { plist_new_array() };
};

// A binary property list assembled object by object (raw object bytes),
// for damage the library's writer cannot produce.
QByteArray RawBinaryPlist(const std::vector<QByteArray>& objects, std::uint64_t top, int refSize)
{
    QByteArray out("bplist00");
    std::vector<std::uint32_t> offsets;
    for (const QByteArray& o : objects) {
        // The offset is where the object starts, so it is noted before the bytes go in. The first
        // one is 8, just past the "bplist00" header.
        offsets.push_back(std::uint32_t(out.size()));
        out += o;
    }
    const std::uint64_t tableOffset = std::uint64_t(out.size());
    // Binary property lists store numbers with the high byte first: 8 in four bytes becomes 00 00
    // 00 08.
    auto bigEndian = [&out](std::uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    for (std::uint32_t o : offsets)
        bigEndian(o, 4);
    // The trailer is 32 bytes and has to come last: six zero bytes, the offset size, the reference
    // size, then the object count, the top object and the table's position in eight bytes each.
    // The offset size of 4 must match the width used for the table above.
    out += QByteArray(6, '\0');
    out += char(4);
    out += char(refSize);
    bigEndian(objects.size(), 8);
    bigEndian(top, 8);
    bigEndian(tableOffset, 8);
    return out;
}

// An array object with a single element: 0xA1 is the array marker with the count 1 in its low
// half. The reference takes two bytes, so 300 gives A1 01 2C, and RawBinaryPlist must be called
// with a refSize of 2.
QByteArray OneRefArray(std::uint64_t ref)
{
    QByteArray o;
    o += char(0xA1);
    o += char((ref >> 8) & 0xFF);
    o += char(ref & 0xFF);
    return o;
}

// Reads our archive with plistutil and walks the graph by hand, so a mistake that our writer and
// reader share would still show. Our own reader gets its turn only at the end.
TEST(KeyedArchive, MaskListIsThePublishedGraphAsPlistutilReadsIt)
{
    const QByteArray archive = ArchivedDataWithRootObject(MaskList());
    ASSERT_TRUE(archive.startsWith("bplist00"));
    const std::string binPath = vorltest::TestRoot() + "/mask.bplist";
    const std::string xmlPath = vorltest::TestRoot() + "/mask.xml";
    vorltest::WriteFileBytes(binPath, std::vector<unsigned char>(archive.begin(), archive.end()));
    ASSERT_EQ(RunProcess("/usr/bin/plistutil", { "-i", binPath, "-o", xmlPath }), 0);
    const std::vector<unsigned char> xml = vorltest::ReadFileBytes(xmlPath);
    QString error;
    const PlistValue tree = PlistValue::FromXml(QByteArray(reinterpret_cast<const char*>(xml.data()), qsizetype(xml.size())), &error);
    ASSERT_TRUE(tree.isDictionary()) << error.toStdString();

    EXPECT_EQ(tree.value("$archiver").toString(), "NSKeyedArchiver");
    EXPECT_EQ(tree.value("$version").toInteger(), 100000);
    // Uid 1, because uid 0 is taken by "$null".
    EXPECT_EQ(tree.value("$top").value("root").toUid(), 1u);
    const PlistValue& objects = tree.value("$objects");
    ASSERT_GT(objects.count(), 1u);
    EXPECT_EQ(objects.at(0).toString(), "$null");

    // An instance names its class by uid, so the class record has to be looked up in "$objects"
    // like any other object.
    auto classOf = [&](const PlistValue& instance) { return objects.at(instance.value("$class").toUid()); };
    const PlistValue mutableArrayChain = [] {
        PlistValue chain = PlistValue::Array();
        chain.append("NSMutableArray");
        chain.append("NSArray");
        chain.append("NSObject");
        return chain;
    }();
    const PlistValue& root = objects.at(1);
    EXPECT_EQ(classOf(root).value("$classname").toString(), "NSMutableArray");
    EXPECT_EQ(classOf(root).value("$classes"), mutableArrayChain);
    const PlistValue& entries = root.value("NS.objects");
    ASSERT_EQ(entries.count(), 2u);
    std::vector<QStringList> shapes;
    for (std::size_t i = 0; i < entries.count(); ++i) {
        // The root's elements are uids as well, so each entry takes one more step through
        // "$objects", and so do its strings.
        const PlistValue& entry = objects.at(entries.at(i).toUid());
        EXPECT_EQ(classOf(entry).value("$classname").toString(), "NSMutableArray");
        EXPECT_EQ(classOf(entry).value("$classes"), mutableArrayChain);
        QStringList strings;
        const PlistValue& refs = entry.value("NS.objects");
        for (std::size_t k = 0; k < refs.count(); ++k)
            strings << objects.at(refs.at(k).toUid()).toString(); // plain strings
        shapes.push_back(strings);
    }
    EXPECT_EQ(shapes[0], QStringList({ "rectangle", "{{10, 20}, {30, 40}}" }));
    EXPECT_EQ(shapes[1], QStringList({ "freeForm", "{{1, 2}, {0, 0}}", "{{5, 2}, {0, 0}}", "{{3, 6}, {0, 0}}" }));

    ArchivedObject back;
    ASSERT_TRUE(UnarchiveObjectWithData(archive, MaskLimits(), back, &error)) << error.toStdString();
    EXPECT_EQ(back, MaskList());
}

TEST(KeyedArchive, DictionariesNumbersDataAndDatesRoundTrip)
{
    // Passing false asks for the immutable class, which is why the className checks below expect
    // NSArray and NSDictionary.
    ArchivedObject a = ArchivedObject::Array(false);
    a.append(ArchivedObject::Integer(1));
    a.append(ArchivedObject::Boolean(true));
    a.append(ArchivedObject::String("x"));
    ArchivedObject root = ArchivedObject::Dictionary(false);
    root.insert("a", a);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    root.insert("d", ArchivedObject::Data(QByteArray("\x00\xFF", 2)));
    // The half second shows that the fraction of a date survives the trip.
    root.insert("t", ArchivedObject::Date(786000000.5));
    root.insert("m", ArchivedObject::String("mutable", true));
    root.insert("n", ArchivedObject::Real(-2.25));
    root.insert("b", ArchivedObject::Data(QByteArray("abc"), true));
    root.insert("i", ArchivedObject::Integer(-7));

    const QByteArray archive = ArchivedDataWithRootObject(root);
    ArchivedObject back;
    QString error;
    ASSERT_TRUE(UnarchiveObjectWithData(archive, KeyedArchiveLimits(), back, &error)) << error.toStdString();
    EXPECT_EQ(back, root);
    EXPECT_EQ(back.className, "NSDictionary");
    EXPECT_EQ(back.objectForKey("a").className, "NSArray");
    EXPECT_EQ(back.objectForKey("t").value.toDate(), 786000000.5);

    // The mask reader instantiates arrays and strings only.
    EXPECT_FALSE(UnarchiveObjectWithData(archive, MaskLimits(), back, &error));
    // back still held the dictionary from the successful read above, so this shows that a refused
    // archive clears the output.
    EXPECT_TRUE(back.isNull());
}

// A property list handed over in a message archives as the archiver sees it:
// immutable containers unless asked otherwise, every scalar as its own kind,
// the key order kept; what no object can stand for is refused.
TEST(KeyedArchive, PropertyListValuesBecomeArchivedObjects)
{
    PlistValue kids = PlistValue::Array();
    kids.append(PlistValue("B"));
    kids.append(PlistValue("C"));
    PlistValue info = PlistValue::Dictionary();
    info.insert("name", PlistValue("Ann"));
    info.insert("kids", kids);
    info.insert("age", PlistValue::Integer(7));
    info.insert("paid", PlistValue::Real(12.5));
    info.insert("member", PlistValue::Boolean(true));
    info.insert("photo", PlistValue(QByteArray("\x00\x01", 2)));
    info.insert("when", PlistValue::Date(786000000));

    ArchivedObject expected = ArchivedObject::Dictionary(false);
    expected.insert("name", ArchivedObject::String("Ann"));
    ArchivedObject immutableKids = ArchivedObject::Array(false);
    immutableKids.append(ArchivedObject::String("B"));
    immutableKids.append(ArchivedObject::String("C"));
    expected.insert("kids", immutableKids);
    expected.insert("age", ArchivedObject::Integer(7));
    expected.insert("paid", ArchivedObject::Real(12.5));
    expected.insert("member", ArchivedObject::Boolean(true));
    expected.insert("photo", ArchivedObject::Data(QByteArray("\x00\x01", 2)));
    expected.insert("when", ArchivedObject::Date(786000000));

    QString error;
    const ArchivedObject converted = ArchivedObjectFromPlistValue(info, false, &error);
    EXPECT_EQ(converted, expected) << error.toStdString();
    // The keys have to come in the order they were inserted; sorted, "age" would be first.
    EXPECT_EQ(converted.keys, QStringList({ "name", "kids", "age", "paid", "member", "photo", "when" }));

    // Through the archiver and back unchanged.
    ArchivedObject back;
    ASSERT_TRUE(UnarchiveObjectWithData(ArchivedDataWithRootObject(converted), KeyedArchiveLimits(), back, &error))
        << error.toStdString();
    EXPECT_EQ(back, expected);

    // Asking for mutable reaches the nested containers too, as "kids" shows, but strings stay
    // NSString.
    const ArchivedObject mutableForm = ArchivedObjectFromPlistValue(info, true);
    EXPECT_EQ(mutableForm.className, "NSMutableDictionary");
    EXPECT_TRUE(mutableForm.objectForKey("kids").isMutableArray());
    EXPECT_EQ(mutableForm.objectForKey("name").className, "NSString");

    // A lone string is a root object like any other.
    EXPECT_EQ(ArchivedObjectFromPlistValue(PlistValue("x")), ArchivedObject::String("x"));

    PlistValue withUid = PlistValue::Dictionary();
    withUid.insert("ref", PlistValue::Uid(3));
    // Wrapping an empty array nine times makes ten levels. A limit of 5 refuses it, and a limit of
    // 10, checked last, still accepts it.
    PlistValue deep = PlistValue::Array();
    for (int i = 0; i < 9; ++i) {
        PlistValue outer = PlistValue::Array();
        outer.append(deep);
        deep = outer;
    }
    struct Refused {
        const char* what;
        PlistValue value;
        int maxDepth;
    };
    for (const Refused& c : { Refused { "nil", PlistValue(), 256 }, Refused { "a uid inside", withUid, 256 },
                              Refused { "deeper than allowed", deep, 5 } }) {
        // Cleared each time, so that a message left by the case before cannot pass for this one's.
        error.clear();
        EXPECT_TRUE(ArchivedObjectFromPlistValue(c.value, false, &error, c.maxDepth).isNull()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    EXPECT_FALSE(ArchivedObjectFromPlistValue(deep, false, nullptr, 10).isNull());
}

// Builds a graph in which objects are used more than once and one string is an object with a class
// of its own, then checks that each use decodes to the full value.
TEST(KeyedArchive, SharedUidsAndStringObjectsAsThePlatformWritesThemDecode)
{
    RawArchive raw;
    // 1 root array, 2 "rectangle", 3 an NS.string object, 4 its class,
    // 5 a shape entry holding 2 (shared) and 3, 6 the array class.
    const std::uint64_t rootUid = raw.Next();
    // The uids 5 and 6 are not added yet. They hold only as long as the Add calls below keep their
    // order, so a new object in between means renumbering the references.
    raw.Add(RawArchive::Instance({ 5, 5 }, 6));
    raw.Add(plist_new_string("rectangle"));
    plist_t text = plist_new_dict();
    plist_dict_set_item(text, "NS.string", plist_new_string("{{1, 2}, {3, 4}}"));
    plist_dict_set_item(text, "$class", plist_new_uid(4));
    raw.Add(text);
    raw.Class("NSMutableString", { "NSMutableString", "NSString", "NSObject" });
    // The plain string, uid 2, is used twice around the string object, uid 3, so position as well
    // as sharing is checked.
    raw.Add(RawArchive::Instance({ 2, 3, 2 }, 6));
    raw.Class("NSMutableArray", { "NSMutableArray", "NSArray", "NSObject" });

    ArchivedObject back;
    QString error;
    ASSERT_TRUE(UnarchiveObjectWithData(raw.Finish(rootUid), MaskLimits(), back, &error)) << error.toStdString();
    ASSERT_TRUE(back.isMutableArray());
    ASSERT_EQ(back.count(), 2u);
    // Both elements come from uid 5, so the loop expects the same three strings in each.
    for (const ArchivedObject& entry : back.elements) {
        ASSERT_TRUE(entry.isMutableArray());
        ASSERT_EQ(entry.count(), 3u);
        EXPECT_EQ(entry.at(0).toString(), "rectangle");
        EXPECT_EQ(entry.at(1).toString(), "{{1, 2}, {3, 4}}");
        EXPECT_EQ(entry.at(1).className, "NSMutableString");
        EXPECT_EQ(entry.at(2).toString(), "rectangle");
    }
}

// Each case damages an archive in one way and names part of the expected reason, so a refusal for
// some other cause fails the test.
TEST(KeyedArchive, HostileArchivesAreRefused)
{
    const QByteArray good = ArchivedDataWithRootObject(MaskList());
    struct Case {
        const char* name;
        const char* reason; // part of the reason given
        std::function<QByteArray()> make;
    };
    const std::vector<Case> cases = {
        { "archive nested 10,000 deep", "archive nested too deeply",
          [] {
              RawArchive raw;
              const std::uint64_t n = 10000;
              // The arrays take uids 1 to 10000, the string 10001 and the class 10002, so cls is n
              // + 2.
              const std::uint64_t cls = n + 2; // after the chain and its last string
              for (std::uint64_t i = 1; i <= n; ++i)
                  raw.Add(RawArchive::Instance({ i + 1 }, cls));
              raw.Add(plist_new_string("end"));
              raw.Class("NSMutableArray", { "NSMutableArray", "NSArray", "NSObject" });
              return raw.Finish(1);
          } },
        { "uid past the end", "outside its objects",
          [] {
              RawArchive raw;
              // The archive has only the uids 0 to 2, so 99 points at nothing.
              raw.Add(RawArchive::Instance({ 99 }, 2));
              raw.Class("NSMutableArray", { "NSMutableArray", "NSArray", "NSObject" });
              return raw.Finish(1);
          } },
        { "root past the end", "outside its objects", [] {
              RawArchive raw;
              raw.Add(plist_new_string("x"));
              return raw.Finish(7);
          } },
        { "array holding itself", "contains itself",
          [] {
              RawArchive raw;
              // The array is uid 1 and lists uid 1 as its element.
              raw.Add(RawArchive::Instance({ 1 }, 2));
              raw.Class("NSMutableArray", { "NSMutableArray", "NSArray", "NSObject" });
              return raw.Finish(1);
          } },
        { "two arrays holding each other", "contains itself",
          [] {
              RawArchive raw;
              // Uid 1 holds uid 2 and uid 2 holds uid 1, so the loop closes only on the second
              // step.
              raw.Add(RawArchive::Instance({ 2 }, 3));
              raw.Add(RawArchive::Instance({ 1 }, 3));
              raw.Class("NSMutableArray", { "NSMutableArray", "NSArray", "NSObject" });
              return raw.Finish(1);
          } },
        { "unknown class", "unknown class NSURL",
          [] {
              RawArchive raw;
              raw.Add(RawArchive::Instance({}, 2));
              raw.Class("NSURL", { "NSURL", "NSObject" });
              return raw.Finish(1);
          } },
        { "a number where only arrays and strings are accepted", "class NSNumber, which is not accepted",
          [] {
              RawArchive raw;
              raw.Add(RawArchive::Instance({ 2 }, 3));
              // A bare number in "$objects" has no class record; the reader counts it as an
              // NSNumber, which MaskLimits does not accept.
              raw.Add(plist_new_uint(5));
              raw.Class("NSMutableArray", { "NSMutableArray", "NSArray", "NSObject" });
              return raw.Finish(1);
          } },
        { "truncated file", "trailer", [good] { return good.left(good.size() / 2); } },
        { "last byte missing", "trailer", [good] { return good.left(good.size() - 1); } },
        { "not an archiver's archive", "not a keyed archive",
          [] {
              // A well-formed property list, so the refusal has to come from its contents and not
              // from its binary form.
              plist_t dict = plist_new_dict();
              plist_dict_set_item(dict, "$archiver", plist_new_string("Other"));
              char* bytes = nullptr;
              std::uint32_t length = 0;
              plist_to_bin(dict, &bytes, &length);
              QByteArray result(bytes, qsizetype(length));
              plist_to_bin_free(bytes);
              plist_free(dict);
              return result;
          } },
        { "string length field of 2^40", "damaged object 0",
          [] {
              QByteArray s;
              // 0x5F marks an ASCII string whose length follows as an integer, and 0x13 announces
              // that integer as eight bytes. They read 00 00 01 00 00 00 00 00, which is 2^40,
              // while just three characters follow.
              s += char(0x5F);
              s += char(0x13);
              for (int i = 7; i >= 0; --i)
                  s += char((std::uint64_t(1) << 40) >> (8 * i) & 0xFF);
              s += "abc";
              return RawBinaryPlist({ s }, 0, 1);
          } },
        { "property list nested 10,000 deep", "binary property list nested too deeply",
          [] {
              std::vector<QByteArray> objects;
              // Object i refers to object i + 1, and the last, number 10000, is an empty string
              // (0x50). Such numbers do not fit in one byte, hence the refSize of 2.
              for (std::uint64_t i = 0; i < 10000; ++i)
                  objects.push_back(OneRefArray(i + 1));
              objects.push_back(QByteArray(1, char(0x50)));
              return RawBinaryPlist(objects, 0, 2);
          } },
        { "property-list array holding itself", "refers to itself", [] { return RawBinaryPlist({ OneRefArray(0) }, 0, 2); } },
        { "property-list reference past the end", "bad reference", [] { return RawBinaryPlist({ OneRefArray(9) }, 0, 2); } },
        { "shared arrays unfolding beyond the file", "unfolds too far",
          [] {
              // Ten levels of arrays, each holding the next one 200 times.
              std::vector<QByteArray> objects;
              // 0xAF marks an array whose count follows, and 0x11 a two-byte integer, here 200.
              // Each level takes 404 bytes, so about 4 KB of arrays would unfold to 200^10,
              // roughly 10^23, values. No array contains itself, so a check for loops alone would
              // not stop it.
              for (std::uint64_t level = 0; level < 10; ++level) {
                  QByteArray o;
                  o += char(0xAF);
                  o += char(0x11);
                  o += char(0);
                  o += char(200);
                  for (int k = 0; k < 200; ++k) {
                      o += char(0);
                      o += char(level + 1);
                  }
                  objects.push_back(o);
              }
              objects.push_back(QByteArray(1, char(0x50)));
              return RawBinaryPlist(objects, 0, 2);
          } },
        { "larger than 1 MB", "larger than accepted",
          [] {
              ArchivedObject list = ArchivedObject::Array();
              // The temporary string lives until the statement ends, and Shape has made its
              // QString by then.
              list.append(Shape({ "rectangle", std::string(1100000, 'x').c_str() }));
              return ArchivedDataWithRootObject(list);
          } },
        { "one string shared more than 100,000 times", "too many objects",
          [] {
              RawArchive raw;
              // The file holds only four objects, so the limit has to count each visit to the
              // shared string and not the stored objects.
              raw.Add(RawArchive::Instance(std::vector<std::uint64_t>(100001, 2), 3));
              raw.Add(plist_new_string("x"));
              raw.Class("NSMutableArray", { "NSMutableArray", "NSArray", "NSObject" });
              return raw.Finish(1);
          } },
        { "empty", "not a binary property list", [] { return QByteArray(); } },
        { "XML instead of binary", "not a binary property list", [] { return QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts out filled, so that the isNull check proves the reader cleared it.
        ArchivedObject out = ArchivedObject::String("left over");
        QString error;
        EXPECT_FALSE(UnarchiveObjectWithData(c.make(), MaskLimits(), out, &error));
        EXPECT_TRUE(out.isNull());
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}

// Reads rectangle strings, well formed and not, then writes rectangles and reads them back.
TEST(GeometryStrings, RectanglesReadAndWriteAsThePlatformDoes)
{
    struct ReadCase {
        const char* text;
        float x, y, w, h;
    };
    // The third row mixes odd spacing, signs and an exponent: 2e1 reads as 20. A text that does
    // not hold a whole rectangle gives zeros throughout, so in "{{1, 2}, {3}}" even the valid 1
    // and 2 are dropped.
    const ReadCase reads[] = {
        { "{{10, 20}, {30, 40}}", 10, 20, 30, 40 },
        { "{{10.6, 20.4}, {30.5, 40.5}}", 10.6f, 20.4f, 30.5f, 40.5f },
        { " { {-1.5 ,2e1},{+0,0} } ", -1.5f, 20, 0, 0 },
        { "", 0, 0, 0, 0 },
        { "rectangle", 0, 0, 0, 0 },
        { "{{1, 2}, {3}}", 0, 0, 0, 0 },
        { "{{a, b}, {c, d}}", 0, 0, 0, 0 },
    };
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.text);
        const NSRect r = NSRectFromString(c.text);
        EXPECT_EQ(r.origin.x, c.x);
        EXPECT_EQ(r.origin.y, c.y);
        EXPECT_EQ(r.size.width, c.w);
        EXPECT_EQ(r.size.height, c.h);
    }
    // Values a float cannot hold, and NaN, read without undefined behaviour.
    const NSRect huge = NSRectFromString("{{1e30, nan}, {1e40, -1e400}}");
    EXPECT_EQ(huge.origin.x, 1e30f);
    EXPECT_TRUE(std::isnan(huge.origin.y));
    // 1e40 is above the largest float, about 3.4e38, so it becomes infinity; -1e400 is beyond a
    // double too and keeps its sign.
    EXPECT_TRUE(std::isinf(huge.size.width) && huge.size.width > 0);
    EXPECT_TRUE(std::isinf(huge.size.height) && huge.size.height < 0);

    // The float nearest 10.6 is really about 10.6000004, and the text must still say 10.6.
    EXPECT_EQ(NSStringFromRect(CGRectMake(10.6f, 20.4f, 30.5f, 40.5f)), "{{10.6, 20.4}, {30.5, 40.5}}");
    EXPECT_EQ(NSStringFromRect(CGRectMake(1, 2, 0, 0)), "{{1, 2}, {0, 0}}");
    // Values with awkward fractions and sizes far apart. The comparisons are exact, so the text
    // has to carry enough digits to give back the very same floats.
    const NSRect odd = CGRectMake(0.1f, -1234.567f, 1e-7f, 3e9f);
    const NSRect back = NSRectFromString(NSStringFromRect(odd));
    EXPECT_EQ(back.origin.x, odd.origin.x);
    EXPECT_EQ(back.origin.y, odd.origin.y);
    EXPECT_EQ(back.size.width, odd.size.width);
    EXPECT_EQ(back.size.height, odd.size.height);
}

} // namespace
