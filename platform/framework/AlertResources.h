#pragma once
// Alert descriptions of the application's resources (alerts.json):
//   { "1088": { "kind": "note|caution|stop", "text": "^0",
//               "buttons": [ { "item": 1, "text": "Cancel" }, { "item": 5, "text": "Set" } ],
//               "default": 5, "cancel": 1 } }
// "default" and "cancel" are optional and name one of the buttons. Texts are
// UTF-8. The file is read once and cached until the bundle's caches change.

#include <string>
#include <string_view>
#include <vector>

enum class AlertKind { Note, Caution, Stop };

struct AlertButton {
    short item { 0 }; // what the alert returns when this button is pressed
    std::string text;
};

struct AlertResource {
    short id { 0 };
    AlertKind kind { AlertKind::Note };
    std::string text; // may hold the parameters ^0..^3
    std::vector<AlertButton> buttons; // in the order they are shown
    short defaultItem { 0 };          // 0: no default button
    short cancelItem { 0 };           // 0: no cancel button
};

// False when alerts.json has no valid alert `id` (an invalid entry is logged
// once, with what is wrong with it).
bool GetAlertResource(short id, AlertResource& out);

// `text` with ^0..^3 replaced by the parameters; the inserted texts are not
// scanned again, any other '^' stays as it is.
std::string ExpandAlertText(std::string_view text, const std::string (&params)[4]);
