/*
 * Seeds an image's crop, zoom and colour from the preview preferences and its rotation from the
 * input preferences; a null record is ignored.
 */
#include "sittings/DefaultImageProperties.h"

#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"

void getDefaultPropsAndRotation(tImageProperties* props)
{
    if (!props)
        return;
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    props->croppingMode = prefs->croppingMode;
    props->hRatio = float(prefs->HRatio);
    props->vRatio = float(prefs->VRatio);
    props->cropWhere = prefs->cropWhere;
    props->offset = prefs->previewImageOffset;
    props->zoom = prefs->previewImageZoom;
    props->colorAdjust = prefs->colorAdjustInfo;
    // The codes do not follow the angles, and 3 has no case of its own, so it gives 0.
    switch (getMyInputPrefs()->rotation) {
    case 1: props->rotation = 270; break;
    case 2: props->rotation = 90; break;
    case 4: props->rotation = 180; break;
    default: props->rotation = 0; break;
    }
}
