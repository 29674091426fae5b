#pragma once
// The preview window's outward services: the notification through which it
// reports to the companion browser application (start over, an error with
// the sitting id, a normal return), the sitting id that a sibling leaves in
// the sitting-information file, and the demonstration picture of the
// external monitors.

#include "base/CStr255_AC.h"

#include <string>

// The texts of the notification's "errorMessage".
inline constexpr const char* kStartOverMessage = "StartOver";
inline constexpr const char* kReturnMessage = "?f=gs.return";
// The name of the sitting-information file in the exchange folder.
inline constexpr const char* kSittingInfoFileName = "mDictSittingInfo.plist";

// Posts "myNotification" (object "test") with "senderApp" "Vorl-X Quintelo"
// and "errorMessage" = "?f=gs.error&sittingid=<id>&msg=<text>" (the id and
// the text each percent-encoded as one query value), and logs it.
void mySendErrorNotification(CStr255_AC text, long sittingID);
// The "errorMessage" of the error form.
std::string ErrorNotificationMessage(const CStr255_AC& text, long sittingID);

// A property list's number, or a text that starts with digits (an optional
// sign first), as a number; anything else 0.
class PlistValue;
long IntegerValueOf(const PlistValue& value);

// The sitting id of the sitting-information file ("sittingid", a number or a
// text of digits); 0 without the file or the key.
long getSittingIDFromDictionary();

// Shows the first JPEG of the graphics folder's "DemoSlides" (made when
// missing) on the external monitors; nothing while there is no external
// video window server.
void doDemoImage();

// Posts the notification with this "errorMessage" (what every form sends).
void PostBrowserNotification(const std::string& message);
