/*
 * Keeps one replaceable finder function; each lookup calls it anew and stores no page.
 */
#include "sittings/KeyedCompositePages.h"

namespace {

KeyedCompositePageFinder gFinder = nullptr;

} // namespace

void setKeyedCompositePageFinder(KeyedCompositePageFinder finder)
{
    gFinder = finder;
}

std::unique_ptr<KeyedCompositePage> findKeyedCompositePage()
{
    return gFinder ? gFinder() : nullptr;
}
