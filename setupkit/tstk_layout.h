// The setup layout setup.lyt: a file with the standard header (type 0xA7BEDCB5) holding the
// layout flags, the number of entries, one 28-byte entry per file of the image (attributes, C
// time value, size, file version, volume number, destination code, offset of its name record)
// and the name records (16-bit length counting the terminating zero, then the name). CTstkLayout
// writes it while the image is built (tstk_layout_build.cpp: the three build modes, the disks of
// a floppy set, the progress and the client events 0x0200xxxx) and reads it back on the install
// side (tstk_layout_install.cpp: extraction or copying into a destination, with the search for
// the right disk). Entries keep the order in which files were entered. A layout read from a file
// is checked against it: counts, offsets and lengths must lie inside the file, and a name that
// is not a safe image name or that another entry already has (without regard to case) makes the
// file invalid (TSTKT_ERRLYTINVALID).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/user/window.h"
#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_names.h"
#include "tfx/tfx_file.h"
#include "tfx/tfx_progress.h"

class CTstkClient;
class CTstkFileList;
class CTstkProgressDlg;

// Layout flags.
constexpr WORD TSTK_LAYOUT_PACKED = 1;   // the files are in setup.000 beside the layout
constexpr WORD TSTK_LAYOUT_DISKS = 2;    // setup.000 is split over the directories diskN
constexpr WORD TSTK_LAYOUT_INPLACE = 4;  // the files lie unpacked in the layout's tree

// Run flags of TstkRunLayout.
constexpr WORD TSTK_RUN_FLOPPY = 1;
constexpr WORD TSTK_RUN_DIRECTORY = 2;
constexpr WORD TSTK_RUN_PACK = 0x100;
constexpr WORD TSTK_RUN_NOSETUP = 0x200;
// Run flag of the install side: write an installed copy of the layout into the destination.
constexpr WORD TSTK_INSTALL_COPYLAYOUT = 2;

// Client events.
constexpr DWORD TSTK_LYT_BUILDSTART = 0x02000001;  // the total weight
constexpr DWORD TSTK_LYT_ENUMSTART = 0x02000002;   // 1
constexpr DWORD TSTK_LYT_PROGRESS = 0x02010000;    // the absolute position
constexpr DWORD TSTK_LYT_FILE = 0x02020000;        // 260-byte name buffer; the destination code
constexpr DWORD TSTK_LYT_INSTALL = 0x02030000;     // a TstkFileRecord; 0 stop, 2 skip
constexpr DWORD TSTK_LYT_ENTRY = 0x02040000;       // a TstkFileRecord
constexpr DWORD TSTK_LYT_INSTALLED = 0x02050000;   // 0
constexpr DWORD TSTK_LYT_DISK = 0x02060000;        // + N

// Floppy disks: every disk holds this many bytes; disk 1 keeps 64 KiB of its volume's share for
// the layout and the disk-one files.
constexpr DWORD kTstkDiskSize = 1457664;
constexpr DWORD kTstkDiskOneVolume = 1392128;

struct TstkLayoutEntry {
    BYTE attribute = 0;
    DWORD time = 0;
    DWORD size = 0;
    DWORD versionHigh = 0;
    DWORD versionLow = 0;
    WORD volume = 0;
    DWORD destination = 0;
    DWORD nameOffset = 0;
    std::string name;
};

class CTstkLayout : public CTfxStdHdrFile {
public:
    // The layout path is directory\setup.lyt. Tests whether a file can be made in the Windows
    // system directory.
    explicit CTstkLayout(LPCSTR directory);
    ~CTstkLayout() override;

    DWORD NotifyClient(DWORD event, DWORD parameter);
    DWORD NotifyClientPointer(DWORD event, const void* pointer);
    // Gives every entry the offset of its name record; with progress, 28 per entry and the step
    // ends. FALSE when the client stopped.
    BOOL AssignNameOffsets(BOOL withProgress);
    BOOL WriteFile(LPCSTR path, BOOL withProgress);

    // Install side.
    BOOL ReadFile();
    BOOL GetInPlaceFlag(BOOL* result);
    BOOL Enumerate(TstkCallback callback, void* data);
    BOOL Install(HWND owner, LPCSTR destination, LPCSTR prefix, WORD runFlags,
                 TstkCallback callback, void* data);
    // Finds the file path of disk number disk; on success path holds where it was found.
    BOOL LocateDisk(HWND owner, WORD disk, std::string& path);

