#pragma once
// One Kodak raw picture of the camera library: the file's bytes developed
// through LibRaw (one LibRaw object per picture), its development attributes
// (white balance, exposure, noise reduction, sharpness, look, metadata) and
// their persistence in the file's sidecar, resource 'KPDC' 128. The raw
// file's own bytes are never written. Each call locks the picture, so a
// picture may be used from any thread.

#include "devices/kodak/KPDCTypes.h"
#include "files/FileForks.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class LibRaw;

// The sidecar resource holding a picture's changed attributes: version
// (16 bits, 1), count (16 bits), then per attribute its id (16), type (16),
// element count (32), byte length (32) and bytes, all little-endian.
inline constexpr ResType kKodakAttributesResType = MakeOSType("KPDC");
inline constexpr SInt16 kKodakAttributesResID = 128;

class KodakRawImage {
public:
    ~KodakRawImage();

    // Opens `bytes` as a raw picture (the picture kept, if any, is dropped:
    // `ReopenKept` takes it up); `path` is the file it came from (its
    // sidecar holds the saved attributes; empty: nothing is read or saved).
    // kKPDCNotRawImageErr unless LibRaw reads the data as a raw picture of a
    // Kodak camera.
    static KPDCError Open(std::unique_ptr<unsigned char[]> bytes, std::size_t size, const std::string& path,
        std::unique_ptr<KodakRawImage>& out);

    KPDCError GetAttributeInfo(UInt16 attribute, SInt32* type, UInt32* count);
    KPDCError GetAttributeValue(UInt16 attribute, UInt32* count, void* buffer);
    KPDCError SetAttributeValue(UInt16 attribute, SInt32 type, UInt32 count, const void* value);

    // Develops (the whole picture at that resolution, kept until an
    // attribute changes) and copies the rectangle into the layout's planes.
    KPDCError GetImageRectangle(SInt32 resolution, const KPDCRect* rect, const KPDCPixelLayout* layout);
    // The white balance (three values, 200 = as shot) that makes the mean
    // camera values of the rectangle neutral.
    KPDCError SampleBalance(SInt32 resolution, const KPDCRect* rect, UInt16* values, UInt32* count);
    // Writes the changed attributes into the sidecar (atomically).
    KPDCError SavePersistentAttributes();

    // A picture of a file that is let go before it was ever developed (the
    // stored defaults written into a picture just taken in, or a picture
    // unpacked from its temporary file while the copy is flushed) is kept,
    // with its unpacked raw data, until the next picture is opened: when the
    // file then opened holds the same bytes (the same file, or the copy
    // moved into place since) it is taken up again instead of being
    // unpacked anew. One picture is kept at most.
    static void LetGo(std::unique_ptr<KodakRawImage> image);
    // The stamp of the file the picture's bytes were read from, given when
    // every change to the file from the start of the read on shows in its
    // stamp (GetForkStamp) and the stamp was the same before and after the
    // read: the bytes are those of the file in that state.
    void NoteFileStamp(const ForkStamp& stamp);
    // The picture kept, taken up again as the picture of the file `path` of
    // `size` bytes. The file holds the bytes it was opened from when its
    // stamp `now` (null: not known) is the one noted for them (the same file,
    // not written since: its length and time of last write unchanged);
    // otherwise when `read` (the file's bytes from an offset into a buffer;
    // false when they cannot be read) gives back every byte it was opened
    // from: the file is compared a part at a time, not read whole into new
    // room first. Its attributes are then those of `path` (its sidecar), as
    // a fresh open reads them. False (and nothing kept any more) otherwise.
    static bool ReopenKept(const std::string& path, std::size_t size, const ForkStamp* now,
        const std::function<bool(std::size_t offset, unsigned char* into, std::size_t count)>& read,
        std::unique_ptr<KodakRawImage>& out);
    // Drops the picture kept (the library is closed).
    static void ForgetKept();

    struct Value {
        SInt32 type { 0 };
        UInt32 count { 0 };
        std::vector<unsigned char> bytes;
    };

private:
    KodakRawImage();
    struct Developed {
        int resolution { -1 };
        int width { 0 };
        int height { 0 };
        std::vector<UInt16> rgb;       // LibRaw's result brought to the promised size
        UInt16* pixels { nullptr };    // interleaved 48-bit RGB, width x height
        // Without pixels: LibRaw's own developed image (imageWidth x
        // imageHeight, four samples a pixel), each sample going through
        // `curve` as it is copied out.
        const UInt16 (*image)[4] { nullptr };
        const UInt16* curve { nullptr };
        int imageWidth { 0 };
        int imageHeight { 0 };
    };

    // The attribute's value; null while it has none (the look profile until set).
    Value* Find(UInt16 attribute);
    // The attribute goes into the next save.
    void NoteChanged(UInt16 attribute);
    void SetUpAttributes();
    void LoadSavedAttributes();
    void WorkOutAutomaticBalance();
    KPDCError Store(UInt16 attribute, SInt32 type, UInt32 count, const void* value, bool fromCaller);
    KPDCError Develop(int resolution);
    void AsShotMultipliers(double mul[3]) const;
    void RelativeBalance(const double multipliers[3], UInt16 out[3]) const;
    bool KelvinMultipliers(double kelvin, double mul[3]) const;
    void IlluminantBalance(int illuminant, UInt16 out[3]) const;
    void Size(int resolution, int& width, int& height) const;

    std::mutex fMutex;
    std::unique_ptr<unsigned char[]> fBytes;
    std::size_t fSize { 0 };
    std::string fPath;
    bool fStamped { false };
    ForkStamp fStamp; // of the file the bytes were read from, when fStamped
    std::unique_ptr<LibRaw> fRaw;
    std::vector<std::pair<UInt16, Value>> fValues;
    std::vector<UInt16> fChanged;
    Developed fDeveloped;
    // LibRaw's last result and its quarter size, kept for the next development.
    std::vector<UInt16> fOutput;
    std::vector<UInt16> fReduced;
    bool fAutomaticDone { false };
    bool fEverDeveloped { false }; // LibRaw's working copy has been changed
};
