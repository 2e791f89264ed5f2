// The archive builder: the operations that create, rewrite, list and split a setup archive, and
// the common driver that also runs extraction (see tstk_archive.h). An update never writes into
// the archive in place: what it keeps is copied into a temporary archive beside it, the new
// members are added there, and the finished temporary archive replaces the old one in one step,
// so that any failure leaves the old archive whole.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "setupkit/crc16.h"
#include "setupkit/lzh_codec.h"
#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_archive_internal.h"
#include "setupkit/tstk_file_list.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

namespace {

constexpr UINT kPiece = 8192;
constexpr long long kLargestSource = 0xFFFFFFFFLL;

// Shared by CopyMember and StoreMember. CopyMember calls the owner between reading a piece and
// writing it, so the buffer must survive that callback; it does, because a second operation is
// refused while one runs.
BYTE g_transfer[kPiece];

// Marks the operation as running for its length; a second one is refused while it runs.
class RunningOperation {
public:
    // A refused guard leaves the shared state alone, here and in the destructor, because that
    // state belongs to the operation already running. The caller has to test Refused() before
    // doing anything else.
    explicit RunningOperation(CTstkArchive* input) : refused_(TstkOperation().running) {
        if (refused_) {
            TfxError("TSTKT_ERRARCBUSY");
            return;
        }
        TstkArchiveOperation& op = TstkOperation();
        op.running = true;
        op.input = input;
        op.output = nullptr;
        op.names.Clear();
    }
    ~RunningOperation() {
        if (refused_) return;
        TstkArchiveOperation& op = TstkOperation();
        op.running = false;
        op.input = nullptr;
        op.output = nullptr;
        op.names.Clear();
    }
    RunningOperation(const RunningOperation&) = delete;
    RunningOperation& operator=(const RunningOperation&) = delete;
    bool Refused() const { return refused_; }

private:
    bool refused_;
};

}  // namespace

BOOL CTstkArchive::AddFiles(CTstkFileList* list) {
    return RunOperation(list, TSTK_OP_ADD);
}

BOOL CTstkArchive::SplitIntoVolumes() {
    return RunOperation(nullptr, TSTK_OP_SPLIT);
}

// Gives the byte count that the progress is measured against: the whole old archive, headers
// included, plus the sizes of the files to add. An archive of 10000 bytes and files of 5000 give
// 15000. Operations outside the three cases get 0.
DWORD CTstkArchive::GetOperationTotal(CTstkFileList* list, WORD operation, BOOL inputExists,
                                      BOOL* ok) {
    *ok = TRUE;
    DWORD inputSize = 0;
    if (inputExists) {
        const LONG length = GetLength();
        inputSize = length > 0 ? static_cast<DWORD>(length) : 0;
    }
    switch (operation) {
        case TSTK_OP_ADD: {
            const LONG listed = list ? list->GetTotalSize(TRUE) : 0;
            if (listed == -1) *ok = FALSE;
            return static_cast<DWORD>(listed) + inputSize;
        }
        case TSTK_OP_DELETE:
        case TSTK_OP_SPLIT:
            return inputSize;
        default:
            return 0;
    }
}

BOOL CTstkArchive::CreateTemporary() {
    const std::string directory = TstkDirectoryOf(m_archivePath);
    CTfxDirectory dir;
    if (!directory.empty() && !dir.SetPath(directory.c_str(), 0)) return FALSE;
    std::string path;
    if (!TfxCreateUniqueFile("~STK", directory.c_str(), &path)) return FALSE;
    auto output = std::make_unique<CTstkArchive>(path.c_str(), m_callback, m_callbackData, FALSE);
    if (!output->Open(path.c_str(), 0x1012)) {
        _dos_unlink(path.c_str());
        return FALSE;
    }
    // The path is kept apart from the output object, because FinishOutput deletes that object
    // before RunOperation replaces or removes the file. From the next line on the shared state
    // owns the object.
    m_temporaryPath = path;
    TstkOperation().output = output.release();
    return TRUE;
}

