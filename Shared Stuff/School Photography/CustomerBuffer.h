#pragma once
// The customer buffer of the input handler: 4096 bytes that every print job
// carries to the print server. Web-service studios keep there a keyed
// archive of the image's group code and ticket number, so that the server
// can file the print under the customer's group code.

#include "base/CStr255_AC.h"

struct ArchivedObject;

// Archives `dictionary` and stores it zero-padded in the current input
// handler's customer buffer. An archive larger than the buffer would reach
// the jobs cut short: it is refused, the buffer keeps what it held, the
// refusal is logged each time and shown to the operator the first time.
// False when refused, when the dictionary cannot be archived or without an
// input handler.
bool saveArchiveToCurrentCustomerBuffer(const ArchivedObject& dictionary);

// {"groupCode": the input handler's group code, "ticketNumber": the part of
// the file name before its first underscore} into the customer buffer.
bool doSaveGroupCodeAndTicketNumberToCurrentBuffer(const CStr255_AC& fileName);
// The same for image `imageNumber` of the list; false when the list has no
// such image.
bool doSaveGroupCodeAndTicketNumberToCurrentBuffer(short imageNumber);
