/*
 * Translates item names between UTF-8 disk names, MacRoman names and UTF-16 long names, and builds
 * colon-separated Mac paths. ':' and '/' trade places whenever a name crosses between disk and Mac
 * form. ShortMacNameOf cuts names that do not fit and tags them with a hash of the disk name, so a
 * short name cannot be turned back by itself and has to be matched against real items. Both path
 * functions use MacComponents, which splits the item's POSIX path below a base folder and gives
 * the parts in Mac form.
 */
#include "MacNames.h"

#include "Files.h"
#include "Volumes.h"
#include "base/MacRoman.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

std::string SwapChar(std::string s, char from, char to)
{
    for (char& c : s)
        if (c == from)
            c = to;
    return s;
}

// FNV-1a over the disk name, folded to 24 bits: stable across runs and
// machines, so a short name stored in a record finds its item again.
unsigned long ShortNameHash(std::string_view diskName)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : diskName) {
        h ^= c;
        h *= 16777619u;
    }
    // The top byte is folded into the low 24 bits, which fill the tag's six hex digits: 0x12345678
    // gives 0x34566A. Another hash or fold would orphan short names already stored.
    return (h ^ (h >> 24)) & 0xFFFFFFu;
}

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Decodes one UTF-8 sequence at `i`; false for an invalid one.
bool NextCodePoint(std::string_view s, std::size_t& i, char32_t& cp)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (c < 0x80) {
        cp = c;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        extra = 3;
    } else {
        return false;
    }
    if (i + extra >= s.size())
        return false;
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above 0x10FFFF: C0 AF would decode to 0x2F,
    // which belongs in one byte.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
        || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    // The index moves only on success; after a failure the caller must step on by itself or meet
    // the same byte again.
    i += extra + 1;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::string DiskNameToMacName(std::string_view diskName)
{
    return SwapChar(Utf8ToMacRoman(diskName, '^'), ':', '/');
}

std::string MacNameToDiskName(std::string_view macName)
{
    return MacRomanToUtf8(SwapChar(std::string(macName), '/', ':'));
}

bool NeedsShortName(std::string_view diskName)
{
    if (!IsRepresentableInMacRoman(diskName))
        return true;
    return Utf8ToMacRoman(diskName, '^').size() > kMaxShortNameBytes;
}

