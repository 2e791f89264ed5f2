// The word-index optimiser (see optimise.h). Three passes over the source, each reporting its
// share of the progress after every entry: the records go to the record file with their lengths
// (bit 31 marking an entry's last), the words to the word file with their entry numbers and
// first-record offsets and to the entry file, and last the prefix tree of every word (with its
// word-area offset as value) is built after the five files have been copied into the output.
// Small writes are gathered in memory before they reach a temporary file.
#include "tfx/optimise.h"

#include <memory>
#include <new>
#include <string>

#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "tfx/byte_order.h"
#include "tfx/compact_index.h"
#include "tfx/prefix_tree.h"
#include "tfx/wordidx.h"

// The two defaults make a silent client: progress is ignored and the work is not cancelled. A
// derived client overrides them to show progress or stop the run.
SHORT COptimiseClient::SetProgress(SHORT) {
    return 0;
}

SHORT COptimiseClient::IsCancelled() {
    return 0;
}

namespace {

constexpr size_t kGather = 65536;
constexpr UINT kPiece = 32768;

// Writes any length through a framework file (whose writes take 16-bit counts).
void WriteAll(CFile& file, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // 70000 bytes go out as 32768, 32768 and 4464.
        const UINT n = static_cast<UINT>(std::min<size_t>(length, kPiece));
        file.Write(p, n);
        p += n;
        length -= n;
    }
}

// Bytes appended to a file, gathered first.
class Appender {
public:
    // There is no flush on destruction, so a pass must call Flush at its end or its last bytes
    // never reach the file.
    explicit Appender(CFile& file) : file_(file) {}
    void Add(const void* data, size_t n) {
        gathered_.append(static_cast<const char*>(data), n);
        // Counts bytes still in memory too, so Written gives the offset within the area at which
        // the next Add will land.
        written_ += n;
        if (gathered_.size() >= kGather) Flush();
    }
    void Add(const std::string& s) { Add(s.data(), s.size()); }
    void Flush() {
        WriteAll(file_, gathered_.data(), gathered_.size());
        gathered_.clear();
    }
    unsigned long long Written() const { return written_; }

private:
    CFile& file_;
    std::string gathered_;
    unsigned long long written_ = 0;
};

// The tree's sink: the end of the output.
class OutputSink : public TfxTreeSink {
public:
    explicit OutputSink(CFile& file) : file_(file) {}
    // Seeking to the end returns the file's length, which is the absolute offset where the next
    // tree data will be written.
    DWORD Position() override { return file_.SeekToEnd(); }
    BOOL Write(const void* data, DWORD length) override {
        WriteAll(file_, data, length);
        // A failed write leaves WriteAll as an exception, so there is no FALSE to return.
        return TRUE;
    }

private:
    CFile& file_;
};

void CopyInto(CFile& destination, CFile& source) {
    // The source was just written and stands at its end. The destination is not moved, so
    // successive calls lay the pieces one behind the other.
    source.SeekToBegin();
    std::string piece(kPiece, '\0');
    for (;;) {
        const UINT got = source.Read(piece.data(), kPiece);
        if (got == 0) break;
        destination.Write(piece.data(), got);
    }
}

bool HasFile(const CFile& f) {
    return f.m_hFile != CFile::hFileNull;
}

struct Progress {
    COptimiseClient* client;
    // Reports pass * 33 + entry * 33 / count; true when the client asks to stop.
    bool Report(int pass, DWORD entry, DWORD count) {
        // Entry 50 of 100 in pass 1 gives 33 + 16 = 49. The product is made in 64 bits so that a
        // large entry number can't overflow it.
        const SHORT percent = static_cast<SHORT>(
            pass * 33 + (count ? static_cast<unsigned long long>(entry) * 33 / count : 0));
        client->SetProgress(percent);
        return client->IsCancelled() != 0;
    }
};

