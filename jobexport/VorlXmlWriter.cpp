/*
 * Builds XML in one growing string, mString, and saves it to a file or leaves it there for the
 * caller. A header method replaces the string, further methods append elements, and a closing
 * method goes through endAndWrite, which adds the end tag of "data" and writes the file.
 * Property-list values pass through processValue, which recurses by way of convertDictionary and
 * convertArray and shares the depth in _indentCount. Dictionary keys starting with "@" become
 * attributes of the enclosing element. Some elements are opened by one method and closed by
 * another, so the order of calls is the caller's duty.
 */
#include "jobexport/VorlXmlWriter.h"

#include "base/AtomicFile.h"
#include "base/MacDates.h"
#include "files/Folders.h"
#include "framework/Alerts.h"
#include "jobexport/ProcessorSettings.h"
#include "system/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <charconv>
#include <cstring>

// Holds no line break of its own: the document methods add a line feed, the request bodies of
// doStartConversion3 CR and LF.
const QString VorlXmlWriter::XmlVersion1_0Header =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
const QString VorlXmlWriter::mainXmlKeyName = QStringLiteral("data");
// A printf format for the elements of arrays that have no entry in mLookupArrayName. convertArray
// fills in a count from 0: item0, item1 and so on.
const char* const VorlXmlWriter::genericItemNameFormat = "item%i";

namespace {

// Null until SetXmlTrialParser is called. doEndXML loads it once into a local, so the pointer it
// tests is the one it calls even if another thread changes it in between.
std::atomic<XmlTrialParser> gTrialParser { nullptr };

// The text a value gives where a format puts it ("%@"): strings as they are,
// numbers in their usual form, a missing value as "(null)".
QString valueText(const PlistValue& value)
{
    // Booleans share the integer path and so come out as numbers, not as words. Dates, data,
    // arrays and dictionaries have no text here and give an empty string; processValue writes
    // dates through dateText instead.
    switch (value.type()) {
    case PlistValue::Type::Null:
        return QStringLiteral("(null)");
    case PlistValue::Type::String:
        return value.toString();
    case PlistValue::Type::Integer:
    case PlistValue::Type::Boolean:
        return QString::number(value.toInteger());
    case PlistValue::Type::Real:
        // Fifteen significant digits hide the binary rounding of a double: 0.1 gives "0.1", not
        // "0.10000000000000001".
        return QString::number(value.toReal(), 'g', 15);
    default:
        return QString();
    }
}

QString escapedValue(const PlistValue& value)
{
    return EscapeXmlText(valueText(value));
}

// A date in its standard text form, "2001-01-01 00:00:00 +0000".
QString dateText(double secondsSince2001)
{
    // The reference is in UTC so that the text agrees with the fixed "+0000" whatever the
    // machine's time zone. Fractions of a second are cut off by the format: 86400.5 gives
    // "2001-01-02 00:00:00 +0000".
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime when = reference.addMSecs(qint64(secondsSince2001 * 1000.0));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// A coordinate in its shortest form, as the rectangle text gives it.
QString shortestNumber(const PlistValue& value)
{
    // Narrowing to float comes first, so that to_chars looks for the shortest digits that read
    // back as the same float: the double 0.1 gives "0.1". Text that is no number counts as 0.
    // Neither step depends on the user's locale, so the decimal sign stays a point.
    const float number = value.isString() ? value.toString().trimmed().toFloat() : float(value.toReal());
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// "{{x, y}, {w, h}}" of the dictionary's box.
QString frameText(const PlistValue& object)
{
    // A box at 10, 20 that is 100 wide and 50.5 high gives "{{10, 20}, {100, 50.5}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(shortestNumber(object.value(QStringLiteral("startx"))), shortestNumber(object.value(QStringLiteral("starty"))),
            shortestNumber(object.value(QStringLiteral("width"))), shortestNumber(object.value(QStringLiteral("height"))));
}

bool isPrintToFilePrinter(short printerType)
{
    // Both ends of the two ranges count: 25 to 28 and 49 to 52. The answer decides which of its
    // two destination forms writeOutputHeader writes.
    return (printerType >= 25 && printerType <= 28) || (printerType >= 49 && printerType <= 52);
}

} // namespace

namespace {

// Characters an XML 1.0 document cannot hold: the control characters other
// than tab, line feed and carriage return (a barcode scanner's GS among
// them), U+FFFE, U+FFFF and halves of surrogate pairs that stand alone.
bool ForbiddenInXml(const QString& text, qsizetype at)
{
    const char16_t c = text.at(at).unicode();
    if (c < 0x20)
        return c != 0x09 && c != 0x0A && c != 0x0D;
    if (c == 0xFFFE || c == 0xFFFF)
        return true;
    // Characters beyond U+FFFF take two units, and the caller asks about each unit by itself. The
    // high half looks one unit ahead and the low half one back, so both halves of a proper pair
    // pass, and the bounds are tested before the neighbour is read.
    if (QChar::isHighSurrogate(c))
        return at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(c))
        return at == 0 || !text.at(at - 1).isHighSurrogate();
    return false;
}

} // namespace

// Serves texts and attribute values alike, which is why the double quote is replaced too.
// Forbidden characters are dropped without a sign. Apply it just once to a value: a second pass
// would turn "&amp;" into "&amp;amp;".
QString EscapeXmlText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        // A reader turns these into spaces in attributes and CR into LF in
        // texts; as references they read back as written.
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("&#9;");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("&#10;");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("&#13;");
        else if (!ForbiddenInXml(text, at))
            out += c;
    }
    return out;
}

void SetXmlTrialParser(XmlTrialParser parser)
{
    // Storing null switches the trial parse in doEndXML off again.
    gTrialParser.store(parser);
}

VorlXmlWriter::VorlXmlWriter()
{
    // Maps an array's key to the name of its elements. An array under "userdataxx" gets "user"
    // elements; other keys fall back to genericItemNameFormat. A new named array needs just
    // another entry here.
    mLookupArrayName = PlistValue::Dictionary();
    mLookupArrayName.insert(QStringLiteral("userdataxx"), QStringLiteral("user"));
}

