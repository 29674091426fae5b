#pragma once
// The application's notification centre (from start-up to Close), the
// listeners for the companion applications, and the relaunch through the
// "relaunch" helper installed beside the executable.

class VorlNSNotificationCenter;

extern VorlNSNotificationCenter* gVorlNotificationCenter;

// Creates the centre once and sets it up; nothing when it exists already.
void setupNotificationCenter();
// Makes sure the centre exists (without setting it up) and starts the
// listeners for the companion applications.
void setupListenerApps();
// The application's end of the session bus at start-up: its Apple-event
// service, the notification centre and, for the barcode-application modes
// 2, 3 and 4, the companions' listeners.
void setupApplicationMessaging();

// Starts "relaunch <executable> <pid> 1" beside the executable and asks the
// application to end; the helper starts it again once this process is gone.
// False (nothing ends) when the helper cannot be started.
bool relaunchApp();

// Quit's clean-up of the miscellaneous folder: deletes its files only while
// the record names a folder that was made (or found) at start-up and the
// folder of that id still carries the record's name; otherwise logs and
// deletes nothing.
void emptyMiscellaneousFolder();

// The quit command's save of the preferences, before anything closes: true
// when they were saved, or when they could not be and the operator chose to
// quit all the same (alert 1052, which names the cause); false when the
// operator stays. Close then saves once more and, unless the operator has
// chosen already, says so when that save fails.
bool MaySaveThePreferencesOrQuitWithout();
extern bool gQuitWithoutSavedPreferences;
