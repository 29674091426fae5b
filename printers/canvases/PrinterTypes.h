#pragma once
// The application-wide current printer type: 1 to 58 names an output route
// (a photo printer model, the system printer, print to file, CD or flash
// output); 0 means that no printer is chosen.

extern short gPrinterType;

short getMyPrinterType();
