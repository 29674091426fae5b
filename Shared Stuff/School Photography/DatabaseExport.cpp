/*
 * Turns a record list into delimited text and swaps it in for the target file. Each record is
 * appended to one byte buffer, which goes to the replacement file whenever it has grown to the
 * piece size. The rest follows after the loop, and the result of the commit is what the caller
 * gets.
 */
#include "Shared Stuff/School Photography/DatabaseExport.h"

#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"

#include "base/MacTypes.h"
#include "files/FileReplacement.h"
#include "system/Log.h"

#include <string>
#include <string_view>

namespace {

constexpr short kExportedFields = 40;

void AppendField(std::string_view field, char delimiter, std::string& out)
{
    // A quote further inside the field does not call for quoting by itself. With a comma as
    // delimiter, a"b stays as it is, while a"b,c becomes "a""b,c".
    const bool quoted = field.find(delimiter) != std::string_view::npos || (!field.empty() && field.front() == '"');
    if (!quoted) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Appends the record's line, its CR included, to `out`.
void AppendDatabaseLine(const TRecordObject& record, char delimiter, std::string& out)
{
    for (short n = 1; n <= kExportedFields; ++n) {
        AppendField(record.FieldBytes(n), delimiter, out);
        out.push_back(n < kExportedFields ? delimiter : '\r');
    }
}

} // namespace

OSErr WriteDatabaseFile(const TDataList& list, const FSSpec& target, char delimiter,
                        const DatabaseWriteProgress& progress)
{
    FileReplacement replacement(target, MakeOSType("TEXT"), MakeOSType("ZARe"));
    if (replacement.Status() != noErr)
        return replacement.Status();
    // Written in pieces, so a large school does not sit in memory twice.
    constexpr std::size_t kPiece = 64 * 1024;
    std::string buffer;
    // The extra 16 K leaves room for the record that carries the buffer past the piece size.
    buffer.reserve(kPiece + 16 * 1024);
    for (long i = 1; i <= list.GetSize(); ++i) {
        AppendDatabaseLine(*static_cast<const TRecordObject*>(list.At(i)), delimiter, buffer);
        if (buffer.size() >= kPiece) {
            if (!replacement.Write(buffer.data(), buffer.size()))
                break;
            buffer.clear();
        }
        // Reported per record, not per piece, so the number can run ahead of what has been handed
        // to the file.
        if (progress)
            progress(i);
    }
    if (!buffer.empty())
        replacement.Write(buffer.data(), buffer.size());
    const OSErr err = replacement.Commit(kDatabaseFileMode);
    if (err != noErr)
        NSLog("WriteDatabaseFile: the database file was not replaced (error %d)", err);
    return err;
}
