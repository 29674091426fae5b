#pragma once
// The utilities window shows state that the batch runs change (customer
// info files, yearbook marks, logs): when a run ends, the window is made
// inactive and active again so that it shows the new state. The
// application registers how; without a registration nothing happens. Main
// thread only.

// Registers the refresher (null: none).
void setUtilitiesWindowRefresher(void (*refresher)());
// Refreshes the utilities window when one is open.
void refreshUtilitiesWindow();
