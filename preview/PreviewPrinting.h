#pragma once
// Prints that start in the preview views rather than in the window's own
// commands.

class TImageFileObject;

// The prints that follow an image as it comes up in a preview view: the page
// at once, as a background job, while Option and Command are held; in the
// one-up mode the edition's automatic canvas print and its package print
// (the package of the image's orientation).
void PrintOnImageShown(TImageFileObject* image);
