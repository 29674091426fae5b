#pragma once
// The in-process notification centre (the Mac's default notification
// centre): observers added for a name hear every notification of that name
// posted anywhere in the process, at once and on the posting thread, in the
// order they were added. Notifications between processes go over the session
// bus instead (Notifications.h).

#include "PlistValue.h"

#include <QString>

#include <functional>

class NSNotificationCenter {
public:
    using Observer = std::function<void(const QString& name, const QString& object, const PlistValue& userInfo)>;

    static NSNotificationCenter& defaultCenter();

    // Adds an observer of `name` (a null name hears every notification) and
    // answers the token that removes it.
    int addObserver(const QString& name, Observer observer);
    // After it returns the observer is not called again, also not by a post
    // running on another thread (that post waits for a call in progress).
    void removeObserver(int token);
    // Calls the observers of `name`; may be called from any thread and from
    // inside an observer.
    void postNotification(const QString& name, const QString& object, const PlistValue& userInfo);

private:
    NSNotificationCenter() = default;
};
