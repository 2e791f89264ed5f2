// Temporary files (see tfx_tempfile.h).
#include "tfx/tfx_tempfile.h"

#include <cstdio>

#include "platform/kernel/crt_misc.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/tempname.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"

namespace {
// Makes uniquely named files and directories and moves data through temporary ones. The creators
// share one search that draws random names until an exclusive creation succeeds, and differ only
// in the creation step they hand in. The self-deleting file takes its name from the system instead
// and uses that name as the sign that there is something to delete. The holder stores 32-bit
// values in such a file at four bytes each, so an index converts straight into an offset.
constexpr int kTries = 128;
constexpr UINT kAppendPiece = 16384;
}  // namespace

namespace {

// Tries names "<stem><4 hex digits>.tmp" in directory until make (an exclusive creation) succeeds
// for one that does not exist yet.
template <typename Make>
BOOL CreateUnique(LPCSTR prefix, LPCSTR directory, std::string* path, Make make) {
    CTfxFileName name;
    name.SetDir(directory ? directory : "");
    name.SetExtension(".tmp");
    const std::string stem = prefix ? std::string(prefix).substr(0, 4) : std::string("~tfx");
    for (int tries = 0; tries < kTries; ++tries) {
        crt::rand();
        char digits[8];
        // Masking to one byte keeps each half at two digits, so the suffix has exactly four and
        // the name at most eight characters.
        std::snprintf(digits, sizeof digits, "%02X%02X", crt::rand() & 0xFF, crt::rand() & 0xFF);
        name.SetName(stem + digits);
        const std::string full = name.GetFullPath();
        // Exclusive creation: a name that appeared meanwhile, or a link planted there, fails.
        if (TfxGetFileInfo(full.c_str(), nullptr) || !make(full)) continue;
        if (path) *path = full;
        return TRUE;
    }
    TfxError("ERR_TFXDEVICETEMPLIMIT");
    return FALSE;
}

}  // namespace

BOOL TfxCreateUniqueFile(LPCSTR prefix, LPCSTR directory, std::string* path) {
    return CreateUnique(prefix, directory, path, [](const std::string& full) {
        int handle = -1;
        if (_dos_creatnew(full.c_str(), _A_NORMAL, &handle) != 0) return false;
        // Only the name is wanted, so the handle is closed at once and the empty file stays to
        // hold the name.
        _dos_close(handle);
        return true;
    });
}

BOOL TfxCreateUniqueDirectory(LPCSTR prefix, LPCSTR directory, std::string* path) {
    return CreateUnique(prefix, directory, path,
                        [](const std::string& full) { return _dos_mkdir(full.c_str()) == 0; });
}

BOOL TfxMakeTempFile(LPCSTR prefix, std::string* path) {
    const std::string dir = TfxGetTempDir();
    return TfxCreateUniqueFile(prefix, dir.c_str(), path);
}

CTfxTempFile::CTfxTempFile() {
    char name[MAX_PATH] = {};
    if (GetTempFileName(GetTempDrive(0), "QVT", 0, name) == 0) {
        TfxError("ERR_TFXDEVICETEMPLIMIT");
        return;
    }
    m_name = name;
    // The service made the file exclusively; it is opened as it is, not made again.
    CFileException error;
    if (!Open(m_name.c_str(), modeReadWrite | shareExclusive, &error)) {
        TfxReportDosError(static_cast<UINT>(error.m_lOsError), m_name.c_str(), nullptr, nullptr,
                          nullptr);
        // The file already exists although opening it failed, so it is deleted here; the emptied
        // name then leaves the destructor nothing to do.
        _dos_unlink(m_name.c_str());
        m_name.clear();
    }
}

CTfxTempFile::~CTfxTempFile() {
    // Abort closes without throwing, which a destructor needs, and the file must be closed before
    // it can be deleted.
    if (m_hFile != hFileNull) Abort();
    if (!m_name.empty()) _dos_unlink(m_name.c_str());
}

BOOL CTfxTempFileHolder::Append(LONG value) {
    try {
        // ReadAt moves the shared file position, so each append has to find the end again.
        m_file.SeekToEnd();
        BYTE bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i));
        m_file.Write(bytes, 4);
    } catch (const CException&) {
        return FALSE;
    }
    // Counted only after the write went through, so a failed append leaves the count alone.
    ++m_count;
    return TRUE;
}

BOOL CTfxTempFileHolder::ReadAt(DWORD index, LONG* value) {
    try {
        m_file.Seek(static_cast<LONG>(index * 4), CFile::begin);
        BYTE bytes[4];
        // Seeking past the end is not an error in itself; the short read is what reveals an index
        // out of range.
        if (m_file.Read(bytes, 4) != 4) return FALSE;
        DWORD v = 0;
        // Starts with the last byte because the lowest is stored first: 04 03 02 01 becomes
        // 0x01020304.
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[i];
        *value = static_cast<LONG>(v);
    } catch (const CException&) {
        return FALSE;
    }
    return TRUE;
}

BOOL TfxAppendFileContents(CFile* destination, CFile* source) {
    // The length is taken once, before copying. 40000 bytes go in pieces of 16384, 16384 and 7232.
    DWORD left = source->GetLength();
    if (left == 0) return TRUE;
    destination->SeekToEnd();
    source->SeekToBegin();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kAppendPiece);
    if (!memory) AfxThrowMemoryException();
    auto* buffer = static_cast<BYTE*>(GlobalLock(memory));
    try {
        while (left > 0) {
            const UINT piece = static_cast<UINT>(left < kAppendPiece ? left : kAppendPiece);
            const UINT got = source->Read(buffer, piece);
            // Without this exit, a source that ends before its reported length would keep the loop
            // running forever.
            if (got == 0) break;
            destination->Write(buffer, got);
            left -= got;
        }
    } catch (...) {
        GlobalUnlock(memory);
        GlobalFree(memory);
        throw;
    }
    GlobalUnlock(memory);
    GlobalFree(memory);
    return TRUE;
}
