/*
 * Writes the contents of a print job to a stream: a header, blocks for the pages and a tail.
 * Values come from the caller's input, the canvas, the global preference records and the current
 * input handler. The fields carry no tags, so their order and width are the format; the H, P and T
 * numbers at the line ends follow that order. JobStreamWriter turns single values into big-endian
 * bytes, while whole records are copied, swapped and written, so the live settings keep host
 * order. Some blocks depend on the printer type or on a switch written earlier.
 */
#include "print/jobs/JobFileFormat.h"

#include "Shared Stuff/School Photography/CustomerBuffer.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "layout/PredefinedStrings.h"
#include "prefs/ColorSyncPrefs.h"
#include "imaging/ResizePrefs.h"
#include "imaging/SepiaPrefs.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "print/jobs/JobWriterState.h"
#include "printers/ChooserPrefs.h"
#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpecialPrintToFile.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/PrinterSettingsSwaps.h"
#include "printers/settings/SmallPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"
#include "prefs/OutputPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "base/ByteOrder.h"
#include "base/CStream_AC.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// ---- Items --------------------------------------------------------------------------

void JobStreamWriter::Integer(short value)
{
    // The cast to unsigned keeps the bit pattern of negative values. 300 is written as 01 2C and
    // -2 as FF FE, whatever the host's byte order.
    const UInt16 v = HostToBig(static_cast<UInt16>(value));
    fStream->WriteBytes(&v, 2);
}

void JobStreamWriter::Long(long value)
{
    // The field is four bytes even where long has eight; only the low 32 bits are written.
    const UInt32 v = HostToBig(static_cast<UInt32>(value));
    fStream->WriteBytes(&v, 4);
}

void JobStreamWriter::Float(float value)
{
    // The swap works on the bit pattern, not on the number: 1.0 has the bits 3F800000 and is
    // written as 3F 80 00 00.
    const UInt32 v = HostToBig(FloatBits(value));
    fStream->WriteBytes(&v, 4);
}

void JobStreamWriter::HostFloat(float value)
{
    // No swap here: on a little-endian host 1.0 is written as 00 00 80 3F. The tail's blur radius
    // uses this form, so it must not be merged with Float.
    fStream->WriteBytes(&value, 4);
}

void JobStreamWriter::Byte(UInt8 value)
{
    fStream->WriteBytes(&value, 1);
}

void JobStreamWriter::PString(const unsigned char* text, unsigned char maxLength)
{
    unsigned char buffer[256] {};
    // The field takes up only the length byte and the text. A 40-character name with maxLength 31
    // is cut to 31 characters and takes 32 bytes; null or empty text takes a single zero byte.
    const unsigned char length = text ? std::min(text[0], maxLength) : 0;
    buffer[0] = length;
    if (length)
        std::memcpy(buffer + 1, text + 1, length);
    fStream->WriteBytes(buffer, long(length) + 1);
}

void JobStreamWriter::Str256(const unsigned char* text)
{
    // Unlike PString this field has a fixed size of 256 bytes: length byte, text, then zeros.
    // Starting from a cleared buffer keeps stray memory out of the file, and null gives 256 zeros.
    unsigned char buffer[256] {};
    if (text)
        std::memcpy(buffer, text, std::size_t(text[0]) + 1);
    fStream->WriteBytes(buffer, sizeof buffer);
}

void JobStreamWriter::Bytes(const void* data, long count)
{
    fStream->WriteBytes(data, count);
}

void swapFromHost_JobInfo(tJobInfo& info, bool flag)
{
    // Big-endian hosts already have the file's order, so the record is left alone there. The label
    // is not swapped below because it consists of single bytes.
    if (!flag || !kHostIsLittleEndian)
        return;
    info.zero1 = static_cast<SInt16>(_OSSwapInt16(static_cast<UInt16>(info.zero1)));
    // After the swap this member is a float in name only: it holds reversed bits for writing and
    // is no longer usable as a number.
    info.zero2 = BitsToFloat(_OSSwapInt32(FloatBits(info.zero2)));
    info.pageNumber = static_cast<SInt16>(_OSSwapInt16(static_cast<UInt16>(info.pageNumber)));
    info.totalPages = static_cast<SInt16>(_OSSwapInt16(static_cast<UInt16>(info.totalPages)));
    info.zero3 = static_cast<SInt16>(_OSSwapInt16(static_cast<UInt16>(info.zero3)));
}