// ---------------------------------------------------------------------------
// Generic conversion

bool VorlXmlWriter::putTabsWithIndexCount(int count)
{
    for (int i = 0; i < count; ++i)
        mString += QLatin1Char('\t');
    return true;
}

// A key may carry attributes after its first space, and an end tag must not repeat them: a key
// such as template id="layout1" is closed with "template".
QString VorlXmlWriter::getEndElementKeyName(const QString& key)
{
    const qsizetype space = key.indexOf(QLatin1Char(' '));
    return space < 0 ? key : key.left(space);
}

// Turns the "@" keys into name="value" pairs with spaces between them. With changeable set, they
// are also removed, so that the caller's later look at the dictionary sees content alone. Anything
// but a dictionary gives an empty text.
QString VorlXmlWriter::takeAttributes(PlistValue& dictionary, bool changeable)
{
    QString text;
    if (!dictionary.isDictionary())
        return text;
    // The keys are gathered before anything is changed. The first loop only reads and the second
    // only removes, so an attribute with a null value is left out of the text but still taken from
    // the dictionary.
    QStringList attributeKeys;
    for (const QString& key : dictionary.keys())
        if (key.startsWith(QLatin1Char('@')))
            attributeKeys.append(key);
    for (const QString& key : attributeKeys) {
        const PlistValue& value = dictionary.value(key);
        if (value.isNull())
            continue;
        const QString valueString = valueText(value);
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        // mid(1) drops the "@": the key "@id" with the value 5 gives id="5".
        text += key.mid(1) + QStringLiteral("=\"") + EscapeXmlText(valueString) + QLatin1Char('"');
    }
    for (const QString& key : attributeKeys) {
        if (changeable)
            dictionary.remove(key);
        else
            NSLog("Unable to remove key for object class = [NSDictionary]");
    }
    return text;
}

QString VorlXmlWriter::getAttributes(PlistValue& dictionary)
{
    // The overload for a dictionary that may be changed: its "@" keys are gone afterwards, so a
    // second call would give an empty text.
    return takeAttributes(dictionary, true);
}

QString VorlXmlWriter::getAttributes(const PlistValue& dictionary)
{
    // The const overload works on a copy and leaves the caller's "@" keys in place; takeAttributes
    // logs a line for each key it did not remove.
    PlistValue copy = dictionary;
    return takeAttributes(copy, false);
}

// The one place where a value's type picks its element. Containers come back here for each of
// their children, so a new value type needs a case in this switch alone. False is returned for a
// null value only.
bool VorlXmlWriter::processValue(PlistValue& value, const QString& key, bool changeable)
{
    if (value.isNull()) {
        NSLog("Inside VorlXmlWriter => processEachObject...obj is NIL ???");
        return false;
    }
    // An attribute of the enclosing element, written with its start tag.
    if (value.isString() && key.startsWith(QLatin1Char('@')))
        return true;
    // Written after the two early returns, so that a null or an attribute leaves no stray tabs.
    // convertDictionary and convertArray rely on these tabs and begin directly with their start
    // tag.
    putTabsWithIndexCount(_indentCount);
    switch (value.type()) {
    case PlistValue::Type::String:
        mString += QLatin1Char('<') + key + QLatin1Char('>') + EscapeXmlText(value.toString()) + QStringLiteral("</")
            + getEndElementKeyName(key) + QStringLiteral(">\r\n");
        break;
    case PlistValue::Type::Dictionary:
        convertDictionary(value, key, changeable);
        break;
    case PlistValue::Type::Array:
        // An empty array gets no element; only the tabs written above remain.
        if (value.count() > 0)
            convertArray(value, key, changeable);
        break;
    case PlistValue::Type::Date:
        mString += QLatin1Char('<') + key + QLatin1Char('>') + dateText(value.toDate()) + QStringLiteral("</") + key
            + QStringLiteral(">\r\n");
        break;
    default:
        // Numbers, data and the like have no element: the tabs stay alone.
        break;
    }
    return true;
}

bool VorlXmlWriter::processEachObject(PlistValue& value, const QString& key)
{
    // Changes the caller's value: "@" keys of a dictionary, and of dictionaries directly nested in
    // it, are taken out as they are written.
    return processValue(value, key, true);
}

bool VorlXmlWriter::processEachObject(const PlistValue& value, const QString& key)
{
    // The copy keeps the caller's value untouched; passing false also leaves the "@" keys in the
    // copy.
    PlistValue copy = value;
    return processValue(copy, key, false);
}

// Writes one element with the dictionary's attributes in the start tag and its other entries as
// children one level deeper. processValue has already written the tabs before the start tag; the
// ones before the end tag are written here.
bool VorlXmlWriter::convertDictionary(PlistValue& dictionary, const QString& key, bool changeable)
{
    // A null key writes nothing and still counts as success, so the result does not tell whether
    // an element was written.
    if (key.isNull())
        return true;
    const QString attributes = takeAttributes(dictionary, changeable);
    if (!attributes.isEmpty())
        mString += QLatin1Char('<') + key + QLatin1Char(' ') + attributes + QStringLiteral(">\r\n");
    else
        mString += QLatin1Char('<') + key + QStringLiteral(">\r\n");
    ++_indentCount;
    // After its attributes are taken out, a dictionary of "@id" = "5" and "text" = "Hello" has one
    // string left. That string becomes the element's content and its key "text" is not written.
    // Without attributes the same single string becomes a child element named "text".
    if (!attributes.isEmpty() && dictionary.count() == 1 && dictionary.valueAt(0).isString()) {
        // Text content on its own line.
        putTabsWithIndexCount(_indentCount);
        mString += EscapeXmlText(dictionary.valueAt(0).toString()) + QStringLiteral("\r\n");
    } else {
        const QStringList keys = dictionary.keys();
        for (std::uint16_t i = 0; i < std::uint16_t(keys.size()); ++i) {
            // The child is a copy, so attributes taken from it must be put back into the parent by
            // hand, which the insert below does for dictionaries. The keys were listed before the
            // loop, so the insert does not disturb the walk.
            PlistValue child = dictionary.value(keys.at(i));
            processValue(child, keys.at(i), changeable);
            if (changeable && child.isDictionary())
                dictionary.insert(keys.at(i), child);
        }
    }
    // The depth must drop before the tabs are written, so that the end tag lines up with the start
    // tag. Each method that raises _indentCount lowers it again, as no header method resets it.
    --_indentCount;
    putTabsWithIndexCount(_indentCount);
    mString += QStringLiteral("</") + getEndElementKeyName(key) + QStringLiteral(">\r\n");
    return true;
}

