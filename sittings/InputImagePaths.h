#pragma once
// The POSIX paths of the current input handler's images, for the job export
// and the companions.

#include <QString>
#include <QStringList>

class TImageFileObject;

// The path of the image's file; empty without an image or a file.
QString imageFilePath(TImageFileObject* image);

// The paths of the input handler's images, or of its marked images, in list
// order (empty, never absent, without any).
QStringList getAllMyFilesInAnArray();
QStringList getMarkedFilesInAnArray();
