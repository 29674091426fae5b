/*
 * Holds the one process-wide chroma-key record and carries it between memory, the preference
 * stream and the export dictionary. The registration at the end ties the record and its read,
 * write, default, validate and convert functions to one key for the preference store. The template
 * lookup is told the default folder separately, so the functions here that load, reset, validate
 * or re-point the process-wide record pass the name on through FollowDefaultFolder. Reading can
 * leave fields at zero; validation afterwards replaces a zero preview resolution with 72.
 */
#include "chromakey/ChromaKeyPrefs.h"

#include "prefs/ColorAdjustInfoDictionary.h"
#include "prefs/PreferenceGroups.h"
#include "foundation/FileIdentity.h"

#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

tNewOneUpPrefStruct gNewOneUpSettings;

// Zeroes the whole record, string tails included, so no bytes of an earlier name remain behind a
// shorter one. A zero length byte makes each string empty.
void ClearRecord(tNewOneUpPrefStruct& prefs)
{
    std::memset(static_cast<void*>(&prefs), 0, sizeof prefs);
}

template <std::size_t N>
PlistValue Text(const TemplatePascalStr<N>& text)
{
    return PlistValue(QString::fromStdString(text.ToUtf8()));
}

// A template named without its folder is looked for in the default folder.
void FollowDefaultFolder(const tNewOneUpPrefStruct& prefs)
{
    setChromaKeyTemplateSubFolderName(CStr255_AC(prefs.defaultFolder));
}

} // namespace

// Callers may change fields straight through this pointer, but a new defaultFolder has to go
// through setCKDefaultFolder, or the template lookup stays on the old folder.
tNewOneUpPrefStruct* getMyNewOneUpPrefs()
{
    return &gNewOneUpSettings;
}

void setCKDefaultFolder(const CStr255_AC& folder)
{
    // The field has 64 bytes and one of them holds the length, so a name of 70 bytes keeps its
    // first 63.
    gNewOneUpSettings.defaultFolder = TemplatePascalStr<64>::FromBytes(folder.Bytes().substr(0, 63));
    FollowDefaultFolder(gNewOneUpSettings);
}

bool setMyNewOneUpPrefToFactoryDefaults(tNewOneUpPrefStruct* prefs)
{
    if (!prefs)
        return false;
    // Fields not set below stay zero, enableNewColorAdjust among them; validatetMyNewOneUpPrefs is
    // what sets that one to 1.
    ClearRecord(*prefs);
    prefs->rotation = 2;
    prefs->resizeMode = 1;
    prefs->templateFile = TemplatePascalStr<32>("Default ChromaKey Template");
    prefs->defaultFolder = TemplatePascalStr<64>("Default ChromaKey Folder");
    prefs->autoLoadImageProperties = 1;
    prefs->dpiForCKPreview = 72;
    prefs->autoRotateCKTemplate = 1;
    // A caller may pass a record of its own; filling that one must not move the folder the program
    // looks in.
    if (prefs == &gNewOneUpSettings)
        FollowDefaultFolder(*prefs);
    return true;
}

void validatetMyNewOneUpPrefs(tNewOneUpPrefStruct* prefs)
{
    if (!prefs)
        return;
    // Only negative values are corrected; one above 2 passes, and the panel then shows no radio
    // on.
    if (prefs->showWhatWhenZooming < 0)
        prefs->showWhatWhenZooming = 0;
    if (prefs->dpiForCKPreview == 0)
        prefs->dpiForCKPreview = 72;
    if (prefs->readOnlyAtStartup != 0 && prefs->readOnlyAtStartup != 1)
        prefs->readOnlyAtStartup = 0;
    prefs->enableNewColorAdjust = 1;
    if (prefs == &gNewOneUpSettings)
        FollowDefaultFolder(*prefs);
}

PlistValue myConvertChromaKeyPrefs(const tNewOneUpPrefStruct* prefs)
{
    if (!prefs)
        return {};
    const tNewOneUpPrefStruct& p = *prefs;
    PlistValue d = PlistValue::Dictionary();
    auto add = [&d](const char* key, PlistValue value) { d.insert(QString::fromLatin1(key), std::move(value)); };
    auto number = [](SInt16 value) { return PlistValue::Integer(value); };
    add("matchOrientation", number(p.matchOrientation));
    add("rotation", number(p.rotation));
    add("resizeMode", number(p.resizeMode));
    add("templateFile", Text(p.templateFile));
    add("defaultFolder", Text(p.defaultFolder));
    PlistValue offset = PlistValue::Dictionary();
    offset.insert(QStringLiteral("h"), number(p.defaultOffset.h));
    offset.insert(QStringLiteral("v"), number(p.defaultOffset.v));
    add("defaultOffset", offset);
    add("defaultZoom", number(p.defaultZoom));
    add("autoLoadImageProperties", number(p.autoLoadImageProperties));
    add("showWhatWhenZooming", number(p.showWhatWhenZooming));
    add("dpiForCKPreview", number(p.dpiForCKPreview));
    add("templateFileForPreview", Text(p.templateFileForPreview));
    const myImageColorAdjustInfo colors = p.defaultColorSettings;
    add("defaultColorSettings", createDictionaryFromImageColorAdjustInfo(&colors));
    add("closeCKWindowOnDoubleClick", number(p.closeCKWindowOnDoubleClick));
    add("autoRotateCKTemplate", number(p.autoRotateCKTemplate));
    add("enableNewColorAdjust", number(p.enableNewColorAdjust));
    add("readOnlyAtStartup", number(p.readOnlyAtStartup));
    add("autoLoadImages", number(p.autoLoadImages));
    add("readAndSaveJunkMask", number(p.readAndSaveJunkMask));
    return d;
}

