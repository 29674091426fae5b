#pragma once
// A reader of background print job files for the tests, written from the
// file format alone (it shares nothing with the writers): it walks header,
// page block, objects and tail, checks every section, length and
// conditional block against what the test says the job is for, and fails on
// missing or trailing bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorltest {

// The mark a test puts on entry n (0-40) of a media set so that the reader
// can tell which entry a job carries: the record's last two bytes, which lie
// in its reserved area (no swap touches them), hold 'M' and n.
inline constexpr uint8_t kMediaEntryMark = 0x4D;

// What the test knows about the job.
struct JobExpectation {
    short printerType { 0 };
    bool canvasInModelTable { false }; // the canvas name is in the model's canvas table (H7)
    bool textData { false };           // specialSwitch1 set (H21)
    // The entry of the media set the job's media record (H7, H8 or H9) must
    // be, when the test marked every entry (kMediaEntryMark); -1: not checked.
    int mediaEntry { -1 };
    // Written by the special one-up writer: keyed image records are not
    // followed by their key.
    bool specialOneUp { false };
    // Written by the writer for a given chroma-key template: the keyed image
    // records of the objects (not those of the drop-view page) are not
    // followed by their key either.
    bool givenTemplate { false };
};

struct JobObjectRecord {
    uint32_t tag { 0 };
    int32_t version { 0 };
    std::size_t offset { 0 };          // of the descriptor in the file
    std::vector<uint8_t> descriptor;
    // A keyed image ('imag' with its chroma-key byte, offset 318, set): the
    // 11,444-byte key record that follows it.
    std::vector<uint8_t> chromaKeySettings;
    // A node ('node'): the count written after its record and its objects'
    // records (their image places are also in JobFileContents::imagePlaces).
    int32_t nodeObjectCount { -1 };
    std::vector<JobObjectRecord> nodeObjects;
};

// An image place: its box (16.16 fixed points, top, left, bottom, right) and
// the file it names.
struct JobImagePlace {
    int32_t top { 0 }, left { 0 }, bottom { 0 }, right { 0 };
    int16_t vRefNum { 0 };
    int32_t parID { 0 };
    std::string fileName;
};

struct JobFileContents {
    bool ok { false };
    std::string error;     // why not ok

    uint16_t signature { 0 };
    int16_t printerType { 0 }, canvasNumber { 0 }, mediaTypeMustMatch { 0 };
    uint8_t useColorSettings { 0 };
    std::vector<uint8_t> colorCorrection;   // H6
    std::vector<uint8_t> mediaRecord;       // H7, H8 or H9 when present
    int mediaEntry { -1 };                  // the entry its mark names; -1 unmarked or absent
    int16_t printQuantity { 0 };
    std::string canvasName;
    std::size_t canvasNameBytes { 0 };      // the field's size in the file
    int32_t pageHeightPoints { 0 }, pageWidthPoints { 0 };
    float widthInches { 0 }, heightInches { 0 };
    int16_t dpi { 0 };
    uint8_t mirror { 0 }, color { 0 };
    int16_t downSizing { 0 }, upSizing { 0 };
    std::vector<uint8_t> colorSync;         // H18
    std::string packageName;
    std::size_t packageNameBytes { 0 };
    std::vector<uint8_t> specialPrintToFile; // H20
    std::vector<uint8_t> textData;           // H21 when present: the labels record, then the customer's
    std::size_t jobInfoOffset { 0 };
    std::vector<uint8_t> jobInfo;            // H22, 76 bytes
    std::string jobLabel;
    int16_t pageNumber { 0 }, totalPages { 0 };
    int16_t matchOrientation { 0 }, rotation { 0 }, cropWhere { 0 }, previewMode { 0 }, croppingMode { 0 };
    float hRatio { 0 }, vRatio { 0 };
    int16_t finalCropWhere { 0 }, canvasType { 0 };
    std::vector<uint8_t> sepia;              // H31
    int16_t printToFileNaming { 0 }, jpegQuality { 0 };
    std::string graphicName;
    std::vector<uint8_t> oldTimePhoto;       // H35
    int16_t mergeVideo { 0 }, videoCopy { 0 };
    uint8_t dropViewPage { 0 };              // P1
    // P2-P6 of a drop-view page.
    float dropViewWidthInches { 0 }, dropViewHeightInches { 0 };
    uint8_t ckMatchOrientation { 0 };
    int16_t ckRotation { 0 }, ckResizeMode { 0 };
    std::vector<JobObjectRecord> dropViewObjects;
    std::vector<JobImagePlace> dropViewImagePlaces;
    std::vector<JobObjectRecord> objects;
    std::vector<JobImagePlace> imagePlaces;
    std::string currentPath;                 // T1 up to its first zero
    std::vector<uint8_t> tailSpecialPrintToFile; // T2
    std::vector<uint8_t> customerBuffer;     // T3
    int16_t highResolutionMode { 0 };
    std::string email, chromaKeyTemplate, groupCode;
    int16_t saveChromaKey { 0 };
    std::vector<uint8_t> blurBytes;          // T11 as stored
    std::string videoFile;
    std::vector<uint8_t> systemPrinterSettings; // T13's data
    std::size_t tailOffset { 0 };
};

JobFileContents ReadJobFile(const std::vector<uint8_t>& bytes, const JobExpectation& expect);
JobFileContents ReadJobFile(const std::string& path, const JobExpectation& expect);

// The size of the colour-correction block of a printer type.
std::size_t JobColorCorrectionSize(short printerType);

} // namespace vorltest