// Errors come back as codes or as exceptions, which TfxOptimiseWordIndex turns into codes. The
// work file's name is handed out through work as soon as the file exists, so the caller can remove
// it after a failure.
WORD Optimise(TfxWordIndex& index, LPCSTR output, COptimiseClient& client, std::string& work) {
    Progress progress{&client};
    const DWORD count = TfxWordIndexGetCount(&index);
    // The client owns the temporary files and must have opened them beforehand.
    if (!HasFile(client.m_headerFile) || !HasFile(client.m_infoFile) ||
        !HasFile(client.m_recordFile) || !HasFile(client.m_wordFile) ||
        !HasFile(client.m_entryFile) || !HasFile(client.m_firstRecords.GetFile()) ||
        !HasFile(client.m_wordOffsets.GetFile()))
        return TFX_WORDIDX_IO;

    // 1. Records.
    Appender records(client.m_recordFile);
    std::string head;
    for (DWORD e = 0; e < count; ++e) {
        DWORD n = 0;
        // The records are counted first, without their data, because the mark for the last one
        // goes in front of it and must be known when it is written.
        WORD r = TfxWordIndexRead(&index, e, nullptr, nullptr, TFX_WORDIDX_FIRST);
        while (r == TFX_WORDIDX_OK) {
            ++n;
            r = TfxWordIndexRead(&index, e, nullptr, nullptr, TFX_WORDIDX_NEXT);
        }
        // Not found is the regular end of an entry's records; other codes are real errors.
        if (r != TFX_WORDIDX_NOTFOUND) return r;
        const unsigned long long first = records.Written();
        // 0xFFFFFFFF means "no record" in the output, so a real record may not start there.
        if (n > 0 && first > 0xFFFFFFFEull) return TFX_WORDIDX_IO;
        for (DWORD i = 0; i < n; ++i) {
            LPBYTE data = nullptr;
            DWORD length = 0;
            r = TfxWordIndexRead(&index, e, &data, &length,
                                 i == 0 ? TFX_WORDIDX_FIRST : TFX_WORDIDX_NEXT);
            if (r != TFX_WORDIDX_OK) return r;
            // The length shares its 32 bits with the mark, so the top bit must be free.
            if (length >= TFX_COMPACT_LAST_RECORD) {
                TfxWordIndexFreeData(&index, data);
                return TFX_OPTIMISE_TOO_LARGE;
            }
            head.clear();
            // Records of 5 and 7 bytes get the heads 0x00000005 and 0x80000007.
            TfxAppendU32(head, length | (i + 1 == n ? TFX_COMPACT_LAST_RECORD : 0));
            try {
                records.Add(head);
                records.Add(data, length);
            } catch (...) {
                TfxWordIndexFreeData(&index, data);
                throw;
            }
            TfxWordIndexFreeData(&index, data);
        }
        // Offsets above 0x7FFFFFFF are stored as negative numbers and cast back to the same 32
        // bits in the second pass; -1 comes back as 0xFFFFFFFF.
        if (!client.m_firstRecords.Append(n ? static_cast<LONG>(first) : -1)) return TFX_WORDIDX_IO;
        if (progress.Report(0, e, count)) return TFX_OPTIMISE_CANCELLED;
    }
    records.Flush();
    // The word area starts behind the 70 leading bytes and the records, and that start must fit in
    // 32 bits.
    if (records.Written() > 0xFFFFFFFFull - TFX_COMPACT_DATA_OFFSET) return TFX_WORDIDX_IO;

    // 2. Words and entries.
    Appender words(client.m_wordFile), entries(client.m_entryFile);
    std::string word, tail;
    for (DWORD e = 0; e < count; ++e) {
        if (WORD r = TfxWordIndexGetWordString(&index, e, &word)) return r;
        LONG first = 0;
        if (!client.m_firstRecords.ReadAt(e, &first)) return TFX_WORDIDX_IO;
        // Taken before the word is added, so it is the word's own offset. The word abc at 0 takes
        // 3 bytes plus a tail of 9, which puts the next word at 12.
        const unsigned long long at = words.Written();
        if (at > 0xFFFFFFFFull) return TFX_WORDIDX_IO;
        tail.assign(1, '\0');
        TfxAppendU32(tail, e);
        TfxAppendU32(tail, static_cast<DWORD>(first));
        words.Add(word);
        words.Add(tail);
        tail.clear();
        TfxAppendU32(tail, static_cast<DWORD>(at));
        TfxAppendU32(tail, static_cast<DWORD>(first));
        // Each entry adds exactly 8 bytes, which lets the reader find entry e at 8 * e without a
        // search.
        entries.Add(tail);
        if (!client.m_wordOffsets.Append(static_cast<LONG>(at))) return TFX_WORDIDX_IO;
        if (progress.Report(1, e, count)) return TFX_OPTIMISE_CANCELLED;
    }
    words.Flush();
    entries.Flush();
    // Covers the parts up to the end of the entry table; the tree's size isn't known yet.
    const unsigned long long total =
        TFX_COMPACT_DATA_OFFSET + records.Written() + words.Written() + entries.Written();
    if (total > 0xFFFFFFFFull) return TFX_WORDIDX_IO;

    // 3. Header and information block.
    TfxStdHeader header;
    header.fileType = TFX_FILETYPE_WORDINDEX;
    header.version = TFX_WORDIDX_COMPACT_VERSION;
    if (TfxWriteStdHeader(client.m_headerFile.m_hFile, &header) != 0) return TFX_WORDIDX_IO;
    std::string info;
    TfxAppendU32(info, static_cast<DWORD>(records.Written()));
    TfxAppendU32(info, static_cast<DWORD>(words.Written()));
    TfxAppendU32(info, count);
    // The root is unknown until the tree has been written, so 0 holds its place.
    TfxAppendU32(info, 0);
    WriteAll(client.m_infoFile, info.data(), info.size());

    // 4. The output, on a work file beside it.
    int handle = -1;
    if (CreateWorkFile(output, "~WDX", &work, &handle) != 0) {
        // An empty name tells the caller that there is no work file to delete.
        work.clear();
        return TFX_WORDIDX_IO;
    }
    // The handle must go before the exclusive open below, which would otherwise be refused.
    _dos_close(handle);
    CFileException error;
    if (!client.m_output.Open(work.c_str(), CFile::modeReadWrite | CFile::shareExclusive, &error))
        return TFX_WORDIDX_IO;
    // The order is the file format: header and information block fill the first 70 bytes, and the
    // three areas follow in the order the reader computes their starts.
    CopyInto(client.m_output, client.m_headerFile);
    CopyInto(client.m_output, client.m_infoFile);
    CopyInto(client.m_output, client.m_recordFile);
    CopyInto(client.m_output, client.m_wordFile);
    CopyInto(client.m_output, client.m_entryFile);

    // 5. The tree.
    CTfxPrefixTreeBuilder tree;
    for (DWORD e = 0; e < count; ++e) {
        if (WORD r = TfxWordIndexGetWordString(&index, e, &word)) return r;
        LONG at = 0;
        if (!client.m_wordOffsets.ReadAt(e, &at)) return TFX_WORDIDX_IO;
        // The value is the word's offset within the word area, which Find passes to ReadWordAt.
        if (!tree.Add(word, static_cast<DWORD>(at))) return TFX_WORDIDX_MEMORY;
        if (progress.Report(2, e, count)) return TFX_OPTIMISE_CANCELLED;
    }
    OutputSink sink(client.m_output);
    DWORD root = 0;
    // The nodes are written through the sink behind the entry table, so the root comes back as an
    // offset from the start of the file.
    if (WORD r = tree.End(sink, &root)) return r;
    info.clear();
    TfxAppendU32(info, root);
    // Overwrites the 0 at offset 54 + 12 = 66, the fourth number of the information block.
    client.m_output.Seek(TFX_COMPACT_INFO_OFFSET + 12, CFile::begin);
    client.m_output.Write(info.data(), 4);
    client.m_output.Flush();
    client.m_output.Close();
    return TFX_WORDIDX_OK;
}

}  // namespace