// Ends the output and gives it up, whether or not the operation succeeded. With complete false it
// only closes and deletes the object, writes no end byte and leaves the file itself to the caller.
// Having no output counts as success, so a run that failed before making one can call it too.
BOOL CTstkArchive::FinishOutput(BOOL complete) {
    CTstkArchive* output = TstkOperation().output;
    TstkOperation().output = nullptr;
    if (!output) return TRUE;
    BOOL ok = TRUE;
    if (complete) {
        const BYTE end = 0;
        // In a split archive the end byte counts as a header start: a volume that holds only it
        // names it as its first header, so that an empty split archive reads back.
        output->m_headerPending = TRUE;
        if (!output->Write(&end, 1)) ok = FALSE;
        output->m_headerPending = FALSE;
    }
    if (output->IsOpen()) {
        if (complete && ok && !output->WriteVolumeHeader()) ok = FALSE;
        if (!output->Close()) ok = FALSE;
    }
    delete output;
    return ok;
}

// Copies a member without decoding it: the header first, then the compressed bytes. Extension
// headers count in the compressed size, so they travel with the data. The input has to stand just
// after the member's header.
BOOL CTstkArchive::CopyMember(WORD operation) {
    CTstkArchive& output = *TstkOperation().output;
    if (!WriteMemberHeader(output)) return FALSE;
    for (DWORD rest = GetCompressedSize(); rest > 0;) {
        const UINT piece = static_cast<UINT>(std::min<DWORD>(rest, kPiece));
        const UINT got = Read(g_transfer, piece);
        if (got == 0xFFFF) return FALSE;
        if (got != piece) return Invalid(GetPath());
        m_runningCount += piece;
        if (!Notify(TSTK_ARC_PROGRESS + operation, m_runningCount)) return FALSE;
        if (!output.Write(g_transfer, piece)) return FALSE;
        rest -= piece;
    }
    return TRUE;
}

// Stores the source uncompressed from its start; counted bytes were reported already by the
// encoder, so the progress counts each byte of the file once.
BOOL CTstkArchive::StoreMember(CTfxFile& source, DWORD counted) {
    CTstkArchive& output = *TstkOperation().output;
    if (source.Seek(0, DOS_SEEK_SET) == -1) return FALSE;
    // Goes back to the count before this file, since its bytes are read again from the start. With
    // 20000 bytes counted, the pieces ending at 8192 and 16384 are silent and the one ending at
    // 24576 is the first to be reported.
    const DWORD start = m_runningCount - counted;
    DWORD size = 0;
    WORD crc = 0;
    for (;;) {
        const UINT got = source.Read(g_transfer, kPiece);
        if (got == 0xFFFF) return FALSE;
        if (got == 0) break;
        if (!output.Write(g_transfer, got)) return FALSE;
        crc = UpdateCrc16(crc, g_transfer, got);
        size += got;
        if (size > counted) {
            m_runningCount = start + size;
            if (!Notify(TSTK_ARC_PROGRESS + TSTK_OP_ADD, m_runningCount)) return FALSE;
        }
    }
    m_crc = crc;
    // Stored data has the same size in both fields; ExtractData refuses a stored member where they
    // differ.
    SetField(5, size, 4);
    SetField(9, size, 4);
    return TRUE;
}

