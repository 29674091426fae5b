/*
 * Builds the parts of a multipart form body in a byte array owned by the caller. Each part is
 * appended as its header lines, its content and then a delimiter line, so the delimiter that ends
 * one part also opens the next. The caller therefore has to write the first delimiter with
 * appendBoundary before adding a part. Arguments and content are checked before the first byte is
 * appended, so a part that is turned down leaves the body as it was.
 */
#include "net/VorlMutableData.h"

#include "base/WholeFile.h"
#include "system/Log.h"

#include <QFileInfo>

#include <cstddef>

namespace {

// Upload files are images and short movies.
constexpr std::size_t kMaxAttachedFileBytes = std::size_t(1) << 30;

QByteArray Delimiter()
{
    return QByteArrayLiteral("--") + getBoundaryString().toUtf8();
}

// The boundary is fixed, so it cannot be changed to suit the content. Content holding it anywhere,
// even in the middle of a line, has to be turned down, or the receiver could end the part early.
bool HoldsDelimiter(const QByteArray& bytes)
{
    return bytes.contains(Delimiter());
}

// The bytes of a field value: text as UTF-8, data as it is.
VorlPartResult ValueBytes(const PlistValue& value, QByteArray& bytes)
{
    // `bytes` is set only for text and data; any other kind of value leaves it untouched.
    if (value.isString()) {
        bytes = value.toString().toUtf8();
        return VorlPartResult::Appended;
    }
    if (value.isData()) {
        bytes = value.toData();
        return VorlPartResult::Appended;
    }
    return VorlPartResult::Unsupported;
}

VorlPartResult RefuseDelimiter(const QString& name)
{
    NSLog("Refusing form part %s: it holds the multipart delimiter", qUtf8Printable(name));
    return VorlPartResult::HoldsDelimiter;
}

// A name or file name inside its quotes, as browsers send it (RFC 7578):
// a quote, CR and LF percent-encoded, so that none ends the value or the line.
QByteArray QuotedValue(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    // A name such as a"b becomes "a%22b" with its outer quotes.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

QByteArray DispositionLine(const QString& name, const QString& fileName)
{
    QByteArray line = "Content-Disposition: form-data; name=" + QuotedValue(name);
    // Null and empty differ here: a null file name leaves the parameter out, an empty one is
    // written as filename="".
    if (!fileName.isNull())
        line += "; filename=" + QuotedValue(fileName);
    // Ends only this header line, so that a Content-Type line can follow; the blank line that
    // closes the headers is left to the calling function.
    return line + "\r\n";
}

} // namespace

// The request's Content-Type header must name this same string, without the two leading dashes
// that Delimiter adds.
QString getBoundaryString()
{
    return QStringLiteral("0xKhTmLbOuNdArY");
}

bool appendBoundary(QByteArray& data)
{
    data += Delimiter() + "\r\n";
    return true;
}

VorlPartResult AppendFieldPart(QByteArray& data, const PlistValue& value, const QString& name)
{
    if (value.isNull() || name.isNull())
        return VorlPartResult::MissingArgument;
    QByteArray bytes;
    if (ValueBytes(value, bytes) != VorlPartResult::Appended) {
        NSLog("appendData:forName: unsupported value for %s", qUtf8Printable(name));
        return VorlPartResult::Unsupported;
    }
    if (HoldsDelimiter(bytes) || HoldsDelimiter(name.toUtf8()))
        return RefuseDelimiter(name);
    // The extra line break is the blank line between headers and content.
    data += DispositionLine(name, QString()) + "\r\n" + bytes;
    appendBoundary(data);
    return VorlPartResult::Appended;
}

VorlPartResult AppendXmlFilePart(QByteArray& data, const PlistValue& value, const QString& name,
    const QString& dataType)
{
    if (value.isNull() || name.isNull())
        return VorlPartResult::MissingArgument;
    QByteArray bytes;
    if (ValueBytes(value, bytes) != VorlPartResult::Appended) {
        NSLog("appendData:forName:dataType: unsupported value for %s", qUtf8Printable(name));
        return VorlPartResult::Unsupported;
    }
    if (HoldsDelimiter(bytes) || HoldsDelimiter(name.toUtf8()))
        return RefuseDelimiter(name);
    data += DispositionLine(name, QStringLiteral("dummyfilename.xml"));
    if (!dataType.isNull())
        data += "Content-Type: text/xml\r\n\r\n";
    data += bytes;
    appendBoundary(data);
    return VorlPartResult::Appended;
}

VorlPartResult AppendFilePart(QByteArray& data, const QString& path, const QString& key)
{
    if (path.isNull() || key.isNull())
        return VorlPartResult::MissingArgument;
    const QFileInfo info(path);
    if (!info.exists())
        return VorlPartResult::NoFile;
    const QString fileName = path.section(QLatin1Char('/'), -1);
    // A dot in first place does not start an extension: "photo.PNG" gives "png", while ".png" and
    // "scan." give none and fall back to "jpg".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? fileName.mid(dot + 1).toLower() : QString();
    if (extension.isEmpty())
        extension = QStringLiteral("jpg");
    // The type follows from the extension alone; the file's content is not examined.
    const char* typeLine = "Content-Type: image/jpeg\r\n\r\n";
    if (extension == QLatin1String("png"))
        typeLine = "Content-Type: image/png\r\n\r\n";
    else if (extension == QLatin1String("mov"))
        typeLine = "Content-Type: video/quicktime\r\n\r\n";

    QByteArray bytes;
    // A file that disappears after the exists() check ends up here, as Unreadable and not as
    // NoFile.
    if (const int error = ReadWholeFile(path.toStdString(), kMaxAttachedFileBytes, bytes)) {
        // An empty part would be taken for the picture: the body fails instead.
        NSLog("Could not read %s: %s", qUtf8Printable(path), WholeFileErrorText(error).c_str());
        return VorlPartResult::Unreadable;
    }
    // The file name is checked too, since it goes into the part's header.
    if (HoldsDelimiter(bytes) || HoldsDelimiter(key.toUtf8()) || HoldsDelimiter(fileName.toUtf8()))
        return RefuseDelimiter(key);
    data += DispositionLine(key, fileName);
    data += typeLine;
    data += bytes;
    appendBoundary(data);
    return VorlPartResult::Appended;
}

// The bool forms drop the reason for a failure; a caller that must tell a missing argument from
// refused content needs the VorlPartResult form.
bool appendData(QByteArray& data, const PlistValue& value, const QString& name)
{
    return AppendFieldPart(data, value, name) == VorlPartResult::Appended;
}

bool appendData(QByteArray& data, const PlistValue& value, const QString& name, const QString& dataType)
{
    return AppendXmlFilePart(data, value, name, dataType) == VorlPartResult::Appended;
}

bool appendImageData2(QByteArray& data, const QString& path, const QString& key)
{
    return AppendFilePart(data, path, key) == VorlPartResult::Appended;
}
