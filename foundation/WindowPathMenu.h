#pragma once
// The path menu of a window's title: a Command-click on the title (the
// framework's title strip under X11) lists the item the window shows and
// the folders above it up to the root, innermost first, and the folder
// chosen opens in the desktop's file manager. Main thread only.

#include <QStringList>

#include <functional>
#include <string>

// Tests answer the menu instead of the operator: the responder gets the
// entries and answers the one chosen (1-based, 0 for none).
using PathPopupResponder = std::function<int(const QStringList& entries)>;
void SetPathPopupResponder(PathPopupResponder responder);

// Shows the menu for the item at the POSIX `path`: the item itself is entry
// 1, its folder entry 2, and so on. The chosen entry opens, except entry 1
// unless `openItem` (a window showing a folder opens it; one showing a file
// does not open the file). Answers the entry chosen, 0 when none was (also
// for an empty path).
int ShowWindowPathMenu(const std::string& path, bool openItem);
