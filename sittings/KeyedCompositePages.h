#pragma once
// The chroma-key page the input handler renders marked images through when
// it saves keyed composites. The page is the preview window's, which lives
// above this layer: the application gives the finder at start-up. Main
// thread only.

#include "base/CStr255_AC.h"
#include "graphics/QDTypes.h"

#include <memory>

class TImageFileObject;

class KeyedCompositePage {
public:
    virtual ~KeyedCompositePage() = default;
    // The page's first image node holds an image.
    virtual bool HasImage() const = 0;
    // The name of the chroma-key template the preview window shows.
    virtual CStr255_AC TemplateName() const = 0;
    // The first image node takes `image` with its stored key and the page is
    // rendered for printing: a new offscreen the caller owns, or null.
    virtual GWorldPtr Render(TImageFileObject* image) = 0;
};

// The page of the preview window in a chroma-key template mode; null
// without such a window.
using KeyedCompositePageFinder = std::unique_ptr<KeyedCompositePage> (*)();
void setKeyedCompositePageFinder(KeyedCompositePageFinder finder);
// Through the finder given: null without one.
std::unique_ptr<KeyedCompositePage> findKeyedCompositePage();
