// The preview window's preference groups, registered with the store.

#include "prefs/PreviewImagePrefs.h"
#include "prefs/PreviewPrefs.h"

#include "prefs/PreferenceGroups.h"

#include "system/PlistValue.h"

// Describes each group in a tPreferenceGroup and registers it. The lambdas capture nothing and
// fetch the record whenever they are called, so they do not depend on anything local to this
// function.
void RegisterPreviewPreferenceGroups()
{
    tPreferenceGroup window;
    window.name = "tPreviewPrefStruct";
    window.key = kPreviewWindowPrefKey;
    // The record is passed on without its type, so recordSize has to be the size of the very
    // struct this returns.
    window.record = [] { return static_cast<void*>(getMyPreviewPrefs()); };
    window.recordSize = sizeof(tPreviewPrefStruct);
    // Each call works through a temporary object, so nothing kept in that object passes from a
    // write to a later read.
    window.writeTo = [](CStream_AC* stream) { TPreviewWindowPrefClass().WriteTo(stream); };
    window.readFrom = [](CStream_AC* stream) { TPreviewWindowPrefClass().ReadFrom(stream); };
    window.setToFactoryDefaults = [] { return setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs()); };
    window.factoryStep = "setMyPreviewPrefToFactoryDefaults";
    window.validate = [] { validatePreviewPrefs(getMyPreviewPrefs()); };
    // The cast is valid only for a pointer to the same struct that record returns.
    window.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyPreviewPrefStruct(*static_cast<tPreviewPrefStruct*>(record), flag);
    };
    window.swapToHost = [](void* record, bool flag) {
        swap_MyPreviewPrefStruct(*static_cast<tPreviewPrefStruct*>(record), flag);
    };
    window.dumpKey = "previewWindowPrefs";
    window.convertToDictionary = [] { return myConvertOperationsWindowPrefs(getMyPreviewPrefs()); };
    RegisterPreferenceGroup(window);

    tPreferenceGroup images;
    images.name = "tPreviewImagePrefStruct";
    images.key = kPreviewImagePrefKey;
    images.record = [] { return static_cast<void*>(getMyPreviewImagePrefs()); };
    images.recordSize = sizeof(tPreviewImagePrefStruct);
    // These functions are assigned directly, without a wrapper. This group sets no swap functions,
    // so those two members keep their defaults.
    images.writeTo = WritePreviewImagePrefItems;
    images.readFrom = ReadPreviewImagePrefItems;
    images.setToFactoryDefaults = [] { return setMyPreviewImagePrefToFactoryDefaults(getMyPreviewImagePrefs()); };
    images.factoryStep = "setMyPreviewImagePrefToFactoryDefaults";
    images.validate = [] { validateMyPreviewImagePrefs(getMyPreviewImagePrefs()); };
    images.dumpKey = "previewImagePrefs";
    images.convertToDictionary = [] { return myConvertPreviewImagesPrefs(getMyPreviewImagePrefs()); };
    RegisterPreferenceGroup(images);
}
