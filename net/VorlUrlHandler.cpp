#include "net/VorlUrlHandler.h"

#include "jobexport/VorlXmlWriter.h"
#include "net/VorlMutableData.h"
#include "system/Log.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>

namespace {

const QString kBaseUrl = QStringLiteral("baseUrl");
const QString kKeys = QStringLiteral("keys");
const QString kDoXmlMethod = QStringLiteral("doXmlMethod");
const QString kDoNotUploadImage = QStringLiteral("doNotUploadImage");
const QString kEdFileName = QStringLiteral("edFileName");
const QString kMainXmlKeyName = QStringLiteral("mainXmlKeyName");
const QString kAttributes = QStringLiteral("attributes");

// A number's text as a number object describes itself.
QString NumberText(const PlistValue& value)
{
    switch (value.type()) {
    case PlistValue::Type::Integer:
        return QString::number(value.toInteger());
    case PlistValue::Type::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case PlistValue::Type::Real:
        return QString::number(value.toReal(), 'g', QLocale::FloatingPointShortest);
    default:
        return QString();
    }
}

// The text of one field: a text as it is, an array joined with ","; trimmed
// of white space and line ends. Null for any other kind of value.
QString FieldText(const PlistValue& value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (value.isArray()) {
        QStringList items;
        for (std::size_t i = 0; i < value.count(); ++i) {
            const PlistValue& item = value.at(i);
            const QString text = item.isString() ? item.toString() : NumberText(item);
            if (text.isNull())
                return QString();
            items.append(text);
        }
        return items.join(QLatin1Char(',')).trimmed();
    }
    return QString();
}

// A flag read as a boolean: a number by its value, a text as a text's
// boolean value reads (after blanks, a sign and zeros: Y, y, T, t or 1-9).
bool FlagValue(const PlistValue& value)
{
    if (value.isNumber())
        return value.toBool();
    if (!value.isString())
        return false;
    const QString text = value.toString();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
        || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

bool IsValidRequestURL(const QString& text)
{
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

NSMutableURLRequest MultipartPostRequest(const QString& baseUrl)
{
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(baseUrl,
        NSURLRequestReloadIgnoringLocalCacheData, VorlUrlHandler::getURLRequestTimeout());
    request.setHTTPMethod(QStringLiteral("POST"));
    request.setValueForHTTPHeaderField(QStringLiteral("multipart/form-data; boundary=%1").arg(getBoundaryString()),
        QStringLiteral("Content-Type"));
    return request;
}

// The XML document as the single part "data" (null when a value holds the
// delimiter).
QByteArray XmlBody(const PlistValue& conversion, const PlistValue& lookup)
{
    VorlXmlWriter writer;
    writer.setMLookupArrayName(lookup);
    if (!writer.doStartConversion3(conversion))
        return QByteArray();
    const QString text = writer.getMString();
    if (text.isEmpty())
        return QByteArray(""); // no document: the request goes with an empty body
    QByteArray body;
    appendBoundary(body);
    if (AppendXmlFilePart(body, PlistValue(text), QStringLiteral("data"), QStringLiteral("xml"))
        != VorlPartResult::Appended)
        return QByteArray();
    return body;
}

// The body with the file part at its end; a missing file is left out and the
// body goes without it; a file holding the delimiter refuses the body.
QByteArray WithFilePart(QByteArray body, const QString& imagePath, const QString& key)
{
    if (body.isNull() || imagePath.isNull() || key.isNull())
        return body;
    switch (AppendFilePart(body, imagePath, key)) {
    case VorlPartResult::Appended:
        return body;
    case VorlPartResult::HoldsDelimiter:
        return QByteArray();
    default:
        NSLog("Problem with Adding Image Data: %s", qUtf8Printable(imagePath));
        return body;
    }
}

PlistValue LookupArrayNames(bool allThree)
{
    PlistValue lookup = PlistValue::Dictionary();
    lookup.insert(QStringLiteral("userdata"), PlistValue("user"));
    if (allThree) {
        lookup.insert(QStringLiteral("tickets"), PlistValue("ticket"));
        lookup.insert(QStringLiteral("images"), PlistValue("img"));
    }
    return lookup;
}

} // namespace

double VorlUrlHandler::getURLRequestTimeout()
{
    return 60.0;
}

QString VorlUrlHandler::buildCustomURLString(const PlistValue& requestDescription)
{
    const PlistValue& base = requestDescription.value(kBaseUrl);
    if (!base.isString()) {
        NSLog("buildCustomURLString: no baseUrl");
        return QString();
    }
    const PlistValue& keys = requestDescription.value(kKeys);
    QStringList entries;
    for (std::size_t i = 0; i < keys.count() && keys.isDictionary(); ++i) {
        const QString text = FieldText(keys.valueAt(i));
        if (text.isNull()) {
            NSLog("Skipping Key %s", qUtf8Printable(keys.keyAt(i)));
            continue;
        }
        entries.append(QStringLiteral("%1=%2").arg(keys.keyAt(i), PercentEncodeQueryValue(text)));
    }
    return QStringLiteral("%1?%2").arg(base.toString(), entries.join(QLatin1Char('&')));
}

std::optional<NSMutableURLRequest> VorlUrlHandler::buildURLRequestString(const PlistValue& requestDescription)
{
    const QString address = buildCustomURLString(requestDescription);
    if (!IsValidRequestURL(address)) {
        NSLog("buildURLRequestString: not a valid URL: %s", qUtf8Printable(address));
        return std::nullopt;
    }
    return NSMutableURLRequest::requestWithURL(address, NSURLRequestReloadIgnoringLocalCacheData,
        getURLRequestTimeout());
}

std::optional<NSMutableURLRequest> VorlUrlHandler::buildURLRequestPostForm(const PlistValue& requestDescription)
{
    const bool doNotUploadImage = FlagValue(requestDescription.value(kDoNotUploadImage));
    const PlistValue& base = requestDescription.value(kBaseUrl);
    const PlistValue& fileName = requestDescription.value(kEdFileName);
    const PlistValue& keys = requestDescription.value(kKeys);
    const PlistValue& xmlFlag = requestDescription.value(kDoXmlMethod);
    const bool doXmlMethod = xmlFlag.isNumber() && xmlFlag.toBool();

    if (!base.isString() || (fileName.isNull() && !doNotUploadImage)) {
        NSLog("buildURLRequestPostForm: no baseUrl, or no edFileName without doNotUploadImage");
        return std::nullopt;
    }
    if (!IsValidRequestURL(base.toString())) {
        NSLog("buildURLRequestPostForm: not a valid URL: %s", qUtf8Printable(base.toString()));
        return std::nullopt;
    }
    NSMutableURLRequest request = MultipartPostRequest(base.toString());
    QByteArray body;
    if (doXmlMethod)
        body = buildCustomPostBodyDataAsXMLData3(requestDescription);
    else if (doNotUploadImage)
        body = buildCustomPostBodyData(keys);
    else
        body = buildCustomPostBodyData(keys, fileName.toString(), QStringLiteral("imgfile"));
    if (body.isNull()) {
        NSLog("postBody returned NIL");
        return std::nullopt;
    }
    request.setHTTPBody(body);
    return request;
}

std::optional<NSMutableURLRequest> VorlUrlHandler::buildURLRequestPostFormNew(const PlistValue& requestDescription)
{
    const PlistValue& base = requestDescription.value(kBaseUrl);
    const PlistValue& fileName = requestDescription.value(kEdFileName);
    const PlistValue& keys = requestDescription.value(kKeys);
    if (!base.isString() || fileName.isNull() || keys.isNull()) {
        NSLog("buildURLRequestPostFormNew: needs baseUrl, edFileName and keys");
        return std::nullopt;
    }
    if (!IsValidRequestURL(base.toString())) {
        NSLog("buildURLRequestPostFormNew: not a valid URL: %s", qUtf8Printable(base.toString()));
        return std::nullopt;
    }
    NSMutableURLRequest request = MultipartPostRequest(base.toString());
    const QByteArray body = FlagValue(requestDescription.value(kDoNotUploadImage))
        ? buildCustomPostBodyData(keys)
        : buildCustomPostBodyData(keys, fileName.toString(), QStringLiteral("imgfile"));
    if (body.isNull()) {
        NSLog("postBody returned NIL");
        return std::nullopt;
    }
    request.setHTTPBody(body);
    return request;
}

QByteArray VorlUrlHandler::buildCustomPostBodyData(const PlistValue& keys)
{
    QByteArray body;
    appendBoundary(body);
    for (std::size_t i = 0; i < keys.count() && keys.isDictionary(); ++i) {
        const QString text = FieldText(keys.valueAt(i));
        if (text.isNull()) {
            NSLog("Skipping Key %s", qUtf8Printable(keys.keyAt(i)));
            continue;
        }
        if (AppendFieldPart(body, PlistValue(text), keys.keyAt(i)) == VorlPartResult::HoldsDelimiter)
            return QByteArray();
    }
    return body;
}

QByteArray VorlUrlHandler::buildCustomPostBodyData(const PlistValue& keys, const QString& imagePath,
    const QString& key)
{
    return WithFilePart(buildCustomPostBodyData(keys), imagePath, key);
}

QByteArray VorlUrlHandler::buildCustomPostBodyDataAsXMLData3(const PlistValue& requestDescription)
{
    const PlistValue& keys = requestDescription.value(kKeys);
    if (keys.isNull()) {
        NSLog("buildCustomPostBodyDataAsXMLData3: no keys");
        return QByteArray();
    }
    PlistValue conversion = PlistValue::Dictionary();
    conversion.insert(QStringLiteral("dictionary"), keys);
    conversion.insert(kMainXmlKeyName, requestDescription.value(kMainXmlKeyName));
    conversion.insert(kAttributes, requestDescription.value(kAttributes));
    return XmlBody(conversion, LookupArrayNames(true));
}

QByteArray VorlUrlHandler::buildCustomPostBodyDataAsXMLData(const PlistValue& dictionary)
{
    if (dictionary.isNull())
        return QByteArray();
    PlistValue conversion = PlistValue::Dictionary();
    conversion.insert(QStringLiteral("dictionary"), dictionary);
    conversion.insert(kMainXmlKeyName, PlistValue("printstation"));
    return XmlBody(conversion, LookupArrayNames(false));
}

QByteArray VorlUrlHandler::buildCustomPostBodyDataAsXMLData(const PlistValue& dictionary, const QString& imagePath,
    const QString& key)
{
    return WithFilePart(buildCustomPostBodyDataAsXMLData(dictionary), imagePath, key);
}