// ---- Colour correction ----------------------------------------------------------------

namespace {

// A copy of the record, swapped and written; the global stays as it was.
template <typename Record, typename Swap>
void writeSwappedCopy(JobStreamWriter& out, const Record* record, Swap swap)
{
    // A missing record adds no bytes at all, so the fields after it move up.
    if (!record)
        return;
    Record copy;
    std::memcpy(static_cast<void*>(&copy), record, sizeof(Record));
    swap(copy, true);
    out.Bytes(&copy, long(sizeof(Record)));
}

myUpdColorAdjustInfo2* sonyRecordForType(short printerType)
{
    // These three Kodak types share the record layout of the Sony family and therefore its swap
    // and size. Null tells both callers to try the next family.
    if (myUpdColorAdjustInfo2* sony = sonyColorRecordOfType(printerType))
        return sony;
    switch (printerType) {
    case 24: return getMyKodak6800PrinterPrefs();
    case 29: return getMyKodak8500PrinterPrefs();
    case 33: return getMyKodak9810PrinterPrefs();
    default: return nullptr;
    }
}

// The Mitsubishi settings number of a printer type; 0 for another type.
short mitsubishiModelForType(short printerType)
{
    // The numbers do not follow the order of the types (31 gives 1, 11 gives 4), so they cannot be
    // calculated. Callers use 0 as "not this family", which means that no model may be numbered 0.
    switch (printerType) {
    case 11: return 4;
    case 23: return 5;
    case 31: return 1;
    case 32: return 3;
    case 36: return 2;
    case 43: return 6;
    case 44: return 7;
    case 47: return 8;
    case 53: return 9;
    case 56: return 10;
    case 57: return 11;
    default: return 0;
    }
}

tShinkoPrinterSettings* shinkoRecordForType(short printerType)
{
    switch (printerType) {
    case 15: return getMyShinko1245PrinterPrefs();
    case 16: return getMyShinko9045PrinterPrefs();
    case 40: return getMyShinko2145PrinterPrefs();
    default: return nullptr;
    }
}

tDNPPrinterSettings* dnpRecordForType(short printerType)
{
    switch (printerType) {
    case 45: return getMyDNPDS40PrinterPrefs();
    case 46: return getMyDNPDS80PrinterPrefs();
    case 48: return getMyDNPDSRX1PrinterPrefs();
    case 54: return getMyDNPDS620PrinterPrefs();
    case 55: return getMyDNPDS820PrinterPrefs();
    case 58: return getMyDNPQW410PrinterPrefs();
    default: return nullptr;
    }
}

bool isFujiType(short printerType)
{
    return printerType == 12 || printerType == 13 || printerType == 19 || printerType == 20;
}

} // namespace

void WriteColorCorrectionValue(CStream_AC* stream, short printerType)
{
    JobStreamWriter out(stream);
    // The first family that knows the type wins, and a type unknown to all of them writes nothing.
    // ColorCorrectionSize tests the families in the same order; a new family has to be added to
    // both, or the size will not match the bytes written.
    if (auto* record = sonyRecordForType(printerType)) {
        writeSwappedCopy(out, record, swapFromHost_MyUpdColorAdjustInfo2);
    } else if (printerType >= 5 && printerType <= 7) {
        // Types 5 to 7 store two records one after the other, the Kodak settings first.
        // ColorCorrectionSize returns the sum of both sizes for them.
        writeSwappedCopy(out, getMyKodakPrinterPrefs(), swapFromHost_KodakSettings);
        writeSwappedCopy(out, getMyKodak86xxPrinterPrefs(), swapFromHost_MyUpdColorAdjustInfo2);
    } else if (isFujiType(printerType)) {
        writeSwappedCopy(out, getMyFujiPrinterPrefs(printerType), swapFromHost_myFujiColorAdjustInfo);
    } else if (const short model = mitsubishiModelForType(printerType)) {
        writeSwappedCopy(out, getMyMitsubishiPrinterPrefs(model), swapFromHost_tMitsubishiSettings);
    } else if (auto* shinko = shinkoRecordForType(printerType)) {
        writeSwappedCopy(out, shinko, swapFromHost_tShinkoPrinterSettings);
    } else if (printerType == 30) {
        writeSwappedCopy(out, getMyNoritsuPrinterPrefs(), swapFromHost_tNoritsuPrinterSettings);
    } else if (printerType == 38) {
        writeSwappedCopy(out, getMyOlmecOP800PrinterPrefs(), swapFromHost_tOlmecOP800PrinterSettings);
    } else if (auto* dnp = dnpRecordForType(printerType)) {
        writeSwappedCopy(out, dnp, swapFromHost_MyDNPPrinterSettings);
    }
}

