/*
 * Shows the About window and opens the address behind a clicked link. TAboutLinkText turns a mouse
 * click into an mClick event with itself as source, and TAboutWindow::DoEvent recognises the link
 * by its identifier and hands its text to GotoURL. Both classes must be registered before the view
 * resources that name them are built.
 */
#include "app/TAboutWindow.h"

#include "foundation/GotoURL.h"
#include "foundation/StartUpSplash.h"

#include "framework/ViewResources.h"
#include "system/Log.h"

namespace {

constexpr short kAboutContentsID = 1015;
constexpr IDType kFirstLink = MakeOSType("url1");
constexpr IDType kSecondLink = MakeOSType("url2");

} // namespace

void TAboutWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    PlaceWindowContents(this, kAboutContentsID, true);
}

void TAboutWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    NSLog("TAboutWindow::DoEvent");
    const auto* view = dynamic_cast<TView*>(source);
    const IDType identifier = view ? view->GetIdentifier() : kNoIdentifier;
    NSLog("TAboutWindow::DoEvent => Found Identifier 0x%04x", unsigned(identifier));
    if (identifier == kFirstLink || identifier == kSecondLink) {
        NSLog("TAboutWindow::DoEvent => 'urlx'");
        if (const auto* link = dynamic_cast<const TTitledControl*>(view)) {
            CStr255_AC address;
            link->GetText(address);
            GotoURL(address);
        }
        NSLog("TAboutWindow::DoEvent => 'url?'");
    }
    // A link click goes on to the base class too, so the framework's own handling still runs after
    // the address was opened.
    TWindow::DoEvent(eventNumber, source, event);
}

void TAboutLinkText::DoMouseCommand(CLongPoint_AC&, TToolboxEvent* event, CPoint_AC)
{
    DoEvent(mClick, this, event);
}

void RegisterAboutWindowClass()
{
    RegisterViewClass<TAboutWindow>("TAboutWindow");
    RegisterViewClass<TAboutLinkText>("TAboutLinkText");
}
