/*
 * Keeps a process-wide list of observers and calls those that match a posted name. A post copies
 * the matching entries under the list's mutex and releases it before the first call, so observers
 * may post, add or remove themselves. Removal takes the entry out of the list first and then takes
 * that entry's own lock. Shared pointers keep an entry alive for a post that copied it before its
 * removal.
 */
#include "NotificationCenter.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Entry {
    int token { 0 };
    QString name;
    NSNotificationCenter::Observer observer;
    // Held while the observer runs; removal takes it too, so once removal
    // returns the observer is neither running nor called again.
    std::recursive_mutex calling;
    bool removed { false };
};

std::mutex gMutex;
std::vector<std::shared_ptr<Entry>> gEntries; // guarded by gMutex
int gNextToken = 1;                            // guarded by gMutex

} // namespace

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    static NSNotificationCenter center;
    return center;
}

int NSNotificationCenter::addObserver(const QString& name, Observer observer)
{
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->observer = std::move(observer);
    std::lock_guard lock(gMutex);
    entry->token = gNextToken++;
    gEntries.push_back(entry);
    return entry->token;
}

void NSNotificationCenter::removeObserver(int token)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(gMutex);
        for (auto it = gEntries.begin(); it != gEntries.end(); ++it) {
            if ((*it)->token == token) {
                entry = *it;
                gEntries.erase(it);
                break;
            }
        }
    }
    if (!entry)
        return;
    // The list's mutex is released by now: waiting here with it held would block a running
    // observer that adds or posts.
    std::lock_guard calling(entry->calling);
    entry->removed = true;
}

void NSNotificationCenter::postNotification(const QString& name, const QString& object, const PlistValue& userInfo)
{
    std::vector<std::shared_ptr<Entry>> entries;
    {
        std::lock_guard lock(gMutex);
        for (const auto& entry : gEntries)
            if (entry->name.isNull() || entry->name == name)
                entries.push_back(entry);
    }
    for (const auto& entry : entries) {
        // The lock is recursive so that an observer can remove itself or post its own name again.
        std::lock_guard calling(entry->calling);
        if (!entry->removed)
            entry->observer(name, object, userInfo);
    }
}
