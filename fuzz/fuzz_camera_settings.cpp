// The stored camera defaults: the input's first byte chooses the Canon
// (even) or the Nikon (odd) record, the rest is stored under its key and
// read back as the camera face reads it; the Canon codes are then shown as
// the settings window's popups show them.
#include "FuzzSupport.h"

#include "capture/canon/CanonCameraSettings.h"
#include "capture/canon/CanonValueTexts.h"
#include "capture/nikon/NikonCameraSettings.h"
#include "prefs/PreferenceKeys.h"

#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::Home();
    if (size < 1)
        return 0;
    const bool nikon = data[0] & 1;
    const QString key = QString::fromLatin1(nikon ? kNikonCameraPrefKey : kCanonCameraPrefKey);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(PlistValue(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))), key);
    if (nikon) {
        setMyNikonCameraSettingsToDefault();
        myReadNikonCameraPref();
    } else {
        setMyCanonCameraSettingsToDefault();
        myReadCanonCameraPref();
        const tCanonCameraSettings* s = getMyCanonCameraSettings();
        (void)getImageQualityFromValue(long(s->fileType));
        (void)getWhiteBalanceStringFromValue(long(s->whiteBalance));
        (void)getExposureCompensationFromValue(long(s->EVValue));
        (void)getShutterSpeedStringFromValue(long(s->shutterSpeed));
        (void)getApertureStringFromValue(long(s->aperture));
        (void)getISOStringFromValue(long(s->ISO));
    }
    defaults.removeObjectForKey(key);
    return 0;
}