bool VorlXmlWriter::convertDictionaryToXml(PlistValue& dictionary, const QString& key)
{
    // Works on the caller's dictionary itself and removes its "@" keys.
    return convertDictionary(dictionary, key, true);
}

bool VorlXmlWriter::convertDictionaryToXml(const PlistValue& dictionary, const QString& key)
{
    // Works on a copy, so the caller's dictionary keeps its "@" keys.
    PlistValue copy = dictionary;
    return convertDictionary(copy, key, false);
}

// Writes a dictionary's entries without an element around them, for callers that write their own
// start and end tag. A start tag appears here only when the dictionary has attributes. Own lines
// end in a line feed, while the children, written by processValue, end in CR and LF.
bool VorlXmlWriter::convertDictionaryNoKeyName(PlistValue& dictionary, const QString& key, bool changeable)
{
    const QString attributes = takeAttributes(dictionary, changeable);
    if (!attributes.isEmpty())
        mString += QLatin1Char('<') + key + QLatin1Char(' ') + attributes + QStringLiteral(">\n");
    ++_indentCount;
    if (!attributes.isEmpty() && dictionary.count() == 1 && dictionary.valueAt(0).isString()) {
        putTabsWithIndexCount(_indentCount);
        mString += EscapeXmlText(dictionary.valueAt(0).toString()) + QStringLiteral("\n");
    } else {
        const QStringList keys = dictionary.keys();
        for (std::uint16_t i = 0; i < std::uint16_t(keys.size()); ++i) {
            // Each child is a copy that is not put back, so attributes taken from nested
            // dictionaries stay in the caller's dictionary, unlike in convertDictionary.
            PlistValue child = dictionary.value(keys.at(i));
            processValue(child, keys.at(i), changeable);
        }
    }
    --_indentCount;
    // The caller writes the end tag after these tabs.
    putTabsWithIndexCount(_indentCount);
    return true;
}

bool VorlXmlWriter::convertDictionaryToXmlNoKeyName(PlistValue& dictionary, const QString& key)
{
    return convertDictionaryNoKeyName(dictionary, key, true);
}

bool VorlXmlWriter::convertDictionaryToXmlNoKeyName(const PlistValue& dictionary, const QString& key)
{
    PlistValue copy = dictionary;
    return convertDictionaryNoKeyName(copy, key, false);
}

// Writes an element for the array and one inside it for each entry. The array itself is not
// changed even with changeable set, since every entry is copied before it is converted.
bool VorlXmlWriter::convertArray(const PlistValue& array, const QString& key, bool changeable)
{
    const QString itemName = mLookupArrayName.value(key).toString();
    if (key.isNull())
        return true;
    mString += QLatin1Char('<') + key + QStringLiteral(">\r\n");
    ++_indentCount;
    std::uint16_t counter = 0;
    for (std::size_t i = 0; i < array.count(); ++i) {
        PlistValue item = array.at(i);
        // The strings "a" and "b" under a key without a lookup entry become item0 and item1; under
        // "userdataxx" both become "user". The count goes up for unnamed entries only and starts
        // at 0 for each array, nested ones included.
        const QString name = itemName.isEmpty() ? QString::asprintf(genericItemNameFormat, int(counter++)) : itemName;
        processValue(item, name, changeable);
    }
    --_indentCount;
    putTabsWithIndexCount(_indentCount);
    mString += QStringLiteral("</") + getEndElementKeyName(key) + QStringLiteral(">\r\n");
    return true;
}

bool VorlXmlWriter::convertArrayToXml(const PlistValue& array, const QString& key)
{
    return convertArray(array, key, false);
}

// Takes a description of up to three entries: "dictionary" is the content, "mainXmlKeyName" the
// root element's name and "attributes" the root's attributes. Without a root name the content's
// entries stand side by side with no element around them, and the attributes are not used.
bool VorlXmlWriter::convertDictionaryToXml33(const PlistValue& description)
{
    PlistValue content = description.value(QStringLiteral("dictionary"));
    // The one case that fails; nothing has been added to mString by then.
    if (content.isNull()) {
        NSLog("Inside VorlXmlWriter => convertDictionaryToXml33...NO keys Passed...");
        return false;
    }
    const QString rootName = description.value(QStringLiteral("mainXmlKeyName")).toString();
    const PlistValue rootAttributes = description.value(QStringLiteral("attributes"));
    if (!rootName.isEmpty()) {
        NSLog("Assigning rootElementName = %s", qUtf8Printable(rootName));
        // Taken out of the copy held in content, so the loop over the entries below does not meet
        // them again and the caller's description stays as it was.
        QString text = takeAttributes(content, true);
        for (std::size_t i = 0; i < rootAttributes.count(); ++i) {
            if (i > 0)
                text += QLatin1Char(' ');
            // Root attribute values stand without quotes, as the services read them.
            text += rootAttributes.keyAt(i) + QLatin1Char('=') + escapedValue(rootAttributes.valueAt(i));
        }
        if (text.size() > 1)
            mString += QLatin1Char('<') + rootName + QLatin1Char(' ') + text + QLatin1Char('>');
        else
            mString += QLatin1Char('<') + rootName + QLatin1Char('>');
        mString += QStringLiteral("\r\n");
        ++_indentCount;
    }
    // Content of another type gives a root element without children, and the result is still true.
    if (content.isDictionary()) {
        const QStringList keys = content.keys();
        for (const QString& key : keys) {
            PlistValue child = content.value(key);
            processValue(child, key, true);
        }
    }
    if (!rootName.isEmpty()) {
        --_indentCount;
        putTabsWithIndexCount(_indentCount);
        mString += QStringLiteral("</") + getEndElementKeyName(rootName) + QStringLiteral(">\r\n");
    }
    return true;
}

