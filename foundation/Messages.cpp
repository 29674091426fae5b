#include "foundation/Messages.h"

#include "foundation/StringUtilities.h"
#include "foundation/ImageDownloadState.h"

#include "base/MacRoman.h"
#include "base/Ticks.h"
#include "framework/EventPump.h"
#include "system/SysBeep.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <string>

namespace {

constexpr short kMessageAlertID = 1001;

void displayCString(const char* text)
{
    Str255 message = { 0 };
    ctopStrcpy(message, text);
    DisplayNormalMessagePascal(message);
}

} // namespace

void DisplayNormalMessagePascal(unsigned char* text)
{
    char cText[256] = { 0 };
    ptocStrcpy(cText, text);

    // The log file is UTF-8; the message is MacRoman.
    const std::string utf8 = MacRomanToUtf8(cText);
    NSLog("DisplayNormalMessage ERROR string: [%s]", utf8.c_str());

    // Framework alerts belong to the interface thread. A message from any
    // other thread, and every message while a download thread runs, goes to
    // an alert panel that runs on the interface thread and blocks the caller
    // until the operator answers.
    if (!gRunningInThread.load() && IsGuiThread()) {
        ParamText(text, nullptr, nullptr, nullptr);
        MacAppAlert(kMessageAlertID, nullptr);
        return;
    }

    NSLog("DisplayNormalMessagePascal (alert panel): [%s]", utf8.c_str());
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(utf8, "OK");
    else
        NSLog("DisplayNormalMessagePascal: no alert presenter bound, alert panel not shown");
}

void DisplayNormalMessage(const unsigned char* text)
{
    Str255 message = { 0 };
    if (text)
        pstrcpy(message, text);
    DisplayNormalMessagePascal(message);
}

void DisplayNormalMessage(const char* text)
{
    displayCString(text);
}

void newDisplayNormalMessage(char* text)
{
    displayCString(text);
}

void DisplayNormalMessage(short listID, short index)
{
    Str255 message = { 0 };
    GetIndString(message, listID, index);
    DisplayNormalMessagePascal(message);
}

void DisplayWarningMessage(short listID, short index)
{
    DisplayNormalMessage(listID, index);
}

void DisplayWarningMessage(short listID, short index, short show)
{
    if (show)
        DisplayNormalMessage(listID, index);
}

void DisplayWarningMessage(unsigned char* text, short show)
{
    if (show)
        DisplayNormalMessage(static_cast<const unsigned char*>(text));
}

void DisplayWarningMessage(unsigned char* text)
{
    DisplayWarningMessage(text, 0);
}

void DisplayNormalMessage(unsigned char* text, unsigned char* more)
{
    ParamText(text, more, nullptr, nullptr);
    Alert(kMessageAlertID, nullptr);
}

short myMacAppAlert(short alertID, ModalFilterUPP filter, short cancelItem)
{
    // Place the alert on the main screen even when an offscreen world is
    // current, and give the caller its port back.
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(nullptr, GetMainDevice());
    short item = MacAppAlert(alertID, filter, cancelItem);
    SetGWorld(savedPort, savedDevice);
    return item;
}

short myMacAppAlert(short alertID, ModalFilterUPP filter)
{
    return myMacAppAlert(alertID, filter, 1);
}

bool checkForCmdDot(short show)
{
    EventRecord event;
    if (!EventAvail(keyDownMask, &event))
        return false;
    GetNextEvent(keyDownMask, &event);
    const unsigned char character = static_cast<unsigned char>(event.message & charCodeMask);
    const bool cancel = character == kEscapeCharCode || (character == '.' && (event.modifiers & cmdKey));
    if (!cancel)
        return false;
    SysBeep(2);
    DisplayWarningMessage(4105, 4, show);
    flushStickyFingers();
    return true;
}

bool checkForCmdDot()
{
    return checkForCmdDot(1);
}

void flushStickyFingers()
{
}

void waitfor(long ticks)
{
    if (ticks <= 0)
        return;
    const UInt32 start = TickCount();
    // Unsigned difference: correct across a wrap of the tick counter.
    while (static_cast<unsigned long>(TickCount() - start) < static_cast<unsigned long>(ticks)) {
    }
}
