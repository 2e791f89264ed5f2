// The setup archive (setup.000, its volumes, setup.stk and the temporary archives of an update):
// a file with the standard header (type 0x432587BA), an 8-byte own header (volume number,
// offset of the first member header that begins in the file, volume flags) and LHA level-1
// members ("-lh5-" or "-lh0-", OS byte 0x20, times as C time values) closed by one byte 0x00.
// CTstkArchive reads and writes across the volumes of a split archive at any byte, reports to its
// owner through events (0x0100xxxx to 0x0107xxxx), and carries the operations that build,
// rewrite, list, split and extract archives (tstk_archive_builder.cpp, tstk_archive_extract.cpp).
// One archive operation runs at a time; one started inside another's callback fails at once.
// Damaged input of any kind gives TSTKT_ERRARCINVALID with the path of the file being read and
// never a read outside a buffer; a member name that could reach outside the directory being
// extracted into is refused before the owner sees it.
#pragma once

#include <string>

#include "platform/core/wintypes.h"
#include "setupkit/tstk_names.h"
#include "tfx/tfx_file.h"

class CTstkFileList;

// The owner's event handler: (callback data, event, parameter) -> answer; 0 stops. Pointers
// travel in the parameter as tokens (platform/user/lparam_ptr.h).
using TstkCallback = DWORD (*)(void* data, DWORD event, DWORD parameter);

// Archive events; the low 16 bits carry the operation or the volume number.
constexpr DWORD TSTK_ARC_START = 0x01000000;        // + op; the operation's total
constexpr DWORD TSTK_ARC_PROGRESS = 0x01010000;     // + op; the running count
constexpr DWORD TSTK_ARC_FILE = 0x01020000;         // a 260-byte buffer with the name as listed
constexpr DWORD TSTK_ARC_NEWVOLUME = 0x01030000;    // + N; a TstkVolumeRequest; answers the size
constexpr DWORD TSTK_ARC_SPLITHEADER = 0x01040000;  // + N; the member name
constexpr DWORD TSTK_ARC_NEXTVOLUME = 0x01050000;   // + N; a 260-byte buffer with the path
constexpr DWORD TSTK_ARC_MEMBER = 0x01060000;       // + retry; a TstkFileRecord; 1, 2 or 0
constexpr DWORD TSTK_ARC_MEMBERDONE = 0x01070000;   // 0

// Operations.
constexpr WORD TSTK_OP_ADD = 1;
constexpr WORD TSTK_OP_DELETE = 2;
constexpr WORD TSTK_OP_LIST = 3;
constexpr WORD TSTK_OP_SPLIT = 4;
constexpr WORD TSTK_OP_EXTRACT = 5;

// Answers to TSTK_ARC_MEMBER.
constexpr DWORD TSTK_MEMBER_EXTRACT = 1;
constexpr DWORD TSTK_MEMBER_SKIP = 2;

// Volume flags.
constexpr WORD TSTK_VOLUME_SPLIT = 1;     // a volume of a split archive
constexpr WORD TSTK_VOLUME_CONTINUE = 2;  // the archive goes on in the next volume

constexpr UINT kTstkPathBuffer = 260;
constexpr DWORD kTstkArchivePrefix = 62;                          // standard and own header
constexpr DWORD kTstkSmallestVolume = kTstkArchivePrefix + 1024;  // 1086
constexpr DWORD kTstkNoHeader = 0xFFFFFFFF;

// Parameter of TSTK_ARC_NEWVOLUME: the smallest size the archive accepts (1086) and the proposed
// path of the volume, which the owner may rewrite.
struct TstkVolumeRequest {
    DWORD smallestSize;
    char* path;  // kTstkPathBuffer bytes
};

// The file record of TSTK_ARC_MEMBER (the archive fills the first four fields; the owner may
// change them and fills the rest for its own client) and of the layout's client events.
struct TstkFileRecord {
    BYTE attribute = 0;
    BYTE spare = 0;
    DWORD time = 0;  // C time value
    DWORD size = 0;
    char* path = nullptr;  // kTstkPathBuffer bytes
    DWORD destination = 0;
    DWORD versionHigh = 0;
    DWORD versionLow = 0;
    const char* archivePath = nullptr;
};

class CTstkArchive : public CTfxStdHdrFile {
public:
    // Nothing is opened. With splitMode writes are spread over volumes, the first one created by
    // the first write.
    CTstkArchive(LPCSTR path, TstkCallback callback, void* callbackData, BOOL splitMode);
    ~CTstkArchive() override;