// Adds one file at the output's current position. The packed size and the CRC are not known until
// the data is written, so a provisional header goes out first, the data follows, and the header is
// then rewritten in place. That works because the header's length depends only on the name, which
// is settled by then.
BOOL CTstkArchive::CompressMember(const std::string& listedName, const std::string& baseDirectory) {
    CTstkArchive& output = *TstkOperation().output;
    const std::string source =
        TstkIsRelativePath(listedName) ? TstkJoinPath(baseDirectory, listedName) : listedName;
    char name[kTstkPathBuffer] = {};
    lstrcpyn(name, listedName.c_str(), sizeof name);
    if (!TstkNotifyPointer(*this, TSTK_ARC_FILE, name)) return FALSE;
    // The owner may have changed the name in the buffer, so the terminator is put back before it
    // is read, and the checks below apply to the owner's version.
    name[sizeof name - 1] = 0;
    const std::string imageName = name;
    if (!TstkIsImageName(imageName)) {
        TfxError("TSTKT_ERRBADNAME", imageName.c_str());
        return FALSE;
    }
    std::string other;
    // The set also holds the members kept from the old archive, so a file that the owner renames
    // onto one of them is refused here.
    if (!TstkOperation().names.Insert(imageName, source, &other)) {
        TfxError("TSTKT_ERRDUPLICATENAME", other.c_str(), source.c_str(), imageName.c_str());
        return FALSE;
    }

    CFileStatus status;
    if (!TfxGetFileInfo(source.c_str(), &status) || (status.m_attribute & _A_SUBDIR)) {
        TfxError("ERR_TFXFILENOTFOUND", source.c_str());
        return FALSE;
    }
    CTfxFile file;
    if (!file.Open(source.c_str(), 0x20)) return FALSE;
    if (TstkHandleLength(file.GetHandle()) > kLargestSource) {
        TfxError("TSTKT_ERRFILETOOLARGE", source.c_str());
        return FALSE;
    }

    const LONG headerAt = output.GetPosition();
    const int n = static_cast<int>(imageName.size());
    std::memset(m_header, 0, sizeof m_header);
    std::memcpy(m_header, "-lh5-", 5);
    m_header[17] = 0x20;
    m_header[18] = 1;
    m_header[19] = static_cast<BYTE>(n);
    std::memcpy(m_header + 20, imageName.data(), static_cast<std::size_t>(n));
    // 20 fixed bytes, the name and 5 more: a name of 8 characters gives 33. The last two, at 23 +
    // n, hold the size of the first extension header, and 0 means that there is none.
    m_headerSize = static_cast<BYTE>(n + 25);
    m_crc = 0;
    m_memberName = imageName;
    if (headerAt == -1 || !WriteMemberHeader(output)) return FALSE;
    const LONG dataAt = output.GetPosition();
    if (dataAt == -1) return FALSE;

    if (!LzhEncodeFile(file, output, *this)) return FALSE;
    const LzhCodecState& state = LzhGetCodecState();
    if (state.noGain) {
        std::memcpy(m_header, "-lh0-", 5);
        if (output.Seek(dataAt, DOS_SEEK_SET) == -1) return FALSE;
        if (!StoreMember(file, state.uncompressedSize)) return FALSE;
    } else {
        m_crc = state.crc;
        SetField(5, state.compressedSize, 4);
        SetField(9, state.uncompressedSize, 4);
    }
    const LONG dataEnd = output.GetPosition();
    SetField(13, static_cast<DWORD>(status.m_mtime.GetTime()), 4);
    m_header[17] = status.m_attribute;
    m_header[22 + n] = 0x20;
    SetField(23 + n, 0, 2);
    // The steps run in this order and stop at the first failure: back to the provisional header,
    // over it with the final one, then to the end of the data, where the next member or the end
    // byte has to begin.
    return dataEnd != -1 && output.Seek(headerAt, DOS_SEEK_SET) != -1 &&
           WriteMemberHeader(output) && output.Seek(dataEnd, DOS_SEEK_SET) != -1 && file.Close();
}