bool VorlXmlWriter::convertDictionaryToXml3(const PlistValue& description)
{
    return convertDictionaryToXml33(description);
}

// ---------------------------------------------------------------------------
// Documents

bool VorlXmlWriter::doWriteHeader()
{
    // Assigning instead of appending drops what an earlier document left, so one writer can serve
    // several documents in turn. The "data" element stays open until endAndWrite closes it.
    mString = XmlVersion1_0Header + QStringLiteral("\n<data>\n");
    return true;
}

bool VorlXmlWriter::doWriteVorlHeader()
{
    // Differs from doWriteHeader only in the root's type and version. The end tag is the same, so
    // the same closing methods fit.
    mString = XmlVersion1_0Header + QStringLiteral("\n<data type=\"vorl_job\" version=\"1.0\">\n");
    return true;
}

bool VorlXmlWriter::doStartConversion3(const PlistValue& description)
{
    // The body of a request: the caller takes it from mString. No copy is
    // written anywhere (the bodies carry passwords and location codes).
    mString = XmlVersion1_0Header + QStringLiteral("\r\n");
    // When this returns false because the description has no "dictionary", mString holds the XML
    // header alone.
    return convertDictionaryToXml3(description);
}

// Converts and saves in one go. processValue writes the "data" element complete with its end tag,
// so no closing method may follow: it would add a second end tag.
bool VorlXmlWriter::doStartConversion(const PlistValue& dictionary)
{
    mString = XmlVersion1_0Header + QStringLiteral("\n");
    PlistValue copy = dictionary;
    processValue(copy, mainXmlKeyName, true);
    const QString folder = QString::fromStdString(ExchangeFolderPath());
    QDir().mkpath(folder);
    // The length handed on must be that of the UTF-8 bytes, not of the string: "é" is one
    // character but two bytes.
    const QByteArray bytes = mString.toUtf8();
    int error = 0;
    if (!WriteFileAtomically((folder + QStringLiteral("/xmlFile.xml")).toStdString(), bytes.constData(),
            std::size_t(bytes.size()), 0644, &error)) {
        NSLog("error = %s", std::strerror(error));
        return false;
    }
    return true;
}

bool VorlXmlWriter::doWritePrintID(const QString& printID)
{
    // The prefix belongs to the element's text: the ID "42" is written as PRNT42.
    mString += QStringLiteral("\t<printid>PRNT") + EscapeXmlText(printID) + QStringLiteral("</printid>\n");
    return true;
}

// Writes the image element and then opens an inline package with its template, leaving the package
// open. The output elements go inside it, and doWriteEndPackage must close it. The canvas name
// serves both as the package's id and as the template's file path.
bool VorlXmlWriter::doWriteCanvasInfo(const PlistValue& job)
{
    auto line = [this](const char* format, const PlistValue& value) {
        mString += QString::fromLatin1(format).arg(escapedValue(value));
    };
    // Two different tests decide on the optional elements: notEmpty leaves out a key whose text is
    // empty, while present writes the element as soon as the key is there, even with an empty
    // text.
    auto notEmpty = [&job](const char* key) { return !job.value(QString::fromLatin1(key)).toString().isEmpty(); };
    auto present = [&job](const char* key) { return job.contains(QString::fromLatin1(key)); };

    mString += QStringLiteral("\t<image1>\n");
    line("\t\t<filepath>%1</filepath>\n", job.value(QStringLiteral("imagePath")));
    if (notEmpty("croprect"))
        line("\t\t<croprect>%1</croprect>\n", job.value(QStringLiteral("croprect")));
    if (present("croppedDestinationRect"))
        line("\t\t<croppeddestrect>%1</croppeddestrect>\n", job.value(QStringLiteral("croppedDestinationRect")));
    if (present("maxDestinationRect"))
        line("\t\t<maxdestrect>%1</maxdestrect>\n", job.value(QStringLiteral("maxDestinationRect")));
    if (notEmpty("radians"))
        line("\t\t<rotation>%1</rotation>\n", job.value(QStringLiteral("radians")));
    if (present("degrees"))
        line("\t\t<degrees>%1</degrees>\n", job.value(QStringLiteral("degrees")));
    if (notEmpty("CKpath"))
        line("\t\t<template>%1</template>\n", job.value(QStringLiteral("CKpath")));
    mString += QStringLiteral("\t</image1>\n");
    // The layout id is fixed at 1 here, so the outputs that follow should be written with
    // layoutIndex 1 to refer to it.
    line("\t<package type=\"inline\" id=\"%1\">\n", job.value(QStringLiteral("canvas")));
    mString += QStringLiteral("\t<template id=\"layout1\">\n");
    line("\t\t<filepath>%1</filepath>\n", job.value(QStringLiteral("canvas")));
    mString += QStringLiteral("\t</template>\n");
    return true;
}

