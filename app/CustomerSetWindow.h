#pragma once
// The customer-set window (view resource 2404): before a sitting or a preview
// in customer-order mode the operator says whose preference set the station
// uses, Hoopers ('hoop') or Brindles ('brin'), or cancels ('canc').

inline constexpr short kCustomerSetWindowID = 2404;

// Poses window 2404 modally, then closes and frees it. Answers the argument
// of the customer preference loaders (prefs/PreferenceExport.h): 1 for
// 'hoop', 0 for 'brin', -1 for 'canc' (also when the window cannot be made).
short PoseCustomerSetWindow();

// Which of the two preference files of a customer set is loaded.
enum class CustomerSetFiles {
    capture,   // LoadFromNewBrindlesOrHooperPreferencesFile (starting a sitting)
    production // LoadFromNewBrindlesOrHooperPreferencesFileForPreview (opening images)
};

// Poses window 2404; for 'hoop' or 'brin' loads that set's preference file
// of the kind asked for and switches the input preference
// enableCustomerOrderMode on. False for 'canc', with nothing loaded or
// switched.
bool ChooseCustomerSet(CustomerSetFiles files);
