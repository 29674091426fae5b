#pragma once
// The USB digital-I/O boards (vendor 0x1605) that serve a station as a
// hardware trigger: a table of the boards found, their digital bytes read and
// written with vendor control requests, removal noticed by polling. Every
// call answers one of the codes below; nothing is shown to the operator.

#include "devices/usb/UsbDevices.h"

enum {
    kAccessIOVendorID = 0x1605,
    kAccessIOMaxEntries = 32,
    kAccessIOMaxDevices = 31,
};

enum AccessIOError : int {
    COULD_NOT_CREATE_MASTER_PORT = -1,
    COULD_NOT_CREATE_DICTIONARY = -2,
    INVALID_DEVICE_INDEX = -3,
    DEVICE_NOT_CONNECTED = -4,
    OPERATION_NOT_SUPPORTED = -5,
    INVALID_BYTE_INDEX = -6,
    INVALID_BLOCK_INDEX = -7,
    INVALID_COUNTER_INDEX = -8,
    INVALID_BIT_INDEX = -9,
    kAccessIORequestFailed = -128,
};

// The error's name as the console shows it ("" for codes without one).
const char* AccessIOErrorName(int code);

// Builds the board table; the number of boards found (at most 31), or -1 or
// -2 when USB cannot be used.
int AccessIO_queryDevices();
int AccessIO_queryDeviceInfo(int device, short* productID, unsigned nameSize, char* name, char* dioBytes,
    char* counters);
int AccessIO_DIO_ReadAll(int device, char* data);
int AccessIO_DIO_WriteAll(int device, char* data);
int AccessIO_DIO_Read8(int device, int byteIndex, char* out);
int AccessIO_DIO_Write8(int device, int byteIndex, const char* value);

// The matching and removal steps: `devAdded` takes the first of the matching
// boards not yet in the table into it; `devRemoved` takes a board's pending
// removal notice and marks its entry removed.
void devAdded(void* refcon, UsbDeviceList& iterator);
void devRemoved(void* refcon, UsbDevice* removalIterator);
