#pragma once
// How many copies a print makes: asked from the operator in the quantity
// window (view resource 1028, number field 'numb', 'canc' cancels) or taken
// from the copies value of the printer's driver settings. Main thread only.

// Asks for the quantity; the system printer (type 8) asks nothing and
// leaves `quantity` as it is. A typed value below 1 becomes 1. False only
// when the operator cancels.
bool DoPromptForPrintQuantity(short printerType, short& quantity);

// The default number of copies of the printer type from its driver
// settings; 1 for a type without copies. Always true.
bool GetPrintQuantityFromPrefs(short printerType, short& quantity);

// Stores the quantity of the print in the print-image-info record. With
// `prompt` it is asked (at least 1; nothing is asked or stored for the
// system printer). Without, it is the driver settings' default of a shorter
// table than GetPrintQuantityFromPrefs's: the Kodak 86xx types (5-7) take
// the 86xx colour record's print quantity, and types 29, 42 and 47 on get 1.
// False only when the operator cancels.
bool SetPrintQuantity(bool prompt, short printerType);