// Takes the operations through the same stages: open the archive, work out the total, prepare an
// output, tell the owner, walk the members, add the new files, close. Once the archive is open, a
// failure only clears ok, so that the closing stages still run and release what was made.
BOOL CTstkArchive::RunOperation(CTstkFileList* list, WORD operation) {
    RunningOperation running(this);
    if (running.Refused()) return FALSE;
    m_runningCount = 0;

    const BOOL inputExists = TfxGetFileInfo(m_archivePath.c_str(), nullptr);
    if (!inputExists && operation != TSTK_OP_ADD && operation != TSTK_OP_DELETE) {
        TfxError("ERR_TFXFILENOTFOUND", m_archivePath.c_str());
        return FALSE;
    }
    if (inputExists && (!Open(m_archivePath.c_str(), 0x20) || !SeekFirstHeader())) {
        if (IsOpen()) Close();
        return FALSE;
    }
    auto finishInput = [this] {
        if (IsOpen()) Close();
    };

    BOOL ok = TRUE;
    BOOL totalKnown = TRUE;
    // The total first: a missing listed file fails the add before anything is written.
    const DWORD total = GetOperationTotal(list, operation, inputExists, &totalKnown);
    if (!totalKnown) ok = FALSE;

    if (ok && (operation == TSTK_OP_ADD || operation == TSTK_OP_DELETE)) {
        if (inputExists && (m_volumeFlags & TSTK_VOLUME_SPLIT)) {
            TfxError("TSTKT_ERRARCNOTWRITEABLE", m_archivePath.c_str());
            ok = FALSE;
        }
        // The encoder's memory is taken before the temporary file is made, so running out of it
        // leaves no file to remove.
        if (ok && operation == TSTK_OP_ADD && !LzhAllocEncoder()) ok = FALSE;
        if (ok && !CreateTemporary()) ok = FALSE;
    } else if (ok && operation == TSTK_OP_LIST) {
        list->RemoveAll();
    } else if (ok && operation == TSTK_OP_SPLIT) {
        TstkOperation().output = new CTstkArchive(nullptr, m_callback, m_callbackData, TRUE);
    }

    if (ok && !Notify(TSTK_ARC_START + operation, total)) ok = FALSE;

    BOOL endReached = FALSE;
    while (ok && IsOpen()) {
        if (!ReadMemberHeader(operation, &endReached)) {
            if (endReached) ok = FALSE;
            break;
        }
        switch (operation) {
            case TSTK_OP_ADD:
            case TSTK_OP_DELETE:
                // Headers and skipped data count too, because the total includes the old archive's
                // whole length. A header of 33 bytes with 1000 of data moves the count by 1033,
                // whether the member is kept or dropped.
                m_runningCount += m_headerSize;
                if (list && list->Contains(m_memberName)) {
                    ok = SkipMemberData();
                    m_runningCount += GetCompressedSize();
                    if (ok && !Notify(TSTK_ARC_PROGRESS + operation, m_runningCount)) ok = FALSE;
                } else {
                    std::string other;
                    // The result is not used: the call records the kept name for the duplicate
                    // check in CompressMember, and a name repeated within the old archive does not
                    // stop the copy.
                    TstkOperation().names.Insert(m_memberName, m_memberName, &other);
                    ok = CopyMember(operation);
                }
                break;
            case TSTK_OP_LIST:
                ok = list->Add(m_memberName) && SkipMemberData();
                break;
            case TSTK_OP_SPLIT:
                m_runningCount += m_headerSize;
                ok = CopyMember(operation);
                break;
            case TSTK_OP_EXTRACT:
                if (list && !list->Contains(m_memberName))
                    ok = SkipMemberData();
                else
                    ok = ExtractMember();
                break;
            default:
                ok = FALSE;
        }
    }
    if (ok && operation == TSTK_OP_ADD && list) {
        for (int i = 0; i < list->GetCount() && ok; ++i)
            ok = CompressMember(list->GetName(i), list->GetBase());
    }

    // The old archive has to be closed before ReplaceFile puts another file in its place.
    finishInput();
    if (operation == TSTK_OP_ADD) LzhFreeEncoder();
    if (operation == TSTK_OP_ADD || operation == TSTK_OP_DELETE) {
        // Read before FinishOutput, which sets the pointer to null; it tells whether there is a
        // temporary file to put in place or remove.
        const bool made = TstkOperation().output != nullptr;
        if (!FinishOutput(ok)) ok = FALSE;
        if (made && ok) {
            if (unsigned err = ReplaceFile(m_temporaryPath.c_str(), m_archivePath.c_str())) {
                TfxReportDosError(err, err == 5 ? m_archivePath.c_str() : m_temporaryPath.c_str(),
                                  nullptr, nullptr, nullptr);
                ok = FALSE;  // the finished temporary archive stays for the owner
            }
        } else if (made) {
            _dos_unlink(m_temporaryPath.c_str());
        }
    } else if (operation == TSTK_OP_SPLIT) {
        // A failed split leaves the volumes written so far, and opens no new one.
        if (!FinishOutput(ok)) ok = FALSE;
    }
    return ok;
}
