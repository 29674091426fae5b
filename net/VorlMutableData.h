#pragma once
// The multipart/form-data pieces of the station's web requests, appended to
// a body (a data object, here a QByteArray) exactly as the services receive
// them. All texts are UTF-8.
//
//   delimiter line   "--0xKhTmLbOuNdArY\r\n"
//   field part       "Content-Disposition: form-data; name=\"<name>\"\r\n\r\n"
//                    <value> <delimiter line>
//   XML file part    "Content-Disposition: form-data; name=\"<name>\";
//                    filename=\"dummyfilename.xml\"\r\n" ["Content-Type:
//                    text/xml\r\n\r\n"] <value> <delimiter line>
//   file part        the same header with the file's name, a type line by
//                    its extension, the file's bytes, <delimiter line>
//
// No CR LF stands between a part's content and the next delimiter line, and
// a body ends with an ordinary delimiter line (no closing "--"): the
// services read bodies in this form.
//
// A value, a name or a file holding the delimiter would start a part of its
// own inside the body: it is refused (logged, nothing appended).

#include "system/PlistValue.h"

#include <QByteArray>
#include <QString>

// "0xKhTmLbOuNdArY".
QString getBoundaryString();

// Appends the delimiter line; YES.
bool appendBoundary(QByteArray& data);

// One field part: `value` is text (as UTF-8) or data (as it is). NO, and
// nothing appended, for a null value or name, another kind of value, or one
// holding the delimiter.
bool appendData(QByteArray& data, const PlistValue& value, const QString& name);

// One XML file part; the type line only when `dataType` is not null (the
// same line whatever it says). NO as above.
bool appendData(QByteArray& data, const PlistValue& value, const QString& name, const QString& dataType);

// One file part for the file at `path`: "png" gives image/png, "mov"
// video/quicktime, any other extension or none image/jpeg (compared without
// regard to case). NO when an argument is null, no file exists at the path,
// the file cannot be read (a folder, a read error) or holds the delimiter.
// Names and file names go inside their quotes with a quote, CR and LF
// percent-encoded (%22, %0D, %0A).
bool appendImageData2(QByteArray& data, const QString& path, const QString& key);

// --- What the body builders need to tell apart ---
enum class VorlPartResult { Appended, MissingArgument, Unsupported, HoldsDelimiter, NoFile, Unreadable };
VorlPartResult AppendFieldPart(QByteArray& data, const PlistValue& value, const QString& name);
VorlPartResult AppendXmlFilePart(QByteArray& data, const PlistValue& value, const QString& name,
    const QString& dataType);
VorlPartResult AppendFilePart(QByteArray& data, const QString& path, const QString& key);
