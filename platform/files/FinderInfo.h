#pragma once
// Finder information, dates and Finder comments of files and folders. Type,
// creator, Finder flags (invisible 0x4000 ...), the creation date and the
// comment live in the item's AppleDouble sidecar; the modification date is
// the file system's own. Dates are Mac seconds (since 1904, local time).

#include "Files.h"

#include <string>
#include <string_view>

// Files: fnfErr when the item does not exist, notAFileErr for a folder.
// Writing an all-zero FInfo to a file without a sidecar makes none.
OSErr FSpGetFInfo(const FSSpec* fsSpec, FInfo* fndrInfo);
OSErr FSpSetFInfo(const FSSpec* fsSpec, const FInfo* fndrInfo);
// The extended half (FXInfo), kept as the Finder wrote it.
OSErr FSpGetFXInfo(const FSSpec* fsSpec, FXInfo* fxInfo);

// Folders (item form, or folder-id form for the folder itself): fnfErr when
// missing, errFSNotAFolder for a file.
OSErr FSpGetDInfo(const FSSpec* fsSpec, DInfo* dInfo);
OSErr FSpSetDInfo(const FSSpec* fsSpec, const DInfo* dInfo);

// Dates of files and folders. The creation date is the one set through the
// layer (kept in the sidecar), else the file system's birth time, else its
// modification time.
OSErr FSpGetCreationDate(const FSSpec* fsSpec, unsigned long* macSeconds);
OSErr FSpSetCreationDate(const FSSpec* fsSpec, unsigned long macSeconds);
OSErr FSpGetModificationDate(const FSSpec* fsSpec, unsigned long* macSeconds);
OSErr FSpSetModificationDate(const FSSpec* fsSpec, unsigned long macSeconds);

// The same by POSIX path, for the catalog and the layer's own callers.
OSErr GetItemCreationDate(const std::string& path, unsigned long* macSeconds);
// A sidecar's creation date (seconds from 2000, or "unknown") as Mac seconds (0 when unknown).
unsigned long MacFromAppleDoubleDate(SInt32 date);
OSErr SetItemCreationDate(const std::string& path, unsigned long macSeconds);
OSErr GetItemModificationDate(const std::string& path, unsigned long* macSeconds);
OSErr SetItemModificationDate(const std::string& path, unsigned long macSeconds);

// Finder comments (the sidecar's Finder comment attribute, or the comment
// entry of an older sidecar), MacRoman, at most kMaxCommentLength
// bytes (longer comments are cut, as the desktop database does). A missing
// comment reads as empty; an empty comment removes it.
constexpr long kMaxCommentLength = 200;
OSErr GetItemComment(const std::string& path, std::string& macRomanComment);
OSErr SetItemComment(const std::string& path, std::string_view macRomanComment);

OSErr FSpDTGetComment(const FSSpec* fsSpec, Str255 comment);
OSErr FSpDTSetComment(const FSSpec* fsSpec, ConstStr255Param comment);

// The desktop-database calls of the Finder comment: PBDTGetPath gives the
// volume's database (ioDTRefNum) for ioVRefNum; the comment calls name the
// item by ioNamePtr in folder ioDirID of that database's volume. Set takes
// ioDTReqCount bytes from ioDTBuffer; Get puts at most kMaxCommentLength
// bytes into ioDTBuffer (which must hold that many) and their count into
// ioDTActCount.
struct DTPBRec {
    OSErr ioResult { 0 };
    StringPtr ioNamePtr { nullptr };
    SInt16 ioVRefNum { 0 };
    SInt16 ioDTRefNum { 0 };
    SInt32 ioDirID { 0 };
    Ptr ioDTBuffer { nullptr };
    long ioDTReqCount { 0 };
    long ioDTActCount { 0 };
};
using DTPBPtr = DTPBRec*;

OSErr PBDTGetPath(DTPBPtr pb);
OSErr PBDTGetCommentSync(DTPBPtr pb);
OSErr PBDTSetCommentSync(DTPBPtr pb);
OSErr PBDTRemoveCommentSync(DTPBPtr pb);
