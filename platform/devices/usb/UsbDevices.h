#pragma once
// USB devices found by vendor and product id, with vendor control requests
// on their default pipe and a removal notice that is polled, never delivered
// on its own: libusb in the application, a simulated bus in tests.

#include <cstdint>
#include <memory>
#include <vector>

// One opened device.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    // Bus number and device address together (bus << 8 | address): two
    // devices on the bus never share one, and it is never 0.
    virtual std::uint32_t Address() const = 0;
    // A control request on the default pipe; the number of bytes moved, or a
    // negative value when the request failed.
    virtual int ControlRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
        std::uint16_t index, std::uint16_t length, unsigned char* data)
        = 0;
    // True once, the first time it is asked after the device left the bus.
    virtual bool TakeRemovalNotice() = 0;
};

using UsbDeviceList = std::vector<std::shared_ptr<UsbDevice>>;

class UsbBus {
public:
    virtual ~UsbBus() = default;
    // Readies the bus; false when USB cannot be used at all.
    virtual bool Open() = 0;
    // The devices present with that vendor and product id, in the bus's
    // order, opened; a device that cannot be opened is left out.
    virtual UsbDeviceList Matching(std::uint16_t vendorID, std::uint16_t productID) = 0;
    // Takes in the removals that happened since the last call (no waiting).
    virtual void PollEvents() = 0;
};

// The bus in use (libusb until another is set).
UsbBus& CurrentUsbBus();
void SetUsbBus(std::unique_ptr<UsbBus> bus); // null restores libusb

// The bus used in tests: boards declared by the test, their bytes answered by
// reads and changed by writes, scripted inputs, failing requests, unplugging
// and plugging in again; every request recorded with its setup bytes.
class SimulatedUsbBus : public UsbBus {
public:
    SimulatedUsbBus();
    ~SimulatedUsbBus() override;

    struct Request {
        std::uint32_t address { 0 };
        std::uint8_t requestType { 0 };
        std::uint8_t request { 0 };
        std::uint16_t value { 0 };
        std::uint16_t index { 0 };
        std::uint16_t length { 0 };
        std::vector<std::uint8_t> data; // what was sent (writes) or answered (reads)
    };

    // Attaches a board; answers its handle for the calls below.
    int AddDevice(std::uint16_t vendorID, std::uint16_t productID, std::uint32_t address,
        std::vector<std::uint8_t> bytes = {});
    void Unplug(int board);
    void Plug(int board);
    // What the board's reads answer (and writes change).
    void SetBytes(int board, std::vector<std::uint8_t> bytes);
    const std::vector<std::uint8_t>& Bytes(int board) const;
    // Answers queued for the next reads, before the board's own bytes.
    void QueueInput(int board, std::vector<std::uint8_t> bytes);
    void SetFailing(int board, bool failing);
    // The board takes no writes (its bytes stay as they are).
    void SetIgnoresWrites(int board, bool ignores);
    void SetOpenFails(bool fails) { fOpenFails = fails; }

    const std::vector<Request>& Requests() const;
    void ClearRequests();

    bool Open() override { return !fOpenFails; }
    UsbDeviceList Matching(std::uint16_t vendorID, std::uint16_t productID) override;
    void PollEvents() override { }

private:
    class Device;
    struct State;
    std::shared_ptr<State> fState;
    bool fOpenFails { false };
};