bool VorlXmlWriter::doWriteCanvasInfo(const QString& path, const QString& CKpath, const QString& canvas,
    const QString& croprect, const QString& rotation)
{
    // The form for plain strings. It writes the same image and leaves the same package open, but
    // knows no destination rectangles and no degrees. Empty crop, rotation and template texts
    // leave their elements out.
    mString += QStringLiteral("\t<image1>\n");
    mString += QStringLiteral("\t\t<filepath>%1</filepath>\n").arg(EscapeXmlText(path));
    if (!croprect.isEmpty())
        mString += QStringLiteral("\t\t<croprect>%1</croprect>\n").arg(EscapeXmlText(croprect));
    if (!rotation.isEmpty())
        mString += QStringLiteral("\t\t<rotation>%1</rotation>\n").arg(EscapeXmlText(rotation));
    if (!CKpath.isEmpty())
        mString += QStringLiteral("\t\t<template>%1</template>\n").arg(EscapeXmlText(CKpath));
    mString += QStringLiteral("\t</image1>\n");
    mString += QStringLiteral("\t<package type=\"inline\" id=\"%1\">\n").arg(EscapeXmlText(canvas));
    mString += QStringLiteral("\t<template id=\"layout1\">\n");
    mString += QStringLiteral("\t\t<filepath>%1</filepath>\n").arg(EscapeXmlText(canvas));
    mString += QStringLiteral("\t</template>\n");
    return true;
}

// Writes a package that is closed again at the end, so unlike after doWriteCanvasInfo no
// doWriteEndPackage may follow.
bool VorlXmlWriter::doWritePackageInfo(const PlistValue& job)
{
    auto text = [&job](const char* key) { return job.value(QString::fromLatin1(key)).toString(); };
    const PlistValue upc = job.value(QStringLiteral("packupc"));
    const QString name = escapedValue(job.value(QStringLiteral("packname")));
    if (upc.isNull() || upc.toString() == QLatin1String("???"))
        mString += QStringLiteral("\t<package id=\"%1\" name=\"%2\">\n").arg(name, name);
    else
        mString += QStringLiteral("\t<package id=\"%1\" name=\"%2\" plucode=\"%3\">\n")
                       .arg(escapedValue(upc), name, escapedValue(upc));
    if (job.contains(QStringLiteral("printpackageqty")))
        mString += QStringLiteral("\t<quantity>%1</quantity>\n").arg(escapedValue(job.value(QStringLiteral("printpackageqty"))));
    else
        mString += QStringLiteral("\t<quantity>1</quantity>\n");
    mString += QStringLiteral("\t<image1>\n");
    mString += QStringLiteral("\t\t<filepath>%1</filepath>\n").arg(escapedValue(job.value(QStringLiteral("imagePath"))));
    // The job's key on the left, the element's name on the right; the elements come out in this
    // order. The reader's names differ from the job's in all pairs but croprect and degrees.
    const std::pair<const char*, const char*> optional[] = {
        { "croprect", "croprect" },
        { "croppedDestinationRect", "croppeddestrect" },
        { "maxDestinationRect", "maxdestrect" },
        { "radians", "rotation" },
        { "degrees", "degrees" },
        { "CKpath", "template" },
    };
    for (const auto& [key, element] : optional) {
        // All six are left out when their text is empty, while doWriteCanvasInfo writes three of
        // them whenever the key is there.
        const QString value = text(key);
        if (!value.isEmpty())
            mString += QStringLiteral("\t\t<%1>%2</%1>\n").arg(QString::fromLatin1(element), EscapeXmlText(value));
    }
    mString += QStringLiteral("\t</image1>\n");
    mString += QStringLiteral("\t</package>\n");
    return true;
}

bool VorlXmlWriter::doWritePackageInfo(const QString& packageID, const QString& packageName, const QString& path,
    const QString& CKpath, const QString& cropRect, const QString& rotation)
{
    // The comparison ignores case: "Wallet" and "WALLET" count as equal, and then the id is used
    // for both attributes and no plucode is written. Only an id that differs from the name is
    // taken for a product code.
    if (packageID.compare(packageName, Qt::CaseInsensitive) != 0)
        mString += QStringLiteral("\t<package id=\"%1\" name=\"%2\" plucode=\"%1\">\n")
                       .arg(EscapeXmlText(packageID), EscapeXmlText(packageName));
    else
        mString += QStringLiteral("\t<package id=\"%1\" name=\"%1\">\n").arg(EscapeXmlText(packageID));
    mString += QStringLiteral("\t<quantity>1</quantity>\n");
    mString += QStringLiteral("\t<image1>\n");
    mString += QStringLiteral("\t\t<filepath>%1</filepath>\n").arg(EscapeXmlText(path));
    if (!cropRect.isEmpty())
        mString += QStringLiteral("\t\t<croprect>%1</croprect>\n").arg(EscapeXmlText(cropRect));
    if (!rotation.isEmpty())
        mString += QStringLiteral("\t\t<rotation>%1</rotation>\n").arg(EscapeXmlText(rotation));
    if (!CKpath.isEmpty())
        mString += QStringLiteral("\t\t<template>%1</template>\n").arg(EscapeXmlText(CKpath));
    mString += QStringLiteral("\t</image1>\n");
    mString += QStringLiteral("\t</package>\n");
    return true;
}

