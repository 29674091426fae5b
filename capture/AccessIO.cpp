/*
 * Finds USB digital-I/O boards and moves their digital bytes with control requests.
 * AccessIO_queryDevices has to run first: it fills gDevices, and a board's position in that table
 * is the device number the other calls take. A transfer of all bytes checks the number, takes in a
 * pending removal, checks the board and then sends the request; the single-byte calls are built on
 * those transfers. The table is shared without a lock, so calls must not overlap.
 */
#include "AccessIO.h"

#include <cstring>

namespace {

// dioBytes is also the exact length of a transfer of all bytes. With 0 there the digital calls
// answer OPERATION_NOT_SUPPORTED, as for USB-CTR-15, which has counters alone.
struct BoardKind {
    unsigned short productID;
    const char* name;
    char dioBytes;
    char counters;
};

// In the order the boards are searched.
constexpr BoardKind kBoards[] = {
    { 0x8001, "USB-DIO-32", 4, 3 },
    { 0xC001, "USB-DA12-8A", 0, 0 },
    { 0x8010, "USB-IIRO-16", 4, 0 },
    { 0x8020, "USB-CTR-15", 0, 5 },
    { 0x8030, "USB-IIRO4-2SM", 2, 0 },
    { 0x8011, "USB-II-16", 4, 0 },
    { 0x8012, "USB-RO-16", 4, 0 },
    { 0x8014, "USB-IIRO-8", 4, 0 },
    { 0x8015, "USB-II-8", 4, 0 },
    { 0x8016, "USB-RO-8", 4, 0 },
};

const BoardKind* KindOf(unsigned short productID)
{
    for (const auto& kind : kBoards)
        if (kind.productID == productID)
            return &kind;
    return nullptr;
}

// A removed board keeps its slot, so the numbers of the other boards stay the same until the next
// query.
struct DeviceEntry {
    unsigned short productID { 0 }; // 0 after removal
    char dioBytes { 0 };
    char counters { 0 };
    bool connected { false };
    std::uint32_t deviceAddress { 0 };
    std::shared_ptr<UsbDevice> device; // the interface, and the removal notice
};

DeviceEntry gDevices[kAccessIOMaxEntries];
int gDeviceCount = 0;
bool gDeviceAdded = false;

bool ValidIndex(int device)
{
    return device >= 0 && device < gDeviceCount;
}

// Takes in a pending removal notice of the board, as every transfer of all
// bytes does first.
void PollRemoval(int device)
{
    CurrentUsbBus().PollEvents();
    devRemoved(nullptr, gDevices[device].device.get());
}

int Request(int device, std::uint8_t requestType, std::uint8_t request, char* data)
{
    DeviceEntry& entry = gDevices[device];
    auto length = std::uint16_t(static_cast<unsigned char>(entry.dioBytes));
    int moved = entry.device->ControlRequest(requestType, request, 0, 0, length, reinterpret_cast<unsigned char*>(data));
    // A short transfer leaves part of the caller's bytes unread or unwritten.
    return moved == int(length) ? 0 : kAccessIORequestFailed;
}

int CheckBoard(int device)
{
    if (!ValidIndex(device))
        return INVALID_DEVICE_INDEX;
    if (!gDevices[device].connected)
        return DEVICE_NOT_CONNECTED;
    if (gDevices[device].dioBytes <= 0)
        return OPERATION_NOT_SUPPORTED;
    return 0;
}

int TransferAll(int device, std::uint8_t requestType, std::uint8_t request, char* data)
{
    if (!ValidIndex(device))
        return INVALID_DEVICE_INDEX;
    // The removal is taken in before CheckBoard, so a board unplugged since the last call answers
    // DEVICE_NOT_CONNECTED instead of being sent a request. PollRemoval indexes the table without
    // a test, hence the check of the number before it.
    PollRemoval(device);
    if (int code = CheckBoard(device))
        return code;
    return Request(device, requestType, request, data);
}

int CheckByte(int device, int byteIndex)
{
    if (int code = CheckBoard(device))
        return code;
    if (byteIndex < 0 || byteIndex >= gDevices[device].dioBytes)
        return INVALID_BYTE_INDEX;
    return 0;
}

} // namespace

const char* AccessIOErrorName(int code)
{
    switch (code) {
    case COULD_NOT_CREATE_MASTER_PORT: return "COULD_NOT_CREATE_MASTER_PORT";
    case COULD_NOT_CREATE_DICTIONARY: return "COULD_NOT_CREATE_DICTIONARY";
    case INVALID_DEVICE_INDEX: return "INVALID_DEVICE_INDEX";
    case DEVICE_NOT_CONNECTED: return "DEVICE_NOT_CONNECTED";
    case OPERATION_NOT_SUPPORTED: return "OPERATION_NOT_SUPPORTED";
    case INVALID_BYTE_INDEX: return "INVALID_BYTE_INDEX";
    case INVALID_BLOCK_INDEX: return "INVALID_BLOCK_INDEX";
    case INVALID_COUNTER_INDEX: return "INVALID_COUNTER_INDEX";
    case INVALID_BIT_INDEX: return "INVALID_BIT_INDEX";
    default: return "";
    }
}