// The stream carries no field names, so the order is the format: 21 integers and three strings in
// the order of the struct. ReadFrom must repeat it exactly.
void TChromaKeyModePrefs::WriteTo(CStream_AC* stream) const
{
    const tNewOneUpPrefStruct& p = gNewOneUpSettings;
    stream->WriteInteger(p.matchOrientation);
    stream->WriteInteger(p.rotation);
    stream->WriteInteger(p.resizeMode);
    stream->WriteString(p.templateFile);
    stream->WriteString(p.defaultFolder);
    for (SInt16 value : { p.defaultOffset.h, p.defaultOffset.v, p.defaultZoom, p.autoLoadImageProperties,
                          p.showWhatWhenZooming, p.dpiForCKPreview })
        stream->WriteInteger(value);
    stream->WriteString(p.templateFileForPreview);
    const myImageColorAdjustInfo& c = p.defaultColorSettings;
    for (SInt16 value : { c.red, c.green, c.blue, c.dark, c.light, c.gamma, p.closeCKWindowOnDoubleClick,
                          p.autoRotateCKTemplate, p.enableNewColorAdjust, p.readOnlyAtStartup, p.autoLoadImages,
                          p.readAndSaveJunkMask })
        stream->WriteInteger(value);
}

void TChromaKeyModePrefs::ReadFrom(CStream_AC* stream)
{
    tNewOneUpPrefStruct& p = gNewOneUpSettings;
    ClearRecord(p);
    try {
        p.matchOrientation = stream->ReadInteger();
        p.rotation = stream->ReadInteger();
        p.resizeMode = stream->ReadInteger();
        stream->ReadString(p.templateFile, 32);
        stream->ReadString(p.defaultFolder, 64);
        // Each value is stored as soon as it is read, so the fields before a break keep their
        // values. A stream that ends after resizeMode leaves defaultFolder empty and
        // dpiForCKPreview at 0, which validation turns into 72.
        for (SInt16* field : { &p.defaultOffset.h, &p.defaultOffset.v, &p.defaultZoom, &p.autoLoadImageProperties,
                               &p.showWhatWhenZooming, &p.dpiForCKPreview })
            *field = stream->ReadInteger();
        stream->ReadString(p.templateFileForPreview, 32);
        myImageColorAdjustInfo& c = p.defaultColorSettings;
        for (SInt16* field : { &c.red, &c.green, &c.blue, &c.dark, &c.light, &c.gamma, &p.closeCKWindowOnDoubleClick,
                               &p.autoRotateCKTemplate, &p.enableNewColorAdjust, &p.readOnlyAtStartup,
                               &p.autoLoadImages, &p.readAndSaveJunkMask })
            *field = stream->ReadInteger();
    } catch (const CMacException_AC&) {
        // The fields not reached stay zero.
    }
    // Stands after the catch so that the lookup follows the record even when reading stopped
    // early.
    FollowDefaultFolder(p);
}

MStreamable_AC* TChromaKeyModePrefs::Clone() const
{
    return new TChromaKeyModePrefs(*this);
}

void myWriteChromaKeyPrefs(bool synchronize)
{
    // Only the key is passed; RegisterChromaKeyPreferenceGroups ties the functions that do the
    // work to it.
    myWritePreferenceGroup(QString::fromLatin1(kChromaKeyModePrefKey), synchronize);
}

void myReadChromaKeyPrefs()
{
    myReadPreferenceGroup(QString::fromLatin1(kChromaKeyModePrefKey));
}

void RegisterChromaKeyPreferenceGroups()
{
    tPreferenceGroup oneUp;
    oneUp.name = "tNewOneUpPrefStruct";
    oneUp.key = kChromaKeyModePrefKey;
    oneUp.record = [] { return static_cast<void*>(getMyNewOneUpPrefs()); };
    oneUp.recordSize = sizeof(tNewOneUpPrefStruct);
    // A temporary object is enough, since TChromaKeyModePrefs has no fields and works on the
    // process-wide record.
    oneUp.writeTo = [](CStream_AC* stream) { TChromaKeyModePrefs().WriteTo(stream); };
    oneUp.readFrom = [](CStream_AC* stream) { TChromaKeyModePrefs().ReadFrom(stream); };
    oneUp.setToFactoryDefaults = [] { return setMyNewOneUpPrefToFactoryDefaults(getMyNewOneUpPrefs()); };
    oneUp.factoryStep = "setMyNewOneUpPrefToFactoryDefaults";
    oneUp.validate = [] { validatetMyNewOneUpPrefs(getMyNewOneUpPrefs()); };
    oneUp.dumpKey = "chromaKeyPrefs";
    oneUp.convertToDictionary = [] { return myConvertChromaKeyPrefs(getMyNewOneUpPrefs()); };
    RegisterPreferenceGroup(oneUp);
}