long ColorCorrectionSize(short printerType)
{
    if (sonyRecordForType(printerType))
        return long(sizeof(myUpdColorAdjustInfo2));
    if (printerType >= 5 && printerType <= 7)
        return long(sizeof(KodakSettings) + sizeof(myUpdColorAdjustInfo2));
    if (isFujiType(printerType))
        return long(sizeof(myFujiColorAdjustInfo));
    if (mitsubishiModelForType(printerType))
        return long(sizeof(tMitsubishiSettings));
    if (shinkoRecordForType(printerType))
        return long(sizeof(tShinkoPrinterSettings));
    if (printerType == 30)
        return long(sizeof(tNoritsuPrinterSettings));
    if (printerType == 38)
        return long(sizeof(tOlmecOP800PrinterSettings));
    if (dnpRecordForType(printerType))
        return long(sizeof(tDNPPrinterSettings));
    // A type without colour settings has an empty block, matching WriteColorCorrectionValue.
    return 0;
}

// ---- Media records ------------------------------------------------------------------------

bool PrinterTypeHasMediaRecord(short printerType)
{
    // Type 23 and the print-to-file set types 25 to 28 and 49 to 52 are left out because they have
    // record layouts of their own. As the three groups do not overlap, writeMediaRecords writes at
    // most one record per job.
    static constexpr short kTypes[] = { 9, 11, 15, 16, 21, 24, 29, 30, 31, 32, 33, 36, 37, 38, 39,
                                        40, 41, 42, 43, 44, 45, 46, 47, 48, 53, 54, 55, 56, 57, 58 };
    return std::find(std::begin(kTypes), std::end(kTypes), printerType) != std::end(kTypes);
}

bool IsPrintToFileSetType(short printerType)
{
    return (printerType >= 25 && printerType <= 28) || (printerType >= 49 && printerType <= 52);
}