void devAdded(void*, UsbDeviceList& iterator)
{
    // Every board of the iterator that the table already holds is passed
    // over, so that a second board of one model is found by the next round.
    while (!iterator.empty()) {
        std::shared_ptr<UsbDevice> service = std::move(iterator.front());
        iterator.erase(iterator.begin());
        std::uint32_t address = service->Address();
        bool known = false;
        // All slots are compared, not just those below gDeviceCount; this works because the query
        // zeroes the addresses of the last search.
        for (const auto& entry : gDevices)
            if (entry.deviceAddress == address)
                known = true;
        if (known)
            continue;
        if (gDeviceCount >= kAccessIOMaxDevices)
            return;
        DeviceEntry& entry = gDevices[gDeviceCount];
        entry.deviceAddress = address;
        entry.device = std::move(service);
        gDeviceAdded = true;
        return;
    }
}

void devRemoved(void*, UsbDevice* removalIterator)
{
    if (!removalIterator || !removalIterator->TakeRemovalNotice())
        return;
    // Slots at or past gDeviceCount are not looked at, so the query can take in an old notice of a
    // board it is still adding without marking anything removed.
    for (int i = 0; i < gDeviceCount; ++i)
        if (gDevices[i].device.get() == removalIterator) {
            gDevices[i].productID = 0;
            gDevices[i].connected = false;
        }
}

int AccessIO_queryDevices()
{
    // Zero first, so that a bus that cannot be opened leaves no valid device number from an
    // earlier query.
    gDeviceCount = 0;
    UsbBus& bus = CurrentUsbBus();
    if (!bus.Open())
        return COULD_NOT_CREATE_MASTER_PORT;

    // Without this, boards found by an earlier query would count as known and be passed over.
    for (auto& entry : gDevices)
        entry.deviceAddress = 0;

    for (const auto& kind : kBoards) {
        // One board is taken per round, until a round adds none. With two USB-DIO-32 boards the
        // first round fills slot 0, the second passes that board over and fills slot 1, and the
        // third finds both known and ends the loop.
        do {
            gDeviceAdded = false;
            UsbDeviceList iterator = bus.Matching(kAccessIOVendorID, kind.productID);
            devAdded(nullptr, iterator);
            if (gDeviceAdded) {
                DeviceEntry& entry = gDevices[gDeviceCount];
                // The entry's removal notice starts from now.
                devRemoved(nullptr, entry.device.get());
                entry.productID = kind.productID;
                entry.connected = true;
                // The count goes up before the lookup, since AccessIO_queryDeviceInfo refuses a
                // number that is not below it. The lookup also needs productID and connected as
                // set above.
                ++gDeviceCount;
                AccessIO_queryDeviceInfo(gDeviceCount - 1, nullptr, 0, nullptr, &entry.dioBytes, &entry.counters);
                if (gDeviceCount == kAccessIOMaxDevices)
                    return gDeviceCount;
            }
        } while (gDeviceAdded);
    }
    return gDeviceCount;
}

// Answers from the table without polling for a removal, so a board unplugged since the last
// transfer still counts as connected. Null output pointers are skipped.
int AccessIO_queryDeviceInfo(int device, short* productID, unsigned nameSize, char* name, char* dioBytes,
    char* counters)
{
    if (!ValidIndex(device))
        return INVALID_DEVICE_INDEX;
    const DeviceEntry& entry = gDevices[device];
    if (!entry.connected)
        return DEVICE_NOT_CONNECTED;
    const BoardKind* kind = KindOf(entry.productID);
    if (productID)
        *productID = short(entry.productID);
    if (name && nameSize > 0)
        std::strncpy(name, kind ? kind->name : "", nameSize);
    if (dioBytes)
        *dioBytes = kind ? kind->dioBytes : 0;
    if (counters)
        *counters = kind ? kind->counters : 0;
    return 0;
}

int AccessIO_DIO_ReadAll(int device, char* data)
{
    return TransferAll(device, 0xC0, 0x11, data);
}

int AccessIO_DIO_WriteAll(int device, char* data)
{
    return TransferAll(device, 0x40, 0x10, data);
}

int AccessIO_DIO_Read8(int device, int byteIndex, char* out)
{
    if (int code = CheckByte(device, byteIndex))
        return code;
    // Request forms its length from one char, at most 255, so 256 bytes hold any transfer.
    char bytes[256] {};
    if (int code = AccessIO_DIO_ReadAll(device, bytes))
        return code;
    if (out)
        *out = bytes[byteIndex];
    return 0;
}

// The write request carries all of the board's bytes, so the others are read first and written
// back unchanged: setting byte 0 of a 4-byte board reads four, replaces the first and writes four.
// When the read fails nothing is written. A null value writes 0.
int AccessIO_DIO_Write8(int device, int byteIndex, const char* value)
{
    if (int code = CheckByte(device, byteIndex))
        return code;
    char bytes[256] {};
    if (int code = AccessIO_DIO_ReadAll(device, bytes))
        return code;
    bytes[byteIndex] = value ? *value : 0;
    return AccessIO_DIO_WriteAll(device, bytes);
}
