/*
 * Finds USB devices by vendor and product id, passes control requests to them and remembers when
 * they leave the bus, once over libusb and once over boards held in memory. Callers take the
 * current bus, ask it for matching devices and send requests through the shared device objects,
 * which may outlive the bus. With libusb a departure is noticed by the hotplug callback, which
 * runs while libusb handles events, or by a request that fails because the device is gone. The
 * simulated bus keeps its boards in one shared state and works out a departure by comparing
 * plug-in counts.
 */
#include "devices/usb/UsbDevices.h"

#include "system/Log.h"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// A request blocks its caller for up to this long; libusb takes 0 as no limit, so a silent device
// would then never give control back.
constexpr unsigned kControlTimeoutMs = 1000;

// One libusb context for the run, kept alive by every device opened in it.
struct LibusbContext {
    libusb_context* context { nullptr };
    libusb_hotplug_callback_handle hotplug { 0 };
    bool hasHotplug { false };
    std::mutex lock;
    // Weak, because each device already holds the context: strong pointers here would form a cycle
    // and neither side would be freed.
    std::vector<std::weak_ptr<class LibusbDevice>> open;

    // Runs once the bus and the last device have let go of the context. The callback is withdrawn
    // first because its user data is this object. A null context means libusb_init failed and
    // there is nothing to exit.
    ~LibusbContext()
    {
        if (context) {
            if (hasHotplug)
                libusb_hotplug_deregister_callback(context, hotplug);
            libusb_exit(context);
        }
    }
};

class LibusbDevice : public UsbDevice {
public:
    // Takes over the open handle but adds its own reference to the device, so the caller may free
    // its device list afterwards. Bus 1, device 5 gives (1 << 8) | 5 = 0x0105, which the log
    // prints as 1.5.
    LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device* device, libusb_device_handle* handle)
        : fContext(std::move(context))
        , fDevice(libusb_ref_device(device))
        , fHandle(handle)
        , fAddress((std::uint32_t(libusb_get_bus_number(device)) << 8) | libusb_get_device_address(device))
    {
    }
    ~LibusbDevice() override
    {
        // Closed in the destructor's body, before the fContext member is released, so libusb_exit
        // cannot run while this handle is open.
        libusb_close(fHandle);
        libusb_unref_device(fDevice);
    }

    std::uint32_t Address() const override { return fAddress; }

    int ControlRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
        std::uint16_t length, unsigned char* data) override
    {
        // The context's lock must not be held across this call: a synchronous transfer handles
        // libusb events while it waits, so DeviceLeft may run inside it and take the same
        // non-recursive lock.
        int result = libusb_control_transfer(fHandle, requestType, request, value, index, data, length, kControlTimeoutMs);
        if (result == LIBUSB_ERROR_NO_DEVICE)
            MarkRemoved();
        if (result < 0)
            NSLog("USB control request 0x%02x to device %u.%u failed: %s", request, fAddress >> 8, fAddress & 0xFF,
                libusb_error_name(result));
        return result;
    }

    bool TakeRemovalNotice() override
    {
        std::lock_guard guard(fContext->lock);
        // fRemoved is never reset, so fNoticeTaken is what limits the answer to a single true.
        if (!fRemoved || fNoticeTaken)
            return false;
        fNoticeTaken = true;
        return true;
    }

    libusb_device* Device() const { return fDevice; }
    // Called with the context's lock held, or from a transfer.
    void MarkRemovedLocked() { fRemoved = true; }
    void MarkRemoved()
    {
        std::lock_guard guard(fContext->lock);
        fRemoved = true;
    }

private:
    std::shared_ptr<LibusbContext> fContext;
    libusb_device* fDevice;
    libusb_device_handle* fHandle;
    std::uint32_t fAddress;
    bool fRemoved { false };
    bool fNoticeTaken { false };
};

int LIBUSB_CALL DeviceLeft(libusb_context*, libusb_device* device, libusb_hotplug_event, void* userData)
{
    auto* context = static_cast<LibusbContext*>(userData);
    std::lock_guard guard(context->lock);
    // Goes through the whole list, since each Matching call opens a new handle: several live
    // devices can share one libusb_device, and each needs its own mark.
    for (auto& weak : context->open)
        if (auto open = weak.lock(); open && open->Device() == device)
            open->MarkRemovedLocked();
    return 0; // stay registered
}