namespace {

CStr255_AC canvasName(const tNewCanvasSizesVersion14* canvas)
{
    return CStr255_AC(canvas->name);
}

// Entry n of a media set belongs to canvas n of the model's table; entry 0
// is the slot of a canvas whose name is not there.
bool isMediaEntry(short number)
{
    // Guards the array index: the numbers come from name searches, and valid entries run from 0 to
    // kMediaEntryCount - 1.
    return number >= 0 && number < kMediaEntryCount;
}

void writeMediaRecords(JobStreamWriter& out, short printerType, const tNewCanvasSizesVersion14* canvas)
{
    const CStr255_AC name = canvasName(canvas);
    if (PrinterTypeHasMediaRecord(printerType)) {
        const short number = findCanvasNameInPrinterCanvases(printerType, name);
        tDefaultMediaTypePref* set = getMyMediaPrefsForPrinterType(printerType);
        // Number 0 means that the canvas name was not found. Nothing is written then, whereas the
        // two blocks below write a record of full size in every case.
        if (number > 0 && isMediaEntry(number) && set)
            writeSwappedCopy(out, &set->entries[number], swapFromHost_MediaData);
    }
    if (printerType == 23) {
        const short number = findCanvasNameInMitsubishiList(name);
        tMitsubishiPref* set = getMyMitsubishiPrefs();
        // The record starts out zeroed and is written even when there is no set or the number is
        // out of range, so the block's size is constant for this type. Working on a local copy
        // keeps the swap away from the preferences.
        tMitsubishiMediaPref record {};
        if (isMediaEntry(number) && set)
            record = set->entries[number];
        swapFromHost_MitsuMediaData(record, true);
        out.Bytes(&record, long(sizeof record));
    }
    if (IsPrintToFileSetType(printerType)) {
        const short number = findCanvasNameInPrint2FileSetList(name, printerType);
        tPrint2FileSetPref* set = getMyPrint2FileSetPref(printerType);
        tPrint2FileItem record {};
        if (isMediaEntry(number) && set)
            record = set->entries[number];
        swapFromHost_Print2FileMediaData(record, true);
        out.Bytes(&record, long(sizeof record));
    }
}

// The special print-to-file record of this canvas, swapped for the file.
tSpecialPrintToFilePref specialPrintToFileRecord(tNewCanvasSizesVersion14* canvas)
{
    tSpecialPrintToFilePref pref;
    // The record is returned in host order; the swap happens in writeSpecialPrintToFile.
    getMySpecialPrintToFilePrefs(&pref, canvas);
    return pref;
}

// pref is taken by value on purpose: WriteJobHeader still reads specialSwitch1 from its own copy
// after this call, which a swap in place would have reversed.
void writeSpecialPrintToFile(JobStreamWriter& out, tSpecialPrintToFilePref pref)
{
    swapFromHost_SpecialPrintToFilePref(pref, true);
    out.Bytes(&pref, long(sizeof pref));
}

// The text data of a yearbook run: a record whose fields 1 to 20 hold the
// predefined texts' labels (at most 31 characters each), then the record of
// the customer of image `firstImage`.
void writeTextData(JobStreamWriter& out, short firstImage)
{
    auto labels = std::make_unique<tRecordStruct>();
    // Clearing the record first gives unused fields, field 0 among them, and the space behind
    // short labels defined contents.
    std::memset(static_cast<void*>(labels.get()), 0, sizeof(tRecordStruct));
    TPredefinedStringHandler texts;
    texts.SetSaveOnDelete(false);
    for (short n = 1; n <= 20; ++n) {
        CStr255_AC label;
        texts.GetLabel(n, label);
        // Byte 0 of a field holds the length and the text starts at byte 1. A 40-character label
        // is stored with length 31 and its first 31 characters.
        const std::size_t length = std::min<std::size_t>(label.Length(), 31);
        labels->field[n][0] = UInt8(length);
        std::memcpy(labels->field[n] + 1, label.Data() + 1, length);
    }
    out.Bytes(labels.get(), long(sizeof(tRecordStruct)));

    auto customer = std::make_unique<tRecordStruct>();
    // The customer record is written whether or not the lookup filled it in, so the text data is
    // always two records long.
    std::memset(static_cast<void*>(customer.get()), 0, sizeof(tRecordStruct));
    FindStringAndReturnRecord(customer.get(), firstImage);
    out.Bytes(customer.get(), long(sizeof(tRecordStruct)));
}

} // namespace

void FillJobInfo(tJobInfo& info, short templateMode, bool previewWindowOpen, short previewMode, short pageNumber,
                 short totalPages)
{
    info = tJobInfo();
    // The label is set for template mode 1 unless an open preview window is in mode 3, 5 or 6.
    // With the window closed previewMode does not matter; with it open in mode 5 the label stays
    // empty.
    if (templateMode == 1 && (!previewWindowOpen || (previewMode != 3 && previewMode != 5 && previewMode != 6))) {
        static const char kCurrent[] = "Current";
        // A Pascal string: sizeof counts the closing zero of "Current", so 8 - 1 gives the length
        // byte 7.
        info.label[0] = sizeof kCurrent - 1;
        std::memcpy(info.label + 1, kCurrent, sizeof kCurrent - 1);
    }
    if (templateMode == 2 || templateMode == 3) {
        // Kept in host order; WriteJobHeader swaps its own copy when it writes the record.
        info.pageNumber = pageNumber;
        info.totalPages = totalPages;
    }
}

