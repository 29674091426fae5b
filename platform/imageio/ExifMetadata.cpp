// Exiv2 over a memory buffer. Exiv2 0.27 declares its pointers as
// std::auto_ptr: their deprecation warnings stay inside this file.

#include "imageio/ExifMetadata.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <cstring>
#include <mutex>

namespace {

void InitializeExiv2Once()
{
    // A call_once flag makes concurrent first callers wait until the set-up has finished; later
    // calls return at once.
    static std::once_flag once;
    std::call_once(once, [] {
        // Exiv2 writes its warnings to standard error unless muted; the XMP
        // parser must be set up before threads use it.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// Gives 0 for a missing tag and for a zero or negative term, so the division never sees a zero
// denominator. A stored 300/1 with factor 1.0 gives 300; 118/1 with factor 2.54 gives 299.72.
double Resolution(const Exiv2::ExifData& exif, const char* key, double unitFactor)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return 0;
    const Exiv2::Rational r = it->toRational(0);
    if (r.first <= 0 || r.second <= 0)
        return 0;
    return double(r.first) / double(r.second) * unitFactor;
}

} // namespace

bool ReadExifMetadata(const UInt8* data, std::size_t size, ExifMetadata& out)
{
    // Cleared before any return, so a caller who reuses `out` never sees values of an earlier
    // file.
    out = ExifMetadata();
    // The upper bound keeps the cast to long below in range even where long has 32 bits.
    if (!data || size == 0 || size > std::size_t(0x7FFFFFFF))
        return false;
    InitializeExiv2Once();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (!image.get())
            return false;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        // An image without EXIF data is still a success: `out` keeps its defaults.
        if (exif.empty())
            return true;
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != exif.end() && orientation->count() > 0)
            out.orientation = orientation->toLong(0);
        double unitFactor = 1.0;
        const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        if (unit != exif.end() && unit->count() > 0) {
            const long value = unit->toLong(0);
            // Unit 3 is the centimetre, hence 2.54 to reach dots per inch. Unit 1 means no
            // absolute unit, so the factor 0 turns both resolutions into "absent". A missing unit
            // counts as inches.
            unitFactor = value == 3 ? 2.54 : value == 1 ? 0.0 : 1.0;
        }
        out.xDpi = Resolution(exif, "Exif.Image.XResolution", unitFactor);
        out.yDpi = Resolution(exif, "Exif.Image.YResolution", unitFactor);
        const auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (date != exif.end()) {
            out.dateTimeOriginal = date->toString();
            // Cuts the text at its first NUL, as the stored ASCII value may carry terminators or
            // padding that std::string would keep.
            out.dateTimeOriginal.resize(std::strlen(out.dateTimeOriginal.c_str()));
        }
        Exiv2::ExifThumbC thumb(exif);
        const Exiv2::DataBuf bytes = thumb.copy();
        // `bytes` frees its buffer at the end of the block, so the thumbnail is copied out.
        if (bytes.pData_ && bytes.size_ > 0)
            out.thumbnail.assign(bytes.pData_, bytes.pData_ + bytes.size_);
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

#pragma GCC diagnostic pop