    // Builds the image (TstkRunLayout).
    BOOL Run(WORD runFlags, CTstkFileList* diskOneFiles, CTstkFileList* filesToLayOut,
             TstkCallback callback, void* data);

    const std::vector<TstkLayoutEntry>& GetEntries() const { return m_entries; }
    const TstkLayoutEntry* FindEntry(const std::string& name) const;
    WORD GetLayoutFlags() const { return m_layoutFlags; }
    const std::string& GetLayoutPath() const { return m_layoutPath; }
    void SetLayoutPath(const std::string& path) { m_layoutPath = path; }
    const std::string& GetDirectory() const { return m_directory; }
    BOOL IsSystemDirReadOnly() const { return m_systemReadOnly; }
    const CTfxProgress& GetProgress() const { return m_progress; }

private:
    static DWORD ArchiveEvent(void* data, DWORD event, DWORD parameter);
    DWORD BuildEvent(DWORD event, DWORD parameter);
    DWORD InstallEvent(DWORD event, DWORD parameter);

    BOOL Invalid();
    BOOL AddEntry(TstkLayoutEntry entry, const std::string& file);
    // Enters the file whose name as listed is in the 260-byte buffer; the client's answer is its
    // destination code and the text it leaves there its image name. source receives the file.
    BOOL EnterFile(char* nameBuffer, std::string* source);
    BOOL BuildWithArchive(BOOL floppy);
    BOOL BuildInPlace();
    BOOL WriteLayoutAndDiskOne(const std::string& directory);
    DWORD DiskSize(WORD volume, DWORD smallest);
    BOOL Progress();
    void SetWeights(DWORD stepZero, DWORD stepOne);

    // Install side.
    BOOL StartInstallProgress();
    BOOL UpdateInstallProgress();
    BOOL InstallByCopying();
    // 0 stop, 1 install at record.path, 2 skip.
    DWORD Decide(int attempt, TstkFileRecord& record);
    DWORD Divert(TstkFileRecord& record, bool systemFile, int attempt);
    bool IsSystemFile(const std::string& path) const;
    bool KeepExisting(const TstkFileRecord& record, const std::string& path, bool* failed) const;
    void ShowFiles(LPCSTR source, LPCSTR destination);

    CTstkFileList* m_diskOneFiles = nullptr;
    CTstkFileList* m_filesToLayOut = nullptr;
    std::string m_layoutPath;
    std::string m_archivePath;
    std::string m_directory;
    std::string m_diskDirectory;
    std::string m_destination;
    std::string m_prefix;
    TstkCallback m_callback = nullptr;
    std::vector<TstkLayoutEntry> m_entries;
    CTstkNameSet m_names;
    DWORD m_operationTotal = 0;
    DWORD m_diskOneTotal = 0;
    void* m_callbackData = nullptr;
    BOOL m_loaded = FALSE;
    WORD m_runFlags = 0;
    WORD m_layoutFlags = 0;
    HWND m_owner = nullptr;
    std::unique_ptr<CTstkProgressDlg> m_progressDialog;
    CTfxProgress m_progress;
    BOOL m_systemReadOnly = FALSE;
    BOOL m_installing = FALSE;
};

// Whether an existing file is kept rather than replaced by an entry: by their versions when both
// have one (kept unless the entry's is higher), otherwise by their times (kept unless the entry's
// is later). Versions are the two 32-bit halves, 0 and 0 for none.
bool TstkKeepExisting(DWORD entryHigh, DWORD entryLow, DWORD entryTime, DWORD fileHigh,
                      DWORD fileLow, DWORD fileTime);

// The layout client interface, in the toolkit's calling frame: a new layout for the directory
// (null for a bad client or when memory runs out); 1 after building the image, 0 on failure or a
// bad client; the layout deleted (also for a bad client; nothing for null).
CTstkLayout* TstkCreateLayout(CTstkClient* client, LPCSTR directory);
BOOL TstkRunLayout(CTstkClient* client, CTstkLayout* layout, WORD flags,
                   CTstkFileList* diskOneFiles, CTstkFileList* filesToLayOut, TstkCallback callback,
                   void* callbackData);
void TstkDestroyLayout(CTstkClient* client, CTstkLayout* layout);
