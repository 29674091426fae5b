#pragma once
// The previewer companion's selection file for a customer: "<id>_preview.plist"
// beside the customer's images, listing the images chosen (with discarded,
// favourite and add-on flags) and the customer's notes. Applying it adds the
// chosen images to the sitting's list, marks the add-ons and favourites,
// shows the favourites and puts the notes into the package information window.

#include "base/CStr255_AC.h"

#include <QString>

// Whether the customer's selection file lies in the folder of the input
// handler's current image.
bool doesDictionaryFileExist(const CStr255_AC& customerID);
// Applies that file, making the customer the camera handler's current
// student; false when it cannot be read (nothing changes then).
bool readDictionaryFileandProcess(const CStr255_AC& customerID);
// Applies the customer's selection file in the folder of `filePath`; false
// when it cannot be read.
bool readDictionaryFileandProcess2(const QString& customerID, const QString& filePath);