    // The standard header as for any such file; on creation the own header is volume 0, offset 0,
    // flags 0 (written at the end), otherwise it is read (a file too short for it is invalid).
    BOOL Open(LPCSTR path, WORD flags) override;
    // Reads on into the next volume when the file ends short and the archive continues; the
    // count read (short when the next volume was refused or unusable), 0xFFFF on failure.
    UINT Read(void* buffer, UINT count) override;
    // In split mode spreads the bytes over volumes, asking the owner for each new one.
    BOOL Write(const void* buffer, UINT count) override;

    BOOL WriteVolumeHeader();
    // To the first-header offset, or to the end when no header begins in the file.
    BOOL SeekFirstHeader();
    // The owner's answer; 1 without a callback.
    DWORD Notify(DWORD event, DWORD parameter);
    // TRUE with *endReached FALSE for a member header, FALSE with *endReached FALSE at the end
    // byte, FALSE with *endReached TRUE on failure.
    BOOL ReadMemberHeader(WORD operation, BOOL* endReached);
    // Writes the current header (CRC stored first) to output.
    BOOL WriteMemberHeader(CTstkArchive& output);
    // Moves exactly past the current member's data, into later volumes when it spans them.
    BOOL SkipMemberData();

    // Install side: extracts the member whose header was just read; extracts every member under
    // directory.
    BOOL ExtractMember();
    BOOL ExtractTo(LPCSTR directory);

    // The builder's operations: add every listed file (1), split into volumes (4), and the
    // common driver of operations 1 to 5.
    BOOL AddFiles(CTstkFileList* list);
    BOOL SplitIntoVolumes();
    BOOL RunOperation(CTstkFileList* list, WORD operation);

    // The current member.
    const std::string& GetMemberName() const { return m_memberName; }
    std::string GetMethod() const {
        return std::string(reinterpret_cast<const char*>(m_header), 5);
    }
    DWORD GetCompressedSize() const;
    DWORD GetUncompressedSize() const;
    DWORD GetMemberTime() const;
    BYTE GetMemberAttribute() const;
    WORD GetMemberCrc() const { return m_crc; }
    // The size byte and the header bytes after the sum byte, as read or written.
    BYTE GetHeaderSize() const { return m_headerSize; }
    const BYTE* GetHeaderBytes() const { return m_header; }

    const std::string& GetArchivePath() const { return m_archivePath; }
    const std::string& GetBaseDirectory() const { return m_baseDirectory; }
    void SetBaseDirectory(const std::string& directory) { m_baseDirectory = directory; }
    DWORD GetRunningCount() const { return m_runningCount; }
    void SetRunningCount(DWORD count) { m_runningCount = count; }
    WORD GetVolumeNumber() const { return m_volume; }
    DWORD GetFirstHeaderOffset() const { return m_firstHeader; }
    WORD GetVolumeFlags() const { return m_volumeFlags; }
    // Volume n of the running operation's archive: its path with the extension "%03d" of n.
    static std::string VolumeName(const std::string& path, WORD n);

private:
    BOOL IsOpen() const { return GetHandle() != -1; }
    BOOL Invalid(const std::string& path);
    // Closes the current volume and opens the next one (asking the owner for it); FALSE when it
    // was refused or is not the next one.
    BOOL OpenNextVolume();
    BOOL StartVolume();
    // Whether the member's own name may be used under the base directory.
    BOOL CheckMemberName();
    BOOL ExtractData(const std::string& output, BOOL stored);
    BOOL SkipMember();
    BOOL Discard(DWORD count);

    // Builder steps (tstk_archive_builder.cpp).
    DWORD GetOperationTotal(CTstkFileList* list, WORD operation, BOOL inputExists, BOOL* ok);
    BOOL CompressMember(const std::string& listedName, const std::string& baseDirectory);
    BOOL StoreMember(CTfxFile& source, DWORD counted);
    BOOL CopyMember(WORD operation);
    BOOL CreateTemporary();
    // Ends the output archive: with complete, the end byte and the own header are written first.
    BOOL FinishOutput(BOOL complete);

    // A little-endian field of the member header of 2 or 4 bytes at offset.
    void SetField(int offset, DWORD value, int bytes);
    DWORD Field(int offset, int bytes) const;

    DWORD m_runningCount = 0;
    TstkCallback m_callback;
    void* m_callbackData;
    std::string m_archivePath;
    std::string m_temporaryPath;
    std::string m_baseDirectory;
    WORD m_volume = 0;
    DWORD m_firstHeader = 0;
    WORD m_volumeFlags = 0;
    BOOL m_splitMode;
    DWORD m_capacity = 0;
    DWORD m_inVolume = 0;
    BOOL m_headerPending = FALSE;
    BYTE m_header[255] = {};  // bytes 2.. of the member
    BYTE m_headerSize = 0;
    BYTE m_headerSum = 0;
    WORD m_crc = 0;
    std::string m_memberName;
};