// Writes a whole output element, end tag included, in one of two forms: a file destination or a
// printer destination. The entries come from MyCreateOutputDictionary for printers, and from
// AddPrintToFileSetSettings and getPrintToFileFolderPath for files, along with further keys such
// as "whattoprint" and "quantity".
bool VorlXmlWriter::writeOutputHeader(short printerType, int layoutIndex, const PlistValue& output)
{
    auto present = [&output](const char* key) { return output.contains(QString::fromLatin1(key)); };
    auto value = [&output](const char* key) { return escapedValue(output.value(QString::fromLatin1(key))); };
    auto line = [&](const char* format, const char* key) { mString += QString::fromLatin1(format).arg(value(key)); };
    // Points to the template to print: layoutIndex 2 gives a layout2 node, which matches the
    // template id "layout2" that writeTemplateLineItemWithPathString writes for the same index.
    const QString layoutLine = QStringLiteral("\t\t<layout%1 type=\"node\"/>\n").arg(layoutIndex);

    // The file form ends with its own return. It has no size attribute and checks each key first,
    // so entries that do not apply simply have no element.
    if (isPrintToFilePrinter(printerType)) {
        mString += QStringLiteral("\t<output>\n");
        if (present("whattoprint"))
            line("\t\t<whattoprint>%1</whattoprint>\n", "whattoprint");
        if (present("quantity"))
            line("\t\t<quantity>%1</quantity>\n", "quantity");
        if (present("isferrotabprint"))
            line("\t\t<isferrotabprint>%1</isferrotabprint>\n", "isferrotabprint");
        if (present("ferrotabprefixes"))
            line("\t\t<ferrotabprefixes>%1</ferrotabprefixes>\n", "ferrotabprefixes");
        mString += layoutLine;
        mString += QStringLiteral("\t\t<destination type=\"filepath\">\n");
        if (present("filepath"))
            line("\t\t\t<filepath>%1</filepath>\n", "filepath");
        if (present("quantity"))
            line("\t\t\t<copies>%1</copies>\n", "quantity");
        // For this key and the next two only the presence counts. The value is not read and YES is
        // written, so a caller that wants the option off must leave the key out.
        if (present("saveoriginalfileasis"))
            mString += QStringLiteral("\t\t\t<saveoriginalfileasis>YES</saveoriginalfileasis>\n");
        if (present("savecktemplateasis"))
            mString += QStringLiteral("\t\t\t<savecktemplateasis>YES</savecktemplateasis>\n");
        if (present("savescaledoriginal"))
            mString += QStringLiteral("\t\t\t<savescaledoriginal>YES</savescaledoriginal>\n");
        mString += QStringLiteral("\t\t\t<filename>originalimagename</filename>\n");
        // These keys are also the element names, so one loop writes them all in this order.
        // "uploadsite", for instance, is there for output format 10 only and is skipped otherwise.
        for (const char* key : { "resize", "itempath", "limitsize", "uploadsite", "createsubfolder",
                 "subfoldergrandparent", "subfolderparent", "subfoldercustomer" }) {
            if (present(key))
                mString += QStringLiteral("\t\t\t<%1>%2</%1>\n").arg(QString::fromLatin1(key), value(key));
        }
        mString += QStringLiteral("\t\t</destination>\n");
        mString += QStringLiteral("\t</output>\n");
        return true;
    }

    // The size, "whattoprint", "quantity", "printer" and "mediaType" are written without a check
    // in this form; a missing one would read "(null)", so the caller has to supply them.
    line("\t<output size=\"%1\">\n", "outputSize");
    line("\t\t<whattoprint>%1</whattoprint>\n", "whattoprint");
    line("\t\t<quantity>%1</quantity>\n", "quantity");
    if (present("isferrotabprint"))
        line("\t\t<isferrotabprint>%1</isferrotabprint>\n", "isferrotabprint");
    if (present("ferrotabprefixes"))
        line("\t\t<ferrotabprefixes>%1</ferrotabprefixes>\n", "ferrotabprefixes");
    mString += layoutLine;
    line("\t\t<destination type=\"printer\" name=\"%1\">\n", "printer");
    if (present("quantity"))
        line("\t\t\t<copies>%1</copies>\n", "quantity");
    // Mind the names: the dictionary's "mediaType" is the media's name and goes into papersize,
    // while the element called mediaType takes the number from "mediaNum".
    line("\t\t\t<papersize>%1</papersize>\n", "mediaType");
    if (present("cutstring"))
        line("\t\t\t<cut>%1</cut>\n", "cutstring");
    if (present("mediaNum"))
        line("\t\t\t<mediaType>%1</mediaType>\n", "mediaNum");
    if (present("cutInHalfNum"))
        line("\t\t\t<cutInHalf>%1</cutInHalf>\n", "cutInHalfNum");
    if (present("printerNum"))
        line("\t\t\t<printer>%1</printer>\n", "printerNum");
    // The printer settings file: the job's one, or the item's own in a
    // package of several printer items.
    if (present("printersettingsfile"))
        line("\t\t\t<filepath>%1</filepath>\n", "printersettingsfile");
    else
        mString += QStringLiteral("\t\t\t<filepath>printersettings.plist</filepath>\n");
    mString += QStringLiteral("\t\t</destination>\n");
    mString += QStringLiteral("\t</output>\n");
    return true;
}

// Closes the package that doWriteCanvasInfo or doWriteHeaderForPackage's caller left open; call it
// once, after the last output.
bool VorlXmlWriter::doWriteEndPackage()
{
    mString += QStringLiteral("\t</package>\n");
    return true;
}

// An empty list still gives the element, just without file paths in it.
bool VorlXmlWriter::doWriteAllImages(const QStringList& paths)
{
    mString += QStringLiteral("\t<allimages>\n");
    for (const QString& path : paths)
        mString += QStringLiteral("\t\t<filepath>%1</filepath>\n").arg(EscapeXmlText(path));
    mString += QStringLiteral("\t</allimages>\n");
    return true;
}

bool VorlXmlWriter::doWriteMarkedImages(const QStringList& paths)
{
    mString += QStringLiteral("\t<markedimages>\n");
    for (const QString& path : paths)
        mString += QStringLiteral("\t\t<filepath>%1</filepath>\n").arg(EscapeXmlText(path));
    mString += QStringLiteral("\t</markedimages>\n");
    return true;
}

// ---------------------------------------------------------------------------
// Closing methods

bool VorlXmlWriter::endAndWrite(const QString& path, bool makeFolders)
{
    // Closes the root that the header method opened. The tag stays in mString even when saving
    // fails, so a second call without a new header would add it twice.
    mString += QStringLiteral("</data>");
    if (makeFolders) {
        // Only callers that pass makeFolders get missing folders made, parents included. A folder
        // that is already there counts as success.
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            NSLog("error = cannot make the folder %s", qUtf8Printable(folder));
            return false;
        }
    }
    const QByteArray bytes = mString.toUtf8();
    int error = 0;
    if (!WriteFileAtomically(path.toStdString(), bytes.constData(), std::size_t(bytes.size()), 0644, &error)) {
        NSLog("error = %s (%s)", std::strerror(error), qUtf8Printable(path));
        return false;
    }
    return true;
}

bool VorlXmlWriter::doEndXMLForSpoolerPackage(const QString& path)
{
    // No folders are made here, so the spooler's folder has to be there beforehand.
    return endAndWrite(path, false);
}