// The finished index is built on a work file and takes the output's name as the last step, so a
// failed or cancelled run leaves an existing output as it was.
WORD TfxOptimiseWordIndex(LPCSTR source, LPCSTR output, COptimiseClient* client) {
    if (!source || !output || !client) return TFX_WORDIDX_IO;
    // An output that may not be replaced is refused before any work.
    int hold = -1;
    unsigned attrib = 0;
    if (_dos_getfileattr(output, &attrib) == 0) {
        // Opening for writing refuses a read-only output, and the held handle denies others access
        // to it while the work goes on. A file that doesn't exist yet skips this.
        if (_dos_open(output, _O_RDWR | SH_DENYRW, &hold) != 0) return TFX_WORDIDX_IO;
    }
    TfxWordIndex index;
    WORD result = TfxWordIndexOpen(source, &index, 0);
    std::string work;
    if (result == TFX_WORDIDX_OK) {
        try {
            result = Optimise(index, output, *client, work);
        } catch (const CFileException&) {
            result = TFX_WORDIDX_IO;
        } catch (const CMemoryException&) {
            result = TFX_WORDIDX_MEMORY;
        } catch (const std::bad_alloc&) {
            result = TFX_WORDIDX_MEMORY;
        } catch (const CException&) {
            result = TFX_WORDIDX_IO;
        }
        TfxWordIndexClose(&index);
    }
    // After success the output is already closed. After an error or a cancel it is still open and
    // must be closed before the work file can be deleted.
    if (client->m_output.m_hFile != CFile::hFileNull) client->m_output.Abort();
    // Released before the replacement, which the handle's own sharing mode would block.
    if (hold != -1) _dos_close(hold);
    if (!work.empty()) {
        if (result == TFX_WORDIDX_OK && ReplaceFile(work.c_str(), output) != 0)
            result = TFX_WORDIDX_IO;
        // Also reached when the replacement itself failed, so no work file is left beside the
        // output.
        if (result != TFX_WORDIDX_OK) _dos_unlink(work.c_str());
    }
    return result;
}
