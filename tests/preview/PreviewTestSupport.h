#pragma once
// What the preview tests share: the preference records they change, kept and
// given back, and an image written into the sitting's folder and listed.

#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "prefs/ColorSyncPrefs.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"

#include "foundation/FileTestSupport.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include "files/TFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace previewtest {

// The input, preview, advanced-2, one-up and ColorSync records.
class SavedPreviewPrefs {
public:
    void Save()
    {
        fInput = *getMyInputPrefs();
        fPreview = *getMyPreviewPrefs();
        fAdvanced2 = *getMyAdvanced2Prefs();
        fOneUp = *getMyNewOneUpPrefs();
        fColorSync = *getMyColorSyncPrefs();
    }
    void Restore() const
    {
        *getMyInputPrefs() = fInput;
        *getMyPreviewPrefs() = fPreview;
        *getMyAdvanced2Prefs() = fAdvanced2;
        *getMyNewOneUpPrefs() = fOneUp;
        *getMyColorSyncPrefs() = fColorSync;
    }

private:
    tInputPrefs fInput;
    tPreviewPrefStruct fPreview;
    tAdvanced2Prefs fAdvanced2;
    tNewOneUpPrefStruct fOneUp;
    tColorSyncPrefs fColorSync;
};

// Writes the file into the sitting folder and lists it (the list broadcasts
// 1320 with it); its image object.
inline TImageFileObject* AddToSitting(TVORLFileHandler& handler, const std::string& sitting, const std::string& name,
    const imagefixtures::Bytes& bytes)
{
    vorltest::WriteFileBytes(sitting + "/" + name, bytes);
    auto* file = new TFile();
    EXPECT_EQ(file->Specify(filetest::ItemSpec(sitting, name)), noErr);
    EXPECT_TRUE(handler.AddToList(file)) << name;
    TImageFileList* list = handler.GetFileList();
    return list->GetImage(list->GetSize());
}

// The order file of the image `imageSpec`: the quantities of packages 1,
// 2, 3, ...
inline void WriteStudentOrder(const FSSpec& imageSpec, const std::vector<short>& quantities)
{
    tStudentOrderStruct order[kStudentOrderSlots];
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = { SInt16(i + 1), SInt16(i < short(quantities.size()) ? quantities[size_t(i)] : 0) };
    writeStudentOrderFile(imageSpec, order);
}

// The same for image `image` of the handler's list.
template <class Handler>
void WriteStudentOrder(Handler& handler, short image, const std::vector<short>& quantities)
{
    FSSpec imageSpec {};
    handler.GetFileList()->GetImage(image)->GetFile()->GetFileSpec(imageSpec);
    WriteStudentOrder(imageSpec, quantities);
}

} // namespace previewtest
