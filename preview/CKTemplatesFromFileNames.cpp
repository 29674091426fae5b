#include "preview/CKTemplatesFromFileNames.h"
#include "base/CLocaleText.h"

#include "layout/CKTemplateCategories.h"
#include "prefs/Advanced2Prefs.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/TemplateOrientation.h"
#include "layout/DropViewPlacing.h"
#include "layout/TLayoutObject.h"
#include "preview/PreviewPageControls.h"
#include "preview/TPreviewImage.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/PathComponent.h"
#include "files/TFile.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

void getCategoryAndTemplateNameFromFileName(CStr255_AC fileName, CStr255_AC& category, CStr255_AC& templateName)
{
    const std::string_view name = fileName.Bytes();
    const std::size_t first = name.find('_');
    if (first == std::string_view::npos) {
        category = CStr255_AC();
        templateName = CStr255_AC();
        return;
    }
    const std::size_t second = name.find('_', first + 1);
    const std::string_view between =
        second == std::string_view::npos ? name.substr(first + 1) : name.substr(first + 1, second - first - 1);
    category = CStr255_AC::FromBytes(name.substr(0, first));
    templateName = CStr255_AC::FromBytes(between);
}

CStr255_AC getCKCategoryFromFileName(const CStr255_AC& fileName)
{
    CStr255_AC before, category;
    getCategoryAndTemplateNameFromFileName(fileName, before, category);
    return category;
}

bool getCKTemplateBasedOnFilename(CStr255_AC fileName, FSSpec* templateSpec)
{
    if (!templateSpec || getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion)
        return false;
    // The name comes from a camera or a card: a category that is not one
    // path component names no folder.
    const CStr255_AC category = getCKCategoryFromFileName(fileName);
    if (category.Length() == 0 || !IsOnePathComponent(category.Bytes()))
        return false;
    const std::unique_ptr<CKTemplateList> templates = getCKTemplatesForCategory(category);
    TFile* first = templates->FileAt(1);
    if (!first)
        return false;
    FSSpec found = first->GetFileSpec();
    // The listing names the template in upper case: the file itself is
    // found by its exact name first, then ignoring case.
    if (!IsExistingFileIgnoringCase(&found))
        return false;
    *templateSpec = found;
    return true;
}

namespace {

// The first image node of the page of the window's current mode shows
// `image` (1343 first, so that zoom-on-load applies); false without one.
bool ShowInFirstNode(TPreviewImageWindow& window, TImageFileObject* image)
{
    DropPageForLayout* page = CurrentDropPage(window);
    auto* node = page ? dynamic_cast<TPreviewImage*>(page->GetFirstViewOfType(kDropImageNodeID)) : nullptr;
    if (!node)
        return false;
    if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList())
        handler->GetFileList()->Changed(kThumbnailDropped, nullptr);
    node->PreviewImage(image, true);
    return true;
}

// A name that gives no usable category is told only on a chroma-key page,
// where the category would choose the template, and once for each picture:
// the same picture shown again (or by a second caller of the same show) is
// not told again. Elsewhere the picture is simply shown.
void TellNoCategory(TImageFileObject* image, const std::string& message)
{
    static FSSpec lastTold {};
    const TPreviewImageWindow* window = GetPreviewImageWindow();
    const short mode = window ? window->GetMode() : 0;
    if (mode != 5 && mode != 6)
        return;
    FSSpec file {};
    if (TFile* own = image->GetFile())
        own->GetFileSpec(file);
    if (file.name[0] != 0 && compareFSSpec(file, lastTold))
        return;
    lastTold = file;
    DisplayNormalMessage(message.c_str());
}

// By file name: true when the name's category held a template (switched to
// unless current, the image shown in the page's first node).
bool SwitchByFileName(TImageFileObject* image)
{
    const CStr255_AC category = getCKCategoryFromFileName(image->GetFileName());
    if (category.Length() == 0) {
        TellNoCategory(image,
                       "The picture's name does not say which chroma-key template to use: name it like "
                       "Smith_BEACH_0001.jpg, with the name of a folder of the CHROMAKEY TEMPLATES FOLDER "
                       "between its first two underscores.");
        return false;
    }
    FSSpec templateFile {};
    if (!getCKTemplateBasedOnFilename(image->GetFileName(), &templateFile)) {
        TellNoCategory(image,
                       "No folder of the CHROMAKEY TEMPLATES FOLDER is named \"" + std::string(category.Bytes())
                           + "\" (the part of the picture's name between its first two underscores): name the "
                             "picture like Smith_BEACH_0001.jpg, with a folder's name there.");
        return false;
    }
    if (category != CStr255_AC(myCKCategory))
        ShowCKTemplateOfCategory(templateFile, category);
    if (TPreviewImageWindow* window = GetPreviewImageWindow())
        ShowInFirstNode(*window, image);
    return true;
}

} // namespace

bool loadNewTemplateIfNecessary(TImageFileObject* image, bool stopAfterSwitch)
{
    if (!image)
        return false;
    if (!getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion && SwitchByFileName(image))
        return true;

    TPreviewImageWindow* window = GetPreviewImageWindow();
    const short mode = window ? window->GetMode() : 0;
    if ((mode != 5 && mode != 6) || !getMyNewOneUpPrefs()->autoRotateCKTemplate)
        return false;
    // The twin's name is formed from the upper-cased name; the file itself
    // is found by that name, then ignoring case.
    FSSpec candidate = window->GetTemplateSpec();
    for (int i = 1; i <= candidate.name[0]; ++i)
        candidate.name[i] = UInt8(AsciiUpper(char(candidate.name[i])));
    const bool switched = FindTemplateForOrientation(&candidate, image->GetOrientation(), true);
    if (switched) {
        window->SetCurrentImageUsed(image);
        window->SetNewCKTemplate(candidate);
        if (stopAfterSwitch)
            return true;
    }
    DropPageForLayout* page = CurrentDropPage(*window);
    if (!page || page->GetNumberOfCertainObject(kImageObjectTag) != 1)
        return switched;
    return ShowInFirstNode(*window, image);
}