class LibusbBus : public UsbBus {
public:
    bool Open() override
    {
        // fContext is set only after libusb_init succeeded, so a failed attempt is tried again by
        // the next call. A missing hotplug callback does not fail the opening; removals then show
        // only through failed requests.
        if (fContext)
            return true;
        auto context = std::make_shared<LibusbContext>();
        int result = libusb_init(&context->context);
        if (result != 0) {
            NSLog("USB cannot be used: %s", libusb_error_name(result));
            context->context = nullptr;
            return false;
        }
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
            // Every product of every vendor: devices are matched by the
            // libusb_device pointer of the open handles.
            result = libusb_hotplug_register_callback(context->context, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                libusb_hotplug_flag(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                DeviceLeft, context.get(), &context->hotplug);
            context->hasHotplug = result == LIBUSB_SUCCESS;
        }
        // Moving the shared_ptr leaves the context at the same address, so the pointer given to
        // the callback stays valid.
        fContext = std::move(context);
        return true;
    }

    UsbDeviceList Matching(std::uint16_t vendorID, std::uint16_t productID) override
    {
        UsbDeviceList found;
        if (!Open())
            return found;
        libusb_device** list = nullptr;
        // On failure the count is negative and the list stays null, so the loop is skipped and the
        // result is empty.
        ssize_t count = libusb_get_device_list(fContext->context, &list);
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor {};
            if (libusb_get_device_descriptor(list[i], &descriptor) != 0 || descriptor.idVendor != vendorID
                || descriptor.idProduct != productID)
                continue;
            libusb_device_handle* handle = nullptr;
            int result = libusb_open(list[i], &handle);
            if (result != 0) {
                NSLog("USB device %04x:%04x at %u.%u cannot be opened: %s", vendorID, productID,
                    libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]), libusb_error_name(result));
                continue;
            }
            auto device = std::make_shared<LibusbDevice>(fContext, list[i], handle);
            {
                std::lock_guard guard(fContext->lock);
                // Drops the entries of devices freed since, so that repeated searches do not make
                // the list grow without end.
                std::erase_if(fContext->open, [](const auto& weak) { return weak.expired(); });
                fContext->open.push_back(device);
            }
            found.push_back(std::move(device));
        }
        // The 1 also drops the list's reference on each device; those opened above keep their own.
        if (list)
            libusb_free_device_list(list, 1);
        return found;
    }

    void PollEvents() override
    {
        if (!fContext || !fContext->hasHotplug)
            return;
        // A zero timeout handles what is pending and returns at once. DeviceLeft runs inside the
        // call, so the lock must not be held here either.
        timeval zero {};
        libusb_handle_events_timeout_completed(fContext->context, &zero, nullptr);
    }

private:
    std::shared_ptr<LibusbContext> fContext;
};

std::unique_ptr<UsbBus>& BusSlot()
{
    static std::unique_ptr<UsbBus> bus;
    return bus;
}

} // namespace

UsbBus& CurrentUsbBus()
{
    // The bus is made on first use. The reference returned holds only until the next SetUsbBus,
    // which destroys the old bus.
    auto& bus = BusSlot();
    if (!bus)
        bus = std::make_unique<LibusbBus>();
    return *bus;
}

void SetUsbBus(std::unique_ptr<UsbBus> bus)
{
    BusSlot() = std::move(bus);
}

// The simulated bus. Its devices share its state, so a device kept after
// the bus was replaced still answers (as removed).

struct SimulatedUsbBus::State {
    struct Board {
        std::uint16_t vendorID { 0 };
        std::uint16_t productID { 0 };
        std::uint32_t address { 0 };
        std::vector<std::uint8_t> bytes;
        std::vector<std::vector<std::uint8_t>> queued;
        bool attached { true };
        bool failing { false };
        bool ignoresWrites { false };
        int generation { 0 }; // counts the times it was plugged in
    };
    std::vector<Board> boards;
    std::vector<Request> requests;
    bool replaced { false };

    // A device counts as present only during the plug-in it was opened in. Opened at generation 0,
    // then unplugged and plugged in again, the board is at 1: the old device stays removed, while
    // one from a new Matching works.
    bool Present(int board, int generation) const
    {
        const Board& b = boards[std::size_t(board)];
        return !replaced && b.attached && b.generation == generation;
    }

