/*
 * Exercises the board functions and AccessIOHandler against a simulated USB bus whose boards are
 * plain arrays of bytes. AccessIO_queryDevices fills a table of boards, and the other calls
 * address a board by its index in that table, so a test adds its boards first, then queries
 * (directly or through FindDevice), then reads or writes. Results are checked by answer code, by
 * the bytes left on the board, by the recorded requests and by the lines on stderr. The last two
 * tests use the real bus, and an environment variable decides which of them runs.
 */
#include "capture/AccessIO.h"
#include "capture/AccessIOHandler.h"
#include "devices/usb/UsbDevices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The tests rely on a kDIO32 board having four digital bytes and a kCTR15 board having none.
constexpr std::uint16_t kDIO32 = 0x8001;
constexpr std::uint16_t kIIRO16 = 0x8010;
constexpr std::uint16_t kCTR15 = 0x8020;

// Installs a fresh simulated bus for each test, so boards and recorded requests do not carry over.
class AccessIOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto bus = std::make_unique<SimulatedUsbBus>();
        // The raw pointer is taken before the move, because `bus` is null afterwards and SetUsbBus
        // holds the object from then on.
        fBus = bus.get();
        SetUsbBus(std::move(bus));
    }
    // Null takes the simulated bus out and leaves the real one selected, so fBus must not be used
    // after this.
    void TearDown() override { SetUsbBus(nullptr); }

    // The number returned belongs to the simulated bus (Plug, SetBytes, SetFailing and so on). It
    // is not the index the AccessIO functions take, which follows the order of the table: a board
    // added first can come last there.
    int AddBoard(std::uint16_t product, std::uint32_t address, std::vector<std::uint8_t> bytes = { 0xFF, 0xFF, 0xFF, 0xFF })
    {
        return fBus->AddDevice(kAccessIOVendorID, product, address, std::move(bytes));
    }

    SimulatedUsbBus* fBus { nullptr };
};

