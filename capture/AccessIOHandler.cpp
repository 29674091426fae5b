/*
 * Reads and switches the digital lines of board 0 through the AccessIO calls, and keeps the one
 * handler object the application shares. FindDevice has the board table built, so it comes before
 * the port calls. Failures are logged to the console.
 */
#include "AccessIOHandler.h"

#include "AccessIO.h"
#include "system/Log.h"

#include <memory>

namespace {

constexpr int kBoard = 0;
constexpr int kInputByte = 2;
constexpr int kOutputByte = 0;

std::unique_ptr<AccessIOHandler> gAccessIOHandler;

} // namespace

AccessIOHandler* getAccessIOHandler()
{
    return gAccessIOHandler.get();
}

AccessIOHandler* makeAccessIOHandler()
{
    if (!gAccessIOHandler)
        gAccessIOHandler = std::make_unique<AccessIOHandler>();
    return gAccessIOHandler.get();
}

// Pointers handed out earlier by getAccessIOHandler or makeAccessIOHandler must not be used after
// this.
void disposeAccessIOHandler()
{
    gAccessIOHandler.reset();
}

bool AccessIOHandler::FindDevice()
{
    fConnected = false;
    fNumberOfPorts = 0;
    fNumberOfCounters = 0;
    if (AccessIO_queryDevices() > 0) {
        AccessIO_queryDeviceInfo(kBoard, nullptr, 0, nullptr, &fNumberOfPorts, &fNumberOfCounters);
        // Finding a board is not enough: with a USB-CTR-15 as board 0, fNumberOfPorts is 0 and the
        // handler stays unconnected. A later removal does not change the flag; the next FindDevice
        // does.
        fConnected = fNumberOfPorts > 0;
    }
    return fConnected;
}

short AccessIOHandler::ReadInputPort(unsigned char& value)
{
    value = 0;
    char byte = 0;
    // Byte 2 needs a board with at least three digital bytes; a USB-IIRO4-2SM, with two, answers
    // INVALID_BYTE_INDEX.
    int code = AccessIO_DIO_Read8(kBoard, kInputByte, &byte);
    if (code == 0)
        value = static_cast<unsigned char>(byte);
    else
        ShowAccessIOError(static_cast<signed char>(code));
    return short(code);
}

short AccessIOHandler::WriteOutputPort(unsigned char value)
{
    char byte = static_cast<char>(value);
    int code = AccessIO_DIO_Write8(kBoard, kOutputByte, &byte);
    if (code != 0)
        ShowAccessIOError(static_cast<signed char>(code));
    return short(code);
}

short AccessIOHandler::WriteOutputPort(unsigned char line, unsigned char on)
{
    char byte = 0;
    int code = AccessIO_DIO_Read8(kBoard, kOutputByte, &byte);
    if (code != 0) {
        ShowAccessIOError(static_cast<signed char>(code));
        byte = 0;
    }
    auto old = static_cast<unsigned char>(byte);
    auto bit = static_cast<unsigned char>(1u << (line & 7));
    bool isOn = (old & bit) == 0;
    if (isOn == (on != 0)) {
        NSLog(on ? "AccessIOHandler::WriteOutputPort =>  Already ON" : "AccessIOHandler::WriteOutputPort =>  Already OFF");
        return 0;
    }

    auto wanted = static_cast<unsigned char>(on ? (old & ~bit) : (old | bit));
    char written = static_cast<char>(wanted);
    code = AccessIO_DIO_Write8(kBoard, kOutputByte, &written);
    if (code != 0) {
        // A write that failed is answered as such, whatever a read-back says.
        ShowAccessIOError(static_cast<signed char>(code));
        return short(code);
    }

    // A mismatch is only logged and still answers 0; a read-back that fails answers its own code,
    // although the write succeeded.
    char readBack = 0;
    code = AccessIO_DIO_Read8(kBoard, kOutputByte, &readBack);
    if (code != 0)
        ShowAccessIOError(static_cast<signed char>(code));
    else if (readBack != written)
        NSLog("AccessIOHandler::WriteOutputPort => Data Does NOT match???");
    return short(code);
}

void AccessIOHandler::ShowAccessIOError(signed char code)
{
    if (code == 0)
        return;
    NSLog("showAccessIOError Error Code = [%i] = [%s]", int(code), AccessIOErrorName(code));
}