    // Failed requests are recorded too: a write with the bytes sent, a read with no data and the
    // queue left untouched. Success answers the full length, even when the board ignores the
    // write.
    int Transfer(int boardIndex, int generation, std::uint8_t requestType, std::uint8_t request,
        std::uint16_t value, std::uint16_t index, std::uint16_t length, unsigned char* data)
    {
        Board& board = boards.at(std::size_t(boardIndex));
        Request record { board.address, requestType, request, value, index, length, {} };
        // Bit 7 of the request type is the USB direction bit: set means device to host.
        bool toHost = (requestType & 0x80) != 0;
        if (!toHost && data)
            record.data.assign(data, data + length);

        int result = length;
        if (!Present(boardIndex, generation) || board.failing) {
            result = -1;
        } else if (toHost) {
            std::vector<std::uint8_t> answer = board.bytes;
            if (!board.queued.empty()) {
                answer = std::move(board.queued.front());
                board.queued.erase(board.queued.begin());
            }
            // Board bytes {1, 2} read with length 4 answer 1, 2, 0, 0; with length 1 they answer
            // 1.
            answer.resize(length, 0);
            if (data && length)
                std::memcpy(data, answer.data(), length);
            record.data = answer;
        } else if (!board.ignoresWrites && data) {
            // A write replaces the whole content, size included: 2 bytes written to a board
            // holding 8 leave it with 2.
            board.bytes.assign(data, data + length);
        }
        requests.push_back(std::move(record));
        return result;
    }
};

class SimulatedUsbBus::Device : public UsbDevice {
public:
    Device(std::shared_ptr<State> state, int board)
        : fState(std::move(state))
        , fBoard(board)
        , fGeneration(fState->boards[std::size_t(board)].generation)
        , fAddress(fState->boards[std::size_t(board)].address)
    {
    }
    std::uint32_t Address() const override { return fAddress; }
    int ControlRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
        std::uint16_t length, unsigned char* data) override
    {
        return fState->Transfer(fBoard, fGeneration, requestType, request, value, index, length, data);
    }
    bool TakeRemovalNotice() override
    {
        // Compared when asked, so an unplug and replug between two polls is still reported, once
        // per device object.
        if (fState->Present(fBoard, fGeneration) || fNoticeTaken)
            return false;
        fNoticeTaken = true;
        return true;
    }

private:
    std::shared_ptr<State> fState;
    int fBoard;
    int fGeneration;
    std::uint32_t fAddress;
    bool fNoticeTaken { false };
};

SimulatedUsbBus::SimulatedUsbBus()
    : fState(std::make_shared<State>())
{
}

SimulatedUsbBus::~SimulatedUsbBus()
{
    // Makes Present false for each board, so requests on devices still held return -1.
    fState->replaced = true;
}

int SimulatedUsbBus::AddDevice(std::uint16_t vendorID, std::uint16_t productID, std::uint32_t address,
    std::vector<std::uint8_t> bytes)
{
    State::Board board;
    board.vendorID = vendorID;
    board.productID = productID;
    board.address = address;
    board.bytes = std::move(bytes);
    fState->boards.push_back(std::move(board));
    // The handle is the board's index; boards are never erased, so it stays valid as long as the
    // bus.
    return int(fState->boards.size()) - 1;
}

void SimulatedUsbBus::Unplug(int board)
{
    fState->boards.at(std::size_t(board)).attached = false;
}

void SimulatedUsbBus::Plug(int board)
{
    auto& b = fState->boards.at(std::size_t(board));
    // Plugging in an attached board changes nothing; raising its generation would cut off the
    // devices already open.
    if (!b.attached) {
        b.attached = true;
        ++b.generation;
    }
}

void SimulatedUsbBus::SetBytes(int board, std::vector<std::uint8_t> bytes)
{
    fState->boards.at(std::size_t(board)).bytes = std::move(bytes);
}

const std::vector<std::uint8_t>& SimulatedUsbBus::Bytes(int board) const
{
    // Refers into the board list, which AddDevice may reallocate, so read it again after adding a
    // board.
    return fState->boards.at(std::size_t(board)).bytes;
}

void SimulatedUsbBus::QueueInput(int board, std::vector<std::uint8_t> bytes)
{
    fState->boards.at(std::size_t(board)).queued.push_back(std::move(bytes));
}

void SimulatedUsbBus::SetFailing(int board, bool failing)
{
    fState->boards.at(std::size_t(board)).failing = failing;
}

void SimulatedUsbBus::SetIgnoresWrites(int board, bool ignores)
{
    fState->boards.at(std::size_t(board)).ignoresWrites = ignores;
}

const std::vector<SimulatedUsbBus::Request>& SimulatedUsbBus::Requests() const
{
    // This is the live record: it grows with later requests and is emptied by ClearRequests.
    return fState->requests;
}

void SimulatedUsbBus::ClearRequests()
{
    fState->requests.clear();
}

UsbDeviceList SimulatedUsbBus::Matching(std::uint16_t vendorID, std::uint16_t productID)
{
    UsbDeviceList found;
    for (std::size_t i = 0; i < fState->boards.size(); ++i) {
        const auto& board = fState->boards[i];
        // A board set to fail is still listed, since failing affects only its requests.
        if (board.attached && board.vendorID == vendorID && board.productID == productID)
            found.push_back(std::make_shared<Device>(fState, int(i)));
    }
    return found;
}
