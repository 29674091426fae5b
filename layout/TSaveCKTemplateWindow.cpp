/*
 * Asks for the name and place of a new chroma-key template in a modal window. DoPostCreate
 * prepares the folder pop-up, DoEvent ends the posing with the identifier of the button hit, and
 * the getters then read the answers. Nothing is stored in the object: each getter looks up its
 * control, so they must be called while the window still has its views.
 */
#include "layout/TSaveCKTemplateWindow.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeyPrefsPanel.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/TextUtils.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

namespace {

constexpr IDType kName = MakeOSType("name");
constexpr IDType kFolderPopup = MakeOSType("fold");
constexpr IDType kTemplatesRadio = MakeOSType("temp");
constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");
constexpr short kCategoryMenuID = 2040;

} // namespace

TSaveCKTemplateWindow::TSaveCKTemplateWindow()
    : TWindow(WindowKind::modal)
{
}

void TSaveCKTemplateWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    // The menu is filled before the pop-up is attached and searched, so that item numbers refer to
    // the current folders.
    fillCKCategoryMenu();
    auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolderPopup));
    if (!folders)
        return;
    folders->SetMenuID(kCategoryMenuID);
    // The default chroma-key folder, as the template lists open on it.
    CStr255_AC category(getMyNewOneUpPrefs()->defaultFolder);
    UpperString(category.Data(), true);
    // An empty name skips the search and gives 0. Found at item 3, the folder selects 3; a result
    // of 0 or less falls back to item 1.
    const short item = category.Length() > 0 ? FindStringInResourceMenu(category, kCategoryMenuID) : 0;
    folders->SetCurrentItem(item > 0 ? item : 1, true);
}

void TSaveCKTemplateWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    // Hits count only while the window is posing, since Dismiss answers a running modal question.
    if (eventNumber == mButtonHit && view && IsPosing()
        && (view->GetIdentifier() == kOK || view->GetIdentifier() == kCancel))
        Dismiss(view->GetIdentifier());
}

CStr255_AC TSaveCKTemplateWindow::GetTemplateName() const
{
    CStr255_AC name;
    if (auto* field = dynamic_cast<TEditText*>(FindSubView(kName)))
        field->GetText(name);
    return name;
}

CStr255_AC TSaveCKTemplateWindow::GetCategory() const
{
    CStr255_AC category;
    if (auto* folders = dynamic_cast<TPopup*>(FindSubView(kFolderPopup)))
        folders->GetItemText(folders->GetCurrentItem(), category);
    return category;
}

bool TSaveCKTemplateWindow::SavesAsTemplate() const
{
    auto* radio = dynamic_cast<TRadio*>(FindSubView(kTemplatesRadio));
    // Only this radio is asked; off or absent, the template goes into the category.
    return radio && radio->IsOn();
}

void RegisterSaveCKTemplateWindowClass()
{
    RegisterViewClass<TSaveCKTemplateWindow>("TSaveCKTemplateWindow");
}
