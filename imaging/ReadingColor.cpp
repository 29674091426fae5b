// The readers' side of colour management: the ColorSync preference, the
// match of a world from an embedded profile, the default colour spaces of
// images, and CMYK samples converted through a profile.

#include "imaging/ReadingColor.h"

#include "imageio/ColorSync.h"
#include "imageio/ImageCodecs.h"
#include "imaging/ColorSyncMatching.h"
#include "prefs/ColorSyncPrefs.h"
#include "imaging/Profile.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr OSType kCMYKSpace = MakeOSType("CMYK");
constexpr OSType kRGBSpace = MakeOSType("RGB ");

bool IsCMYKProfile(CMProfileRef profile)
{
    CM2Header header {};
    return profile && CMGetProfileHeader(profile, &header) == noErr && header.dataColorSpace == kCMYKSpace;
}

// CMYK to sRGB through the embedded profile when embedded profiles are
// applied, else through the user's default CMYK profile; declines (the
// plain formula follows) when neither is at hand.
bool ConvertThroughProfile(const UInt8* cmyk, std::size_t count, const std::vector<UInt8>& embedded, UInt32* out,
    PixelOrder order)
{
    CMProfileRef source = nullptr;
    if (!embedded.empty() && ReadersApplyEmbeddedProfile()
        && CMOpenProfileFromData(&source, embedded.data(), UInt32(embedded.size())) == noErr && !IsCMYKProfile(source)) {
        CMCloseProfile(source);
        source = nullptr;
    }
    if (!source) {
        const ProfilePtr fallback = Profile::profileDefaultCMYK();
        CMProfileRef ref = fallback ? fallback->ref() : nullptr;
        if (IsCMYKProfile(ref) && CMCloneProfileRef(ref) == noErr)
            source = ref;
    }
    if (!source)
        return false;
    CMProfileRef srgb = nullptr;
    CMWorldRef world = nullptr;
    bool matched = false;
    if (CMGetDefaultProfileBySpace(kRGBSpace, &srgb) == noErr && NCWNewColorWorld(&world, source, srgb) == noErr) {
        // In runs of at most 4096 pixels, each copied aside first since `out`
        // may be the samples' own memory: four samples become the four bytes
        // alpha, red, green, blue.
        matched = true;
        std::vector<UInt8> run;
        for (std::size_t done = 0; done < count && matched;) {
            const std::size_t n = std::min<std::size_t>(4096, count - done);
            run.assign(cmyk + done * 4, cmyk + (done + n) * 4);
            CMBitmap in { reinterpret_cast<char*>(run.data()), SInt32(n), 1, SInt32(n * 4), 32, cmCMYK32Space };
            CMBitmap rgb { reinterpret_cast<char*>(out + done), SInt32(n), 1, SInt32(n * 4), 32, cmARGB32Space };
            matched = CWMatchBitmap(world, &in, nullptr, nullptr, &rgb) == noErr;
            for (std::size_t i = done; i < done + n; ++i) {
                UInt8* px = reinterpret_cast<UInt8*>(out + i);
                px[0] = 0xFF;
                out[i] = order == PixelOrder::kMemoryARGB ? out[i] : BigToHost(out[i]);
            }
            done += n;
        }
    }
    CWDisposeColorWorld(world);
    CMCloseProfile(srgb);
    CMCloseProfile(source);
    return matched;
}

} // namespace

bool ReadersApplyEmbeddedProfile()
{
    const tColorSyncPrefs* prefs = getMyColorSyncPrefs();
    return prefs && prefs->applyEmbeddedProfile != 0;
}

void MatchWorldFromEmbeddedProfile(GWorldPtr world, Handle profile)
{
    applyProfile(world, profile);
}

CGImageRef CopyImageWithDefaultSpace(CGImageRef image)
{
    return CGImageCreateCopyWithDefaultSpace(image);
}

void InstallProfileCMYKConversion()
{
    static std::once_flag once;
    std::call_once(once, [] { SetCMYKToRGBConverter(ConvertThroughProfile); });
}
