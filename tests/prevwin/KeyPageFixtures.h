#pragma once
// The chroma-key pages of the preview window's tests: a template of keyed
// image objects over a blue page, and the green-screen picture they key.

#include "dropview/DropPageFixture.h"

#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"

#include "support/ImageFixtures.h"

#include <string>
#include <vector>

namespace prevwintest {

// A 4 x 6 inch page: a blue background over all of it and `images` keyed
// (or, with `keyed` false, plain) image objects of 2 x 1.5 inches, one below
// the other.
inline void WriteKeyTemplate(const std::string& path, int images, bool keyed = true)
{
    std::vector<TLayoutObject*> objects;
    TBackColorObject* background = TBackColorObject::New(droptest::InchBox(0, 0, 4, 6));
    background->fColor = CRGBColor_AC(0, 0, 65535);
    objects.push_back(background);
    for (int i = 0; i < images; ++i) {
        TImageObject* image = TImageObject::New(droptest::InchBox(1, 1 + 2.5 * i, 2, 1.5));
        image->fDoComposite = keyed;
        objects.push_back(image);
    }
    droptest::WriteTemplate(path, objects, 4, 6);
}

// A 300 x 225 green screen with a red square in its middle.
inline imagefixtures::Bytes GreenScreenWithRedSquare()
{
    imagefixtures::JPEGOptions options;
    options.pixel = [](int x, int y, unsigned char rgb[3]) {
        const bool square = x >= 100 && x < 200 && y >= 75 && y < 150;
        rgb[0] = square ? 255 : 0;
        rgb[1] = square ? 0 : 255;
        rgb[2] = 0;
    };
    return imagefixtures::MakeJPEG(300, 225, options);
}

} // namespace prevwintest