bool VorlXmlWriter::doEndForPackage(const QString& path, int /*index*/)
{
    // The path comes without its extension: "/jobs/42" is saved as "/jobs/42.xml". No folders are
    // made.
    return endAndWrite(path + QStringLiteral(".xml"), false);
}

bool VorlXmlWriter::doEndXML(const QString& fileName)
{
    // Takes a file name inside the Documents folder, not a full path.
    const QString path = QString::fromStdString(StandardFolderPath(kDocumentsFolderType)) + QLatin1Char('/') + fileName;
    if (!endAndWrite(path, true))
        return false;
    const std::string message = "File Saved as [" + path.toStdString() + "]";
    // Without a presenter the message goes to the log, so the save works the same with no user
    // interface.
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(message, "OK");
    else
        NSLog("%s", message.c_str());
    return true;
}

bool VorlXmlWriter::doEndXML()
{
    const QString path = QString::fromStdString(StandardFolderPath(kDocumentsFolderType)) + QStringLiteral("/vorl.sample3.xml");
    const bool written = endAndWrite(path, true);
    // The trial parse reads the file that doStartConversion writes, not the one just saved. It
    // runs whether or not the save worked, and its outcome is only logged: the result tells of the
    // save alone.
    if (XmlTrialParser parser = gTrialParser.load()) {
        const QString trial = QString::fromStdString(ExchangeFolderPath()) + QStringLiteral("/xmlFile.xml");
        NSLog("VorlXmlWriter: trial parse of %s: %s", qUtf8Printable(trial), qUtf8Printable(parser(trial)));
    }
    return written;
}

// ---------------------------------------------------------------------------
// Templates, nodes and chroma-key templates

bool VorlXmlWriter::newTemplateHeader(const PlistValue& page, bool isLandscape)
{
    // Opens the orientation element, writes the page's entries into it and leaves it open for the
    // layers. endTemplateHeader must be called with the same isLandscape, or the tags will not
    // match.
    mString += isLandscape ? QStringLiteral("\t<landscape>\n") : QStringLiteral("\t<portrait>\n");
    PlistValue copy = page;
    return convertDictionaryNoKeyName(copy, mainXmlKeyName, true);
}

bool VorlXmlWriter::newCKTemplateHeader(const PlistValue& page, bool isLandscape)
{
    // The type line has to come first, as it stands beside the orientation element and not within
    // it.
    mString += QStringLiteral("\t<type>CKTemplateType</type>\n");
    return newTemplateHeader(page, isLandscape);
}

// Shared by the five layer methods. The object is taken by value because entries written in a
// special form, such as the frame or the font, are removed from it so that they do not appear
// again among the properties. A stamp's own font line takes precedence over fontTabs.
bool VorlXmlWriter::writeLayer(PlistValue object, const QString& layerType, int zindex, bool withFrame, int fontTabs,
    bool stamp)
{
    if (!object.isDictionary())
        object = PlistValue::Dictionary();
    const QString type = EscapeXmlText(layerType);
    if (withFrame) {
        mString += QStringLiteral("\t<layer type=\"%1\" frame=\"%2\" zindex=\"%3\"> \n").arg(type, frameText(object)).arg(zindex);
        // The box is already in the frame attribute. Without a frame these four stay in and are
        // written as ordinary properties.
        for (const char* key : { "startx", "starty", "width", "height" })
            object.remove(QString::fromLatin1(key));
    } else {
        mString += QStringLiteral("\t<layer type=\"%1\" zindex=\"%2\"> \n").arg(type).arg(zindex);
    }
    // Built before any key is removed, as both branches below take the font keys out of the object
    // afterwards.
    const QString fontLine = QStringLiteral("<font size=\"%1\">%2</font> \n")
                                 .arg(escapedValue(object.value(QStringLiteral("fontsize"))),
                                     escapedValue(object.value(QStringLiteral("fonttype"))));
    if (stamp) {
        mString += QStringLiteral("\t\t<type>%1</type> \n").arg(escapedValue(object.value(QStringLiteral("type"))));
        // The format line is left out for a stamp without "datetype", while the type and font
        // lines are always written for stamps.
        if (object.contains(QStringLiteral("datetype")))
            mString += QStringLiteral("\t\t<format>%1</format> \n").arg(escapedValue(object.value(QStringLiteral("datetype"))));
        mString += QStringLiteral("\t\t") + fontLine;
        for (const char* key : { "type", "datetype", "fontsize", "fonttype" })
            object.remove(QString::fromLatin1(key));
    } else if (fontTabs > 0) {
        mString += QString(fontTabs, QLatin1Char('\t')) + fontLine;
        // A text layer without a frame keeps its font keys, so they appear in the font line and
        // again among the properties.
        if (withFrame) {
            object.remove(QStringLiteral("fontsize"));
            object.remove(QStringLiteral("fonttype"));
        }
    }
    // One level deeper around the properties: they get two tabs, and the
    // conversion's closing tabs (one) stand before the end tag.
    ++_indentCount;
    convertDictionaryNoKeyName(object, QStringLiteral("layer"), true);
    --_indentCount;
    mString += QStringLiteral("</layer>\n");
    return true;
}

bool VorlXmlWriter::newLayer2(const PlistValue& object, const QString& layerType, int zindex)
{
    // Frame attribute but no font line: font entries, if there are any, stay among the properties.
    return writeLayer(object, layerType, zindex, true, 0, false);
}

bool VorlXmlWriter::newTextLayer2(const PlistValue& object, const QString& layerType, int zindex)
{
    // As newLayer2, with a font line one tab deep before the properties.
    return writeLayer(object, layerType, zindex, true, 1, false);
}

bool VorlXmlWriter::newStampLayer(const PlistValue& object, const QString& layerType, int zindex)
{
    // fontTabs is 0 because the stamp branch writes the font line itself, after the type and
    // format.
    return writeLayer(object, layerType, zindex, true, 0, true);
}