// Runs the action while stderr is captured and returns what it wrote. Captures cannot be nested,
// so an action must not call Logged itself.
std::string Logged(const std::function<void()>& action)
{
    ::testing::internal::CaptureStderr();
    action();
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(AccessIOTest, NoBoardMeansNothingFoundAndReadsAnswerInvalidIndex)
{
    EXPECT_EQ(AccessIO_queryDevices(), 0);
    AccessIOHandler handler;
    EXPECT_FALSE(handler.FindDevice());
    // Starts at 7 so that the 0 below proves that a failed read clears the value.
    unsigned char value = 7;
    EXPECT_EQ(handler.ReadInputPort(value), INVALID_DEVICE_INDEX);
    EXPECT_EQ(value, 0);

    char data[4];
    for (int device : { -1, 0, 1 })
        EXPECT_EQ(AccessIO_DIO_ReadAll(device, data), INVALID_DEVICE_INDEX) << device;
}

TEST_F(AccessIOTest, UnusableBusAnswersMinusOne)
{
    fBus->SetOpenFails(true);
    // A bus that cannot be opened answers -1, which keeps it apart from a working bus without
    // boards, which answers 0.
    EXPECT_EQ(AccessIO_queryDevices(), COULD_NOT_CREATE_MASTER_PORT);
}

TEST_F(AccessIOTest, CounterBoardIsFoundButHasNoDigitalBytes)
{
    AddBoard(kCTR15, 0x0102);
    AccessIOHandler handler;
    // The handler passes over the counter board although the query counts it as a board.
    EXPECT_FALSE(handler.FindDevice());
    EXPECT_EQ(AccessIO_queryDevices(), 1);
    char byte = 0;
    char data[4] {};
    EXPECT_EQ(AccessIO_DIO_ReadAll(0, data), OPERATION_NOT_SUPPORTED);
    EXPECT_EQ(AccessIO_DIO_WriteAll(0, data), OPERATION_NOT_SUPPORTED);
    EXPECT_EQ(AccessIO_DIO_Read8(0, 0, &byte), OPERATION_NOT_SUPPORTED);
    EXPECT_EQ(AccessIO_DIO_Write8(0, 0, &byte), OPERATION_NOT_SUPPORTED);
    // The refusal comes before any traffic: none of the four calls sent a request.
    EXPECT_TRUE(fBus->Requests().empty());
}

TEST_F(AccessIOTest, ByteIndexBeyondTheBoardIsRefused)
{
    AddBoard(kDIO32, 0x0102);
    ASSERT_EQ(AccessIO_queryDevices(), 1);
    char value = 0;
    // Four bytes mean indices 0 to 3, so 4 is one too far, -1 is below the range and 3 is the last
    // one accepted.
    EXPECT_EQ(AccessIO_DIO_Write8(0, 4, &value), INVALID_BYTE_INDEX);
    EXPECT_EQ(AccessIO_DIO_Read8(0, -1, &value), INVALID_BYTE_INDEX);
    EXPECT_EQ(AccessIO_DIO_Read8(0, 3, &value), 0);
}

TEST_F(AccessIOTest, UnpluggedBoardAnswersNotConnectedUntilFoundAgain)
{
    int board = AddBoard(kDIO32, 0x0102, { 1, 2, 3, 4 });
    ASSERT_EQ(AccessIO_queryDevices(), 1);
    char data[4] {};
    EXPECT_EQ(AccessIO_DIO_ReadAll(0, data), 0);
    EXPECT_EQ(std::memcmp(data, "\1\2\3\4", 4), 0);

    fBus->Unplug(board);
    // The table still holds the board after it is unplugged, so index 0 is answered with "not
    // connected" and not with "invalid index". Only the next query drops the entry.
    EXPECT_EQ(AccessIO_DIO_ReadAll(0, data), DEVICE_NOT_CONNECTED);
    EXPECT_EQ(AccessIO_queryDeviceInfo(0, nullptr, 0, nullptr, nullptr, nullptr), DEVICE_NOT_CONNECTED);
    EXPECT_EQ(AccessIO_queryDevices(), 0);

    fBus->Plug(board);
    // Plugging in does not refill the table that the query above left empty; this query makes
    // index 0 valid again.
    ASSERT_EQ(AccessIO_queryDevices(), 1);
    EXPECT_EQ(AccessIO_DIO_ReadAll(0, data), 0);
}

TEST_F(AccessIOTest, RequestsCarryTheVendorSetupBytes)
{
    AddBoard(kDIO32, 0x0102, { 9, 8, 7, 6 });
    ASSERT_EQ(AccessIO_queryDevices(), 1);
    // Empties the record so that the two requests counted below are the read and the write alone.
    fBus->ClearRequests();

    char data[4] {};
    ASSERT_EQ(AccessIO_DIO_ReadAll(0, data), 0);
    char out[4] = { 0x11, 0x22, 0x33, 0x44 };
    ASSERT_EQ(AccessIO_DIO_WriteAll(0, out), 0);

    const auto& requests = fBus->Requests();
    ASSERT_EQ(requests.size(), 2u);
    struct Expected {
        std::uint8_t type, request;
        std::vector<std::uint8_t> data;
    };
    // In a USB setup packet the top bit of the type is the direction and 0x40 marks a vendor
    // request: 0xC0 reads from the device and 0x40 writes to it. The request codes are 0x11 for
    // the read and 0x10 for the write.
    const Expected expected[] = { { 0xC0, 0x11, { 9, 8, 7, 6 } }, { 0x40, 0x10, { 0x11, 0x22, 0x33, 0x44 } } };
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].requestType, expected[i].type) << i;
        EXPECT_EQ(requests[i].request, expected[i].request) << i;
        EXPECT_EQ(requests[i].value, 0) << i;
        EXPECT_EQ(requests[i].index, 0) << i;
        EXPECT_EQ(requests[i].length, 4) << i;
        EXPECT_EQ(requests[i].data, expected[i].data) << i;
    }

    // Here 0 is the bus's own number for the only board added.
    fBus->SetFailing(0, true);
    EXPECT_EQ(AccessIO_DIO_ReadAll(0, data), kAccessIORequestFailed);
    EXPECT_EQ(AccessIO_DIO_WriteAll(0, out), kAccessIORequestFailed);
}

TEST_F(AccessIOTest, WriteOneByteKeepsTheOthers)
{
    int board = AddBoard(kDIO32, 0x0102, { 1, 2, 3, 4 });
    ASSERT_EQ(AccessIO_queryDevices(), 1);
    char value = 0x5A;
    ASSERT_EQ(AccessIO_DIO_Write8(0, 2, &value), 0);
    // Only byte 2 changes; a write that sent zeros for the other three would show up here.
    EXPECT_EQ(fBus->Bytes(board), (std::vector<std::uint8_t> { 1, 2, 0x5A, 4 }));
}