std::string ShortMacNameOf(std::string_view diskName)
{
    // Most names (every name a camera gives) are short and plain ASCII,
    // which MacRoman spells alike: only ':' and '/' trade places.
    if (diskName.size() <= kMaxShortNameBytes
        && std::all_of(diskName.begin(), diskName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return SwapChar(std::string(diskName), ':', '/');
    // The limit counts MacRoman bytes: twenty letters é take 40 bytes in UTF-8 but 20 here, and
    // pass unshortened.
    std::string mac = DiskNameToMacName(diskName);
    if (mac.size() <= kMaxShortNameBytes && IsRepresentableInMacRoman(diskName))
        return mac;
    // Keep a short extension ("jpg", "tiff"): it tells what the file is.
    std::string ext;
    std::size_t dot = mac.rfind('.');
    // The length of 2 to 8 bytes includes the dot. A dot in first place starts no extension, so
    // .profile is all base.
    if (dot != std::string::npos && dot > 0 && mac.size() - dot >= 2 && mac.size() - dot <= 8)
        ext = mac.substr(dot);
    std::string base = mac.substr(0, mac.size() - ext.size());
    char tag[8];
    std::snprintf(tag, sizeof tag, "#%06lX", ShortNameHash(diskName));
    // The tag takes 7 bytes, so with ".jpg" 31 - 7 - 4 leaves 20 for the base. The 8-byte cap on
    // extensions leaves at least 16, so the subtraction cannot wrap. The cut may fall at any byte
    // because MacRoman uses one byte per character.
    std::size_t room = kMaxShortNameBytes - 7 - ext.size();
    if (base.size() > room)
        base.resize(room);
    return base + tag + ext;
}

// Tests the form alone: an ordinary name such as take#123456 passes too, so true does not prove
// that the name was shortened. Lower-case digits fail because the tag is written in capitals.
bool IsShortNameForm(std::string_view macName)
{
    std::size_t hash = macName.rfind('#');
    while (hash != std::string_view::npos) {
        bool ok = hash + 7 <= macName.size();
        for (std::size_t k = 1; ok && k <= 6; ++k)
            ok = IsUpperHex(macName[hash + k]);
        if (ok && (hash + 7 == macName.size() || macName[hash + 7] == '.'))
            return true;
        // Without this stop, hash - 1 would wrap to npos and rfind would start again from the end
        // for ever.
        if (hash == 0)
            break;
        hash = macName.rfind('#', hash - 1);
    }
    return false;
}

void DiskNameToHFSUniStr(std::string_view diskName, HFSUniStr255* out)
{
    out->length = 0;
    std::size_t i = 0;
    while (i < diskName.size()) {
        char32_t cp;
        if (!NextCodePoint(diskName, i, cp)) {
            cp = 0xFFFD; // a byte that is not UTF-8 shows as the replacement character
            ++i;
        }
        if (cp == ':')
            cp = '/';
        if (cp >= 0x10000) {
            // A surrogate pair goes in whole or not at all: at length 254 one unit is free, but
            // the name ends there.
            if (out->length + 2 > 255)
                break;
            // U+1F600 becomes 0xF600 here, which gives the pair D83D DE00.
            cp -= 0x10000;
            out->unicode[out->length++] = static_cast<UniChar>(0xD800 + (cp >> 10));
            out->unicode[out->length++] = static_cast<UniChar>(0xDC00 + (cp & 0x3FF));
        } else {
            if (out->length + 1 > 255)
                break;
            out->unicode[out->length++] = static_cast<UniChar>(cp);
        }
    }
}

bool HFSUniStrToDiskName(const UniChar* name, std::size_t length, std::string& diskName)
{
    diskName.clear();
    if (length == 0 || name == nullptr)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        char32_t cp = name[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= length || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF)
                return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        // A ':' is refused because '/' becomes ':' on disk, and two long names would otherwise
        // share one disk name. On false, diskName may hold the part converted so far.
        if (cp == 0 || cp == ':')
            return false;
        if (cp == '/')
            cp = ':';
        AppendUtf8(diskName, cp);
    }
    return diskName != "." && diskName != "..";
}

namespace {

// The components of `path` below `basePath` ("" when equal); false when
// `path` is not inside it.
bool ComponentsBelow(const std::string& basePath, const std::string& path, std::vector<std::string>& parts)
{
    parts.clear();
    if (path == basePath)
        return true;
    // The closing slash keeps /a/bc from passing as below /a/b; the root already ends in one.
    std::string prefix = basePath == "/" ? "/" : basePath + "/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::size_t start = prefix.size();
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return true;
}

OSErr MacComponents(const FSSpec& fsSpec, const std::string& basePath, std::vector<std::string>& out)
{
    // A missing item (fnfErr) still has its path: the FSSpec may name a file
    // about to be created. The answer is fnfErr all the same.
    std::string itemPath;
    const OSErr found = FSSpecToPath(fsSpec, itemPath);
    if (found != noErr && found != fnfErr)
        return found;
    std::vector<std::string> parts;
    if (!ComponentsBelow(basePath, itemPath, parts))
        return paramErr;
    out.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        // The last component keeps the FSSpec's own name (the item need not exist).
        if (last && fsSpec.name[0] != 0)
            out.emplace_back(reinterpret_cast<const char*>(fsSpec.name + 1), fsSpec.name[0]);
        else
            out.push_back(ShortMacNameOf(parts[i]));
    }
    return found;
}

} // namespace

OSErr GetFullMacPathName(const FSSpec& fsSpec, std::string& macPath)
{
    MountedVolume volume;
    if (!VolumeByRefNum(fsSpec.vRefNum, volume))
        return nsvErr;
    std::vector<std::string> parts;
    OSErr err = MacComponents(fsSpec, volume.mountPoint, parts);
    if (err != noErr && err != fnfErr)
        return err;
    // A volume's root has no parts and gives just "Disk:"; an item below it gives
    // "Disk:Photos:a.jpg".
    macPath = volume.macName + ":";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            macPath.push_back(':');
        macPath += parts[i];
    }
    return err;
}

OSErr GetPartialMacPathName(const FSSpec& fsSpec, SInt32 baseDirID, std::string& macPath)
{
    // The name stays empty, so this stands for the folder baseDirID itself. A missing base is an
    // error, while a missing item is let through below.
    FSSpec base {};
    base.vRefNum = fsSpec.vRefNum;
    base.parID = baseDirID;
    std::string basePath;
    OSErr err = FSSpecToPath(base, basePath);
    if (err != noErr)
        return err;
    std::vector<std::string> parts;
    err = MacComponents(fsSpec, basePath, parts);
    if (err != noErr && err != fnfErr)
        return err;
    macPath.clear();
    // Each part brings its own leading colon, which marks the path as partial; the base folder
    // itself has no parts and becomes ":".
    for (const std::string& p : parts) {
        macPath.push_back(':');
        macPath += p;
    }
    if (macPath.empty())
        macPath.assign(1, ':');
    return err;
}