bool WriteJobHeader(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, const JobHeaderInput& input)
{
    const short type = input.printerType;
    // Fetched once, so that the record written as H20 and the switch that decides on H21 agree.
    // canvas must not be null, as it is read throughout the header.
    tSpecialPrintToFilePref special = specialPrintToFileRecord(canvas);
    JobStreamWriter out(stream);
    out.Integer(static_cast<short>(kJobFileSignature));                        // H1
    out.Integer(type);                                                          // H2
    out.Integer(input.canvasNumber);                                            // H3
    out.Integer(getMyPrintingPrefs()->mediaTypeMustMatch);                      // H4
    out.Byte(input.useColorSettings ? 1 : 0);                                   // H5
    // This block and the media records after it vary in length with the printer type, which is why
    // the type is written before them. The function makes its own writer on the same stream, so
    // the bytes still follow in order.
    WriteColorCorrectionValue(stream, type);                                    // H6
    writeMediaRecords(out, type, canvas);                                       // H7-H9 (H10: fork only)
    out.Integer(input.printQuantity);                                           // H11
    out.PString(canvas->name, 31);                                              // H12
    // The order differs between these pairs: H13 has the height first, H14 the width.
    out.Long(input.pageHeightPoints);                                           // H13
    out.Long(input.pageWidthPoints);
    out.Float(input.widthInches);                                               // H14
    out.Float(input.heightInches);
    out.Integer(canvas->templateInfo.dpi);                                      // H15
    out.Byte(canvas->isMirror);                                                 // H16
    out.Byte(canvas->isColorPrint);
    const tResizePrefStruct* resize = getMyResizePrefs();                       // H17
    out.Integer(resize->resizeType4DownSizing);
    out.Integer(resize->resizeType4UpSizing);
    writeSwappedCopy(out, getMyColorSyncPrefs(), swapFromHost_MyColorSyncPrefs); // H18

    CStr255_AC packageName;                                                     // H19
    TVORLFileHandler* handler = getCurrentInputHandler();
    // Without an input handler the name field is still written, so the fields after it keep their
    // order.
    if (handler)
        handler->GetPackageName(packageName);
    out.PString(packageName, 31);
    writeSpecialPrintToFile(out, special);                                      // H20
    // The text data is present only when this switch is set. The switch is part of the H20 record
    // just written, so the block's presence can be told from the bytes before it.
    if (special.specialSwitch1 != 0)                                            // H21
        writeTextData(out, input.firstImage);

    // The input is const and stays in host order; the swap is done on a copy.
    tJobInfo info = input.jobInfo;                                              // H22
    swapFromHost_JobInfo(info, true);
    out.Bytes(&info, long(sizeof info));

    const tPreviewPrefStruct* preview = getMyPreviewPrefs();
    // Preview mode 3 in an open window overrides the preference with 0. A closed window leaves the
    // preference in force here and makes the mode in H26 a 1.
    out.Integer(input.previewWindowOpen && input.previewMode == 3 ? 0 : preview->matchOrientation); // H23
    out.Integer(preview->rotation);                                             // H24
    out.Integer(preview->cropWhere);                                            // H25
    out.Integer(input.previewWindowOpen ? input.previewMode : 1);               // H26
    out.Integer(preview->croppingMode);                                         // H27
    // The ratios are narrowed to float so that they fill four bytes each.
    out.Float(float(preview->HRatio));                                          // H28
    out.Float(float(preview->VRatio));
    out.Integer(preview->finalCropWhere);                                       // H29
    out.Integer(canvas->canvasType);                                            // H30
    writeSwappedCopy(out, &getMySepiatonePrefs()->colorAdjustInfo, swapFromHost_ImageColorAdjustInfo); // H31
    out.Integer(getMyPrintToFilePrefs()->nameType == 3 ? 1 : 0);                // H32
    out.Integer(getMyOutputPrefs()->jpegImageQuality);                          // H33
    CStr255_AC graphicName;                                                     // H34
    // Only preview modes 5 and 6 have a graphic name; otherwise the variable-length field shrinks
    // to its length byte.
    if (input.previewWindowOpen && (input.previewMode == 5 || input.previewMode == 6) && handler)
        graphicName = handler->GetGraphicsName();
    out.PString(graphicName, 255);
    tOldTimePhotoPrefs oldTime;                                                 // H35
    std::memcpy(static_cast<void*>(&oldTime), getMyOldTimePhotoPrefs(), sizeof oldTime);
    // The record is swapped piece by piece: the colour part by its own function, then the opacity.
    // A further multi-byte member would need its own swap here.
    swapFromHost_ImageColorAdjustInfo(oldTime.colorAdjustInfo, true);
    oldTime.opacityValue = static_cast<SInt16>(HostToBig(static_cast<UInt16>(oldTime.opacityValue)));
    out.Bytes(&oldTime, long(sizeof oldTime));
    const tVideoPrefs* video = getMyVideoPrefs();                               // H36
    out.Integer(video->mergeVideo);
    out.Integer(video->enableProcessorVideoCopy);
    return true;
}

