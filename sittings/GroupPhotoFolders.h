#pragma once
// The folders of the group-photo files: "VORL GRAPHICS FOLDER ƒ" beside the
// application and its "GROUP PHOTO FILES", found or made and kept in
// gOverlayFilesFSSpec and gStaticFilesFSSpec.

// Finds or makes both folders; false when "GROUP PHOTO FILES" cannot be had
// (the operator has been told).
bool makeGroupPhotoFolders();
