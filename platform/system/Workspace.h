#pragma once
// The desktop's handler of addresses: a URL is handed to xdg-open (argument
// vector, not waited for), which starts the user's browser or mail program.
// Tests install their own opener so that nothing is launched.

#include <QString>

#include <functional>

// Hands `url` to the opener; false when it could not be started.
bool WorkspaceOpenURL(const QString& url);

// Replaces the opener (null restores xdg-open).
using URLOpener = std::function<bool(const QString& url)>;
void SetURLOpener(URLOpener opener);