bool VorlXmlWriter::newLayer(const PlistValue& object, const QString& layerType, int zindex)
{
    // No frame attribute: the box stays among the properties as startx, starty, width and height.
    return writeLayer(object, layerType, zindex, false, 0, false);
}

bool VorlXmlWriter::newTextLayer(const PlistValue& object, const QString& layerType, int zindex)
{
    return writeLayer(object, layerType, zindex, false, 1, false);
}

bool VorlXmlWriter::endTemplateHeader(bool isLandscape)
{
    mString += isLandscape ? QStringLiteral("\t</landscape>\n") : QStringLiteral("\t</portrait>\n");
    return true;
}

bool VorlXmlWriter::doEndXMLForTemplateFile(const QString& relativePath)
{
    // The base folder ends without a slash and none is added, so relativePath must start with one:
    // "/a/b" and "/x.xml" give "/a/b/x.xml".
    return endAndWrite(ProcessorTemplatesBaseFolder() + relativePath, true);
}

bool VorlXmlWriter::doEndXMLForTemplateFile2(const QString& relativePath, const QString& basePath)
{
    // Joined as it is, so either basePath must end with a slash or relativePath begin with one.
    return endAndWrite(basePath + relativePath, true);
}

// ---------------------------------------------------------------------------
// Packages

bool VorlXmlWriter::doWriteHeaderForPackage(const QString& packageName, const QString& plu)
{
    // Starts a new document and drops any earlier text. Name and code are filled in by one call,
    // so a "%2" inside the name is left as it is.
    mString = XmlVersion1_0Header + QStringLiteral("\n<data type=\"VORL_Package\" version=\"1.0\" name=\"%1\" plucode=\"%2\">\n")
                                        .arg(EscapeXmlText(packageName), EscapeXmlText(plu));
    return true;
}

bool VorlXmlWriter::writeTemplateLineItemWithPathString(const QString& fileName, int index)
{
    // The index becomes part of the id that the layout nodes of writeOutputHeader refer to, so
    // both must be numbered alike.
    mString += QStringLiteral("\t<template id=\"layout%1\">\n").arg(index);
    mString += QStringLiteral("\t\t<filepath>%1</filepath>\n").arg(EscapeXmlText(fileName));
    mString += QStringLiteral("\t</template>\n");
    return true;
}

bool VorlXmlWriter::writeTemplateLineItem(const PlistValue& item, int index)
{
    // Goes through valueText, so an item without "templatePath" gives the path "(null)" and not an
    // empty one.
    return writeTemplateLineItemWithPathString(valueText(item.value(QStringLiteral("templatePath"))), index);
}

bool VorlXmlWriter::writeTemplateLineItemStart()
{
    mString += QStringLiteral("\t<alltemplates>\n");
    return true;
}

bool VorlXmlWriter::writeProducts(const PlistValue& products)
{
    mString += QStringLiteral("\t<products>\n");
    mString += QStringLiteral("\t\t<plucode>%1</plucode>\n").arg(escapedValue(products.value(QStringLiteral("plucode"))));
    mString += QStringLiteral("\t</products>\n");
    return true;
}

bool VorlXmlWriter::doEndXMLForPackage(const QString& fileName)
{
    QString folder = ProcessorPackagesFolder();
    // The setting may or may not end with a slash, so one is added where needed; fileName
    // therefore comes without a leading slash, unlike the template paths.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return endAndWrite(folder + fileName, true);
}

bool VorlXmlWriter::doEndXMLForPackage2(const QString& path)
{
    return endAndWrite(path, true);
}

// ---------------------------------------------------------------------------
// Self-tests

bool VorlXmlWriter::createDummyInfo()
{
    // Three equal records go under "userdata", which has no lookup entry, so the converted file
    // names them item0, item1 and item2 and not "user".
    PlistValue record = PlistValue::Dictionary();
    record.insert(QStringLiteral("email"), QStringLiteral("studio@example.com"));
    record.insert(QStringLiteral("name"), QStringLiteral("Sample Studio"));
    record.insert(QStringLiteral("dob"), QStringLiteral("2001-01-01"));
    record.insert(QStringLiteral("phone"), QStringLiteral("555-0100"));
    PlistValue records = PlistValue::Array();
    for (int i = 0; i < 3; ++i)
        records.append(record);
    mDictionary = PlistValue::Dictionary();
    mDictionary.insert(QStringLiteral("ids"), QStringLiteral("1,2,3"));
    mDictionary.insert(QStringLiteral("emails"), QStringLiteral("studio@example.com"));
    mDictionary.insert(QStringLiteral("account"), QStringLiteral("sample"));
    mDictionary.insert(QStringLiteral("locationid"), QStringLiteral("1"));
    mDictionary.insert(QStringLiteral("userdata"), records);
    const QString folder = QString::fromStdString(ExchangeFolderPath());
    QDir().mkpath(folder);
    return mDictionary.WriteFile((folder + QStringLiteral("/testDictionary2.plist")).toStdString());
}

bool VorlXmlWriter::doTest()
{
    // Must come first: it fills mDictionary, which the conversion then reads.
    createDummyInfo();
    return doStartConversion(mDictionary);
}

bool VorlXmlWriter::doTest2()
{
    doWriteHeader();
    PlistValue station = PlistValue::Dictionary();
    station.insert(QStringLiteral("name"), QStringLiteral("Station 1"));
    station.insert(QStringLiteral("mac"), QStringLiteral("00:00:00:00:00:00"));
    station.insert(QStringLiteral("printlocationid"), QStringLiteral("1"));
    // Appended at the current depth after the open "data" tag. The root is left open, since the
    // text is only logged here and no closing method follows.
    processValue(station, QStringLiteral("printstation"), true);
    PlistValue wrapped = PlistValue::Dictionary();
    wrapped.insert(QStringLiteral("t"), QStringLiteral("printstation"));
    wrapped.insert(QStringLiteral("data"), mString);
    NSLog("%s", wrapped.ToXml().constData());
    return true;
}
