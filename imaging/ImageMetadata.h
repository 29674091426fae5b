#pragma once
// Facts about image files: the date a picture was taken (its EXIF capture
// date, else the file's dates), copying that date onto a copy, the value of
// a tag text embedded in a file (an XMP attribute), and the code at the end
// of a scanned URL. Dates are seconds since 2001-01-01 00:00:00 UTC; an
// empty optional is "no date". Main thread.

#include "files/Files.h"

#include <QString>

#include <optional>

// The capture date when the file has one, else its creation date, else
// (when the creation date is a zero date, 1904 or 1970) its modification
// date; empty when none can be had.
std::optional<double> GetFileCreationDate(const QString& path);

// Sets the destination's creation date to GetFileCreationDate of the
// source; nothing when both name the same file. Returns 0.
short copyDateFromSourceToDestination(FSSpec* source, FSSpec* destination);

// The EXIF capture date (DateTimeOriginal), read as local time in the zone
// in force at that date.
std::optional<double> GetInternalPictureCaptureDate(const QString& path, bool log);
std::optional<double> GetInternalExifPictureCaptureDate(const QString& path, bool log);
// The date text stored under `dateKey` of the property sub-dictionary `dictionaryKey`.
std::optional<double> GetInternalPictureCaptureDate(const QString& path, const QString& dictionaryKey,
    const QString& dateKey, bool log);

// The lower-cased value that follows the last occurrence of `tag` in the
// first 200,000 bytes of the file: the text up to the first line feed of
// the 30 bytes after it, trimmed of '"', '=' and ' '. Null when absent, or
// when no line feed follows within those 30 bytes.
QString GetImageDataWithTag(const QString& path, const QString& tag);

// "host/account/code" (the URL's host and path): the code; any other number
// of parts, or a text that is no URL, gives a null string.
QString decodeFromUrlString(const QString& text);
