#pragma once
// The group-photo placeholder images "Group Photo 1", "Group Photo 2" …
// in "GROUP PHOTO FILES" of the graphics folder beside the application. A
// file overlay object points at one of them; only the file's name matters
// at print time. Start-up makes 1 to 3.

// Makes "Group Photo <n>" (a 200 x 200 white JPEG with its name written on
// it) unless a file of that name is there already; finds or creates the
// graphics folder and its "GROUP PHOTO FILES" first.
void createGroupPhotoFile(short n);
