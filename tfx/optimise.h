// The optimiser of word indexes: TfxOptimiseWordIndex rewrites a version 1 or 2 word index in
// the read-only compact form (compact_index.h). Its work space and its link to the caller are a
// client object derived from COptimiseClient: progress and cancel, five temporary files (header,
// information block, records, words, entries), the output file and two holders of 32-bit values
// by entry number (first-record offsets and word offsets). Publishing derives its progress
// client from it.
#pragma once

#include "platform/afx/afx_file.h"
#include "platform/core/wintypes.h"
#include "tfx/tfx_tempfile.h"

// Results besides those of the word index.
constexpr WORD TFX_OPTIMISE_TOO_LARGE = 6;  // a record of 2 gigabytes or more
constexpr WORD TFX_OPTIMISE_CANCELLED = 9;  // the client asked to stop

class COptimiseClient {
public:
    COptimiseClient() = default;
    virtual ~COptimiseClient() = default;
    COptimiseClient(const COptimiseClient&) = delete;
    COptimiseClient& operator=(const COptimiseClient&) = delete;

    // Virtual operations, in this order. The percent done, 0 to 99 over the passes; the base
    // does nothing.
    virtual SHORT SetProgress(SHORT percent);
    // Non-zero to stop; asked after each report. The base answers 0.
    virtual SHORT IsCancelled();

    CTfxTempFile m_headerFile;
    CTfxTempFile m_infoFile;
    CTfxTempFile m_recordFile;
    CTfxTempFile m_wordFile;
    CTfxTempFile m_entryFile;
    CFile m_output;  // closed until the optimiser writes
    CTfxTempFileHolder m_firstRecords;
    CTfxTempFileHolder m_wordOffsets;
};

// Writes the compact form of the index at source to output and answers 0 or a result code:
// 1 input/output, 2 bad file, 4 memory, 6 a record of 2 gigabytes or more, 9 cancelled. The
// output is written to a work file beside it and put in place only when it is complete, so a
// failure or a cancel leaves output as it was (and a read-only or busy output is refused, 1).
// The source index is closed in every case.
WORD TfxOptimiseWordIndex(LPCSTR source, LPCSTR output, COptimiseClient* client);
