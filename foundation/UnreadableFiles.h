#pragma once
// Stored files that hold nothing this program can read are never overwritten:
// they are moved aside whole, so that nothing in them is lost, and the caller
// starts afresh. The new name begins with "Unreadable " (so the readers of
// names like "Vorl-X Count..." or ".Print Count..." pass it by), keeps the
// old name and adds the time: "Unreadable Vorl-X Count 20261211-101500",
// with " 2", " 3", ... when that name is taken. The item's sidecar goes along.

#include <string>

// The new path, or "" when the file could not be moved (the errno goes to
// `error`; the file is then where it was). Logs what it did.
std::string SetUnreadableFileAside(const std::string& path, int* error = nullptr);