TEST_F(AccessIOTest, BoardsAreFoundInTheTablesOrderAndByAddress)
{
    // Added in an order that tells the sorting rules apart: by order of adding, kIIRO16 would come
    // first, and by address alone it would come second (0x0103, 0x0105, 0x0207). It must come
    // last, because the product counts before the address.
    AddBoard(kIIRO16, 0x0105);
    AddBoard(kDIO32, 0x0103);
    AddBoard(kDIO32, 0x0207);
    ASSERT_EQ(AccessIO_queryDevices(), 3);
    short product = 0;
    // The product is answered as a signed short, so 0x8001 arrives as -32767 and the expected
    // values need the same conversion.
    const short expected[] = { short(kDIO32), short(kDIO32), short(kIIRO16) };
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(AccessIO_queryDeviceInfo(i, &product, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(product, expected[i]) << i;
    }
}

TEST_F(AccessIOTest, TableStopsAtThirtyOneBoards)
{
    // Two boards more than the table holds, each with its own address. The surplus is dropped
    // without an error, and the last valid index is 30.
    for (std::uint32_t i = 0; i < 33; ++i)
        AddBoard(kDIO32, 0x0100 + i + 1);
    EXPECT_EQ(AccessIO_queryDevices(), kAccessIOMaxDevices);
    EXPECT_EQ(AccessIO_queryDeviceInfo(30, nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(AccessIO_queryDeviceInfo(31, nullptr, 0, nullptr, nullptr, nullptr), INVALID_DEVICE_INDEX);
}

TEST_F(AccessIOTest, DeviceInfoCopiesTheNameWithinItsSize)
{
    AddBoard(kDIO32, 0x0102);
    ASSERT_EQ(AccessIO_queryDevices(), 1);
    // The size of 5 passed below counts characters without a terminator, so the zeroed buffer is
    // what ends the string after "USB-D".
    char name[8] = {};
    char dio = 0, counters = 0;
    short product = 0;
    ASSERT_EQ(AccessIO_queryDeviceInfo(0, &product, 5, name, &dio, &counters), 0);
    EXPECT_STREQ(name, "USB-D");
    EXPECT_EQ(product, short(kDIO32));
    EXPECT_EQ(dio, 4);
    EXPECT_EQ(counters, 3);
    // Each output may be null when the caller only wants to know whether the index is valid.
    EXPECT_EQ(AccessIO_queryDeviceInfo(0, nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(AccessIO_queryDeviceInfo(1, &product, 5, name, &dio, &counters), INVALID_DEVICE_INDEX);
}

TEST_F(AccessIOTest, OutputLinesAreActiveLow)
{
    int board = AddBoard(kDIO32, 0x0102, { 0xFE, 0xFF, 0xFF, 0xFF });
    AccessIOHandler handler;
    ASSERT_TRUE(handler.FindDevice());
    fBus->ClearRequests();

    // Line 0 already on: only the read.
    std::string log = Logged([&] { EXPECT_EQ(handler.WriteOutputPort(0, 1), 0); });
    EXPECT_NE(log.find("AccessIOHandler::WriteOutputPort =>  Already ON"), std::string::npos) << log;
    // 0xC0 is the read type, so a needless write would be caught here.
    for (const auto& request : fBus->Requests())
        EXPECT_EQ(request.requestType, 0xC0);

    fBus->SetBytes(board, { 0xFF, 0xFF, 0xFF, 0xFF });
    log = Logged([&] { EXPECT_EQ(handler.WriteOutputPort(0, 0), 0); });
    EXPECT_NE(log.find("Already OFF"), std::string::npos) << log;

    EXPECT_EQ(handler.WriteOutputPort(3, 1), 0);
    EXPECT_EQ(fBus->Bytes(board)[0], 0xF7);
    EXPECT_EQ(handler.WriteOutputPort(3, 0), 0);
    EXPECT_EQ(fBus->Bytes(board)[0], 0xFF);

    // The form with one argument writes the whole of byte 0 as given, without inverting it, and
    // leaves the other bytes alone.
    EXPECT_EQ(handler.WriteOutputPort(0x42), 0);
    EXPECT_EQ(fBus->Bytes(board), (std::vector<std::uint8_t> { 0x42, 0xFF, 0xFF, 0xFF }));
}

TEST_F(AccessIOTest, OutputLineReadBackAndFailures)
{
    int board = AddBoard(kDIO32, 0x0102, { 0xFF, 0xFF, 0xFF, 0xFF });
    AccessIOHandler handler;
    ASSERT_TRUE(handler.FindDevice());

    // The board accepts the write but keeps its old bytes, so reading back shows a difference.
    // That is only logged; the answer is still 0.
    fBus->SetIgnoresWrites(board, true);
    std::string log = Logged([&] { EXPECT_EQ(handler.WriteOutputPort(1, 1), 0); });
    EXPECT_NE(log.find("AccessIOHandler::WriteOutputPort => Data Does NOT match???"), std::string::npos) << log;

    // A failed read counts as 0, where every line is on.
    fBus->SetIgnoresWrites(board, false);
    fBus->SetFailing(board, true);
    log = Logged([&] { EXPECT_EQ(handler.WriteOutputPort(2, 1), 0); });
    EXPECT_NE(log.find("showAccessIOError Error Code = [-128] = []"), std::string::npos) << log;
    EXPECT_NE(log.find("Already ON"), std::string::npos) << log;
    // Switching off then needs a write, which fails and is answered so.
    EXPECT_EQ(handler.WriteOutputPort(2, 0), kAccessIORequestFailed);
}

TEST_F(AccessIOTest, InputByteIsByteTwo)
{
    int board = AddBoard(kDIO32, 0x0102, { 0, 0, 0x3C, 0 });
    AccessIOHandler handler;
    ASSERT_TRUE(handler.FindDevice());
    unsigned char value = 0;
    EXPECT_EQ(handler.ReadInputPort(value), 0);
    EXPECT_EQ(value, 0x3C);
    // The next read gets these bytes, which shows that the handler asks the board each time and
    // keeps no earlier value.
    fBus->QueueInput(board, { 0, 0, 0x81, 0 });
    EXPECT_EQ(handler.ReadInputPort(value), 0);
    EXPECT_EQ(value, 0x81);
    fBus->Unplug(board);
    EXPECT_EQ(handler.ReadInputPort(value), DEVICE_NOT_CONNECTED);
    EXPECT_EQ(value, 0);
}

TEST(AccessIOErrors, ConsoleLines)
{
    struct Case {
        signed char code;
        const char* line;
    };
    const Case cases[] = {
        { -6, "showAccessIOError Error Code = [-6] = [INVALID_BYTE_INDEX]" },
        { -1, "showAccessIOError Error Code = [-1] = [COULD_NOT_CREATE_MASTER_PORT]" },
        { -128, "showAccessIOError Error Code = [-128] = []" },
    };
    for (const auto& c : cases) {
        std::string log = Logged([&] { AccessIOHandler::ShowAccessIOError(c.code); });
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    // Code 0 means success and prints nothing.
    EXPECT_EQ(Logged([] { AccessIOHandler::ShowAccessIOError(0); }), "");
}

// The real bus: the build machines have no USB bus, so nothing is found and
// nothing fails.
TEST(AccessIOLibusb, QueryWithoutBoardsFindsNone)
{
    SetUsbBus(nullptr);
    if (std::getenv("VORLX_REAL_DIO"))
        GTEST_SKIP() << "a board is attached";
    EXPECT_EQ(AccessIO_queryDevices(), 0);
}

// On a station with a board and the udev rule: VORLX_REAL_DIO=1.
TEST(AccessIOLibusb, RealBoardReadsWritesAndSwitchesLineZero)
{
    if (!std::getenv("VORLX_REAL_DIO"))
        GTEST_SKIP() << "set VORLX_REAL_DIO=1 with a board attached";
    SetUsbBus(nullptr);
    AccessIOHandler handler;
    ASSERT_TRUE(handler.FindDevice());
    // The read takes no buffer size, so the buffer has to be large enough for whatever board is
    // attached.
    char bytes[256] {};
    ASSERT_EQ(AccessIO_DIO_ReadAll(0, bytes), 0);
    // Writes back the bytes just read, so the lines keep their state.
    ASSERT_EQ(AccessIO_DIO_WriteAll(0, bytes), 0);
    unsigned char input = 0;
    EXPECT_EQ(handler.ReadInputPort(input), 0);
    EXPECT_EQ(handler.WriteOutputPort(0, 1), 0);
    char byte = 0;
    ASSERT_EQ(AccessIO_DIO_Read8(0, 0, &byte), 0);
    // Active low: on reads as 0 here, and off reads as 1 below.
    EXPECT_EQ(byte & 1, 0);
    EXPECT_EQ(handler.WriteOutputPort(0, 0), 0);
    ASSERT_EQ(AccessIO_DIO_Read8(0, 0, &byte), 0);
    EXPECT_EQ(byte & 1, 1);
}

} // namespace
