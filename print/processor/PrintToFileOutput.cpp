/*
 * Adds the print-to-file output keys to a job's dictionary. The set settings of the canvas go in
 * first, then the save-as-is switches found in a template file. Both template lookups share one
 * reader and differ only in the file kind they pass. The dictionary is changed in place and the
 * same reference is handed back.
 */
#include "print/processor/PrintToFileOutput.h"

#include "foundation/FileIdentity.h"
#include "jobexport/OutputMedia.h"
#include "layout/TAttributeObject.h"
#include "layout/TemplateThumbnails.h"

#include "base/CList_AC.h"
#include "system/Log.h"

#include <memory>

namespace {

constexpr OSType kTemplateKind = MakeOSType("tmpl");
constexpr OSType kChromaKeyTemplateKind = MakeOSType("tmp2");

// Frees the list through DeleteLayoutObjectList on each way out of the reader, a failed read
// included.
struct LayoutListDeleter {
    void operator()(CList_AC* list) const { DeleteLayoutObjectList(list); }
};

// The switches of the first attribute object of a layout file of `kind`.
bool readSaveAsIsAttribute(OSType kind, FSSpec file, short& saveOriginalAsIs, short& saveCKTemplateAsIs,
                           short& saveScaledOriginal)
{
    const std::unique_ptr<CList_AC, LayoutListDeleter> list(new CList_AC);
    if (!ReadLayoutObjectsFromFileToList(kind, file, list.get()))
        return false;
    // The list counts from 1, so the last index is GetSize() itself.
    for (long i = 1; i <= list->GetSize(); ++i) {
        const auto* object = static_cast<const TLayoutObject*>(list->At(i));
        if (!object || object->GetObjectType() != kAttributeObjectTag)
            continue;
        // The tag alone is not enough: an object that carries it but is of another class is passed
        // over and the search goes on.
        const auto* attribute = dynamic_cast<const TAttributeObject*>(object);
        if (!attribute)
            continue;
        // The outs are written only here, which keeps the caller's values unchanged on both false
        // returns.
        saveOriginalAsIs = attribute->fSaveOriginalAsIs;
        saveCKTemplateAsIs = attribute->fSaveCKTemplateAsIs;
        saveScaledOriginal = attribute->fSaveScaledOriginalForWeb;
        NSLog("saveoriginalasis = %d,savecktemplateasis = %d,savescaledoriginal = %d,", saveOriginalAsIs,
              saveCKTemplateAsIs, saveScaledOriginal);
        return true;
    }
    return false;
}

} // namespace

bool hasSaveAsIsAttributeForTemplate(FSSpec templateFile, short& saveOriginalAsIs, short& saveCKTemplateAsIs,
                                     short& saveScaledOriginal)
{
    return readSaveAsIsAttribute(kTemplateKind, templateFile, saveOriginalAsIs, saveCKTemplateAsIs,
                                 saveScaledOriginal);
}

bool hasSaveAsIsAttributeForCKTemplate(FSSpec templateFile, short& saveOriginalAsIs, short& saveCKTemplateAsIs,
                                       short& saveScaledOriginal)
{
    return readSaveAsIsAttribute(kChromaKeyTemplateKind, templateFile, saveOriginalAsIs, saveCKTemplateAsIs,
                                 saveScaledOriginal);
}

PlistValue& AddSaveAsIsSettings(PlistValue& dictionary, short saveOriginalAsIs, short saveCKTemplateAsIs,
                                short saveScaledOriginal)
{
    // A nonzero value counts as on. With 1, 0, 1 the first and third keys are added and the second
    // is absent, not "NO".
    if (saveOriginalAsIs)
        dictionary.insert(QStringLiteral("saveoriginalfileasis"), PlistValue("YES"));
    if (saveCKTemplateAsIs)
        dictionary.insert(QStringLiteral("savecktemplateasis"), PlistValue("YES"));
    if (saveScaledOriginal)
        dictionary.insert(QStringLiteral("savescaledoriginal"), PlistValue("YES"));
    return dictionary;
}

PlistValue& getProcessorPrintToFileSettings(PlistValue& dictionary, short printerType, const CStr255_AC& canvasName,
                                            FSSpec templateFile, FSSpec ckTemplateFile)
{
    // Must come before the set settings, so that they are taken from the preferences just read.
    readPrefFromProcessorPreferencesFile();
    AddPrintToFileSetSettings(dictionary, printerType, canvasName);

    // The chroma-key template in use decides; the canvas's template only
    // when that has no attribute object.
    short saveOriginalAsIs = 0;
    short saveCKTemplateAsIs = 0;
    short saveScaledOriginal = 0;
    // The existence test runs first, so a missing chroma-key template is not opened.
    bool found = IsExistingTemplateFile2(&ckTemplateFile)
        && hasSaveAsIsAttributeForCKTemplate(ckTemplateFile, saveOriginalAsIs, saveCKTemplateAsIs, saveScaledOriginal);
    // An attribute object whose switches are all off still counts as found: the canvas's template
    // is then not asked, and no key is added.
    if (!found)
        found = IsExistingTemplateFile(&templateFile)
            && hasSaveAsIsAttributeForTemplate(templateFile, saveOriginalAsIs, saveCKTemplateAsIs, saveScaledOriginal);
    if (found)
        AddSaveAsIsSettings(dictionary, saveOriginalAsIs, saveCKTemplateAsIs, saveScaledOriginal);

    NSLog("output dictionary = %s", dictionary.ToXml().constData());
    return dictionary;
}
