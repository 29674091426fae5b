#pragma once
// The lamination choice of the Sony printers that laminate: carried between
// the Sony settings panel's operations and kept in the legacy preference
// file's general-settings record. Main thread only.

extern short gSonyLaminationType; // initially 1