void WriteJobPageBlock(CStream_AC* stream)
{
    // The first byte tells the two kinds of page block apart: 0 stands alone, 1 is followed by the
    // drop view fields.
    JobStreamWriter(stream).Byte(0);
}

void WriteDropViewPageBlock(CStream_AC* stream, float widthInches, float heightInches)
{
    JobStreamWriter out(stream);
    const tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();
    // With this marker the block is 14 bytes long: 1 + 4 + 4 + 1 + 2 + 2.
    out.Byte(1);                                          // P1
    out.Float(widthInches);                               // P2
    out.Float(heightInches);
    // Only the low byte of the setting is stored, since the field is one byte wide.
    out.Byte(UInt8(oneUp->matchOrientation & 0xFF));      // P3
    out.Integer(oneUp->rotation);                         // P4
    out.Integer(oneUp->resizeMode);                       // P5
}

void WriteSystemPrinterSettings(CStream_AC* stream, const char* data, long length)
{
    JobStreamWriter out(stream);
    // The length field is a signed 16-bit number, so 32767 is the limit. Longer data is left out
    // entirely instead of being cut, and then looks the same as no data: a length of 0.
    if (!data || length <= 0 || length > 32767) {
        out.Integer(0);
        return;
    }
    out.Integer(static_cast<short>(length));
    out.Bytes(data, length);
}

bool WriteJobTail(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, short printerType,
                  const CStr255_AC& chromaKeyTemplate)
{
    JobStreamWriter out(stream);
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The upload server files a high-resolution print under the customer's
    // group code: the current image's code and ticket go with the job.
    if (gDoHighResPelmoMode != 0 && handler)
        doSaveGroupCodeAndTicketNumberToCurrentBuffer(handler->GetFileName());
    // All blocks share this one buffer, so no block may be larger than kDictionaryBufferSize.
    std::vector<char> buffer(kDictionaryBufferSize);
    auto block = [&](auto getter, std::size_t size) {
        // The whole buffer is cleared before each use, so nothing from an earlier block shows up
        // in a later one. Without a handler the block is written as zeros in its full size, which
        // keeps the positions of the following fields unchanged.
        std::fill(buffer.begin(), buffer.end(), 0);
        if (handler)
            (handler->*getter)(buffer.data(), size);
        out.Bytes(buffer.data(), long(size));
    };
    block(&TVORLFileHandler::GetCurrentPath, kPathBufferSize);                  // T1
    writeSpecialPrintToFile(out, specialPrintToFileRecord(canvas));         // T2
    block(&TVORLFileHandler::GetCurrentCustomerBuffer, kCustomerBufferSize);    // T3
    block(&TVORLFileHandler::GetCurrentDictionaryBuffer, kDictionaryBufferSize); // T4
    block(&TVORLFileHandler::GetEmailEntryBuffer, kEmailEntryBufferSize);       // T5
    out.Integer(gDoHighResPelmoMode);                                           // T6
    // Without a handler an empty string still fills the fixed 256 bytes.
    out.Str256(handler ? CStr255_AC(handler->GetEmail()) : CStr255_AC());       // T7
    out.Str256(chromaKeyTemplate);                                              // T8
    out.Str256(handler ? CStr255_AC(handler->GetGroupCode()) : CStr255_AC());   // T9
    out.Integer(handler && handler->GetSaveCKToFileAfterPrint() ? 1 : 0);       // T10
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();                    // T11
    // A radius of 0 stands for blur switched off, so no separate flag is written.
    out.HostFloat(advanced->enableBlur ? advanced->blurRadius : 0.0f);
    block(&TVORLFileHandler::GetCurrentVideoFileBuffer, kPathBufferSize);       // T12
    const tChooserPreferences* chooser = getMyChooserPrefs();                   // T13
    // The stored settings go along only for type 8 with both chooser switches on. In the other
    // case the 0 below is the same two-byte empty length that WriteSystemPrinterSettings writes
    // for missing data, so the field reads alike either way.
    if (printerType == 8 && chooser->alwaysPrintThroughProcessor && chooser->useCocoaPrinting) {
        const QByteArray data = UserDefaults::standardUserDefaults().objectForKey("persistent printer settings").toData();
        // The size is passed explicitly because the data is binary and may contain zero bytes.
        WriteSystemPrinterSettings(stream, data.constData(), long(data.size()));
    } else {
        out.Integer(0);
    }
    return true;
}
