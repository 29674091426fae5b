#pragma once
// The page setup of the system printer's image route, kept between runs: the
// shared print info (framework/PrintOperation.h) as a keyed archive under the
// user-defaults key "persistent printer settings". A system-printer job that
// goes through the spooler carries the same bytes. Main thread only.

inline constexpr const char* kPersistentPrinterSettingsKey = "persistent printer settings";

// Makes the kept page setup the shared print info. False when none is kept,
// or when the kept data is refused (logged; the shared print info stays).
bool RestoreKeptPageSetup();

// Archives the shared print info and stores it under the key (written to
// disk at once). False (logged) when it could not be stored.
bool StoreKeptPageSetup();

// The page-setup button of the system-printer panel: the kept page setup
// when there is one, the page-layout panel on it, and the shared print info
// stored again whatever the panel's answer. The panel's answer.
bool RunKeptPageSetup();
