// The compact word index's reader and its cache settings (see compact_index.h).
#include "tfx/compact_index.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/afx/afx_file.h"
#include "platform/core/codepage.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/profile.h"
#include "tfx/byte_order.h"
#include "tfx/prefix_tree.h"
#include "tfx/wordidx.h"

namespace {

// A name without a directory makes the profile call look in the Windows directory.
constexpr char kSettingsFile[] = "qvcache.ini";
constexpr DWORD kWordPiece = 64;

int cachedUse = -1;  // -1 not read yet

// The answer stays in cachedUse as 0 or 1 after the first call, so later indexes don't touch the
// settings file until TfxForgetCompactCacheUse puts -1 back.
bool UseSettings() {
    if (cachedUse < 0) {
        char text[32];
        // A missing file, section or key yields "no". A value too long for the buffer is cut to 31
        // characters, which matches none of the three words and so also means no.
        GetPrivateProfileString("settings", "use", "no", text, sizeof text, kSettingsFile);
        cachedUse =
            lstrcmpi(text, "1") == 0 || lstrcmpi(text, "yes") == 0 || lstrcmpi(text, "true") == 0;
    }
    return cachedUse == 1;
}

// A number of a setting: digits only, from 1 to 65535; anything else keeps the default.
WORD SettingNumber(const std::string& token, WORD defaultValue) {
    // At most five digits keep n at 99999 or less, so the sum below can't overflow and the range
    // test at the end still sees the true number: 65536 gets through the loop and is turned down
    // there.
    if (token.empty() || token.size() > 5) return defaultValue;
    DWORD n = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return defaultValue;
        n = n * 10 + static_cast<DWORD>(c - '0');
    }
    return n == 0 || n > 0xFFFF ? defaultValue : static_cast<WORD>(n);
}

// The two numbers of a key, each the default when missing or bad; false for "default".
bool ReadPair(LPCSTR section, LPCSTR key, std::string* first, std::string* second) {
    // The key's own fallback text is "default", so a missing key and one that spells the word out
    // take the same way: false, with both strings left as they were.
    char text[256];
    GetPrivateProfileString(section, key, "default", text, sizeof text, kSettingsFile);
    if (lstrcmpi(text, "default") == 0) return false;
    std::vector<std::string> tokens;
    std::string token;
    for (const char* p = text;; ++p) {
        // The closing NUL counts as a separator, so the last token is stored before the loop ends.
        // Empty tokens are dropped, which lets "16, 1024" give two tokens despite the comma and
        // the blank.
        if (*p == ' ' || *p == '\t' || *p == ',' || *p == '\0') {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
            if (*p == '\0') break;
        } else {
            token += *p;
        }
    }
    *first = tokens.size() > 0 ? tokens[0] : std::string();
    *second = tokens.size() > 1 ? tokens[1] : std::string();
    return true;
}

std::string SectionFor(LPCSTR path) {
    const std::string p = path ? path : "";
    // The whole path is searched, so .qvb in a directory name selects "lib" as well.
    if (AnsiLowerString(p).find(".qvb") != std::string::npos) return "lib";
    const size_t slash = p.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // The cut is at the last dot: C:\DATA\words.old.idx reads the section "words.old".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

}  // namespace

// The structure is filled with its defaults first, and each number found then replaces its own
// default, so a partly filled section still gives usable sizes.
void TfxGetCompactCacheSettings(LPCSTR path, TfxCompactCacheSettings* settings) {
    *settings = TfxCompactCacheSettings();
    if (!UseSettings()) return;
    const std::string section = SectionFor(path);
    static const char* const kAreas[3] = {"DataStore", "TextDataStore", "ItemNumIndex"};
    std::string a, b;
    for (int i = 0; i < 3; ++i) {
        if (!ReadPair(section.c_str(), kAreas[i], &a, &b)) continue;
        settings->blockCount[i] = SettingNumber(a, settings->blockCount[i]);
        settings->blockSize[i] = SettingNumber(b, settings->blockSize[i]);
    }
    if (ReadPair(section.c_str(), "PrefixTree", &a, &b)) {
        // Here 0 stands for "no valid number", which leaves the default page count alone.
        const WORD memory = SettingNumber(a, 0), temp = SettingNumber(b, 0);
        // Bytes become pages of 512: 8192 gives 16 pages, while 300 would give 0 and is raised to
        // 1. The temporary file's count below has no such floor and may come to 0.
        if (memory) settings->treeMemoryPages = std::max<WORD>(memory / 512, 1);
        if (temp) settings->treeTempPages = static_cast<WORD>(temp / 512);
    }
}

void TfxForgetCompactCacheUse() {
    cachedUse = -1;
}

// Asked after a failed open or read: a status other than the two named ones becomes a plain I/O
// error, so a call after a success would report an error too.
WORD CTfxCompactIndex::Status(const CTfxCachedFile& file) const {
    switch (file.GetStatus()) {
        case CTfxCachedFile::kStatusPastEnd:
            return TFX_WORDIDX_BADFILE;
        case CTfxCachedFile::kStatusMemory:
            return TFX_WORDIDX_MEMORY;
        default:
            return TFX_WORDIDX_IO;
    }
}

WORD CTfxCompactIndex::Open(LPCSTR path, WORD flags, bool* isCompact) {
    // Closing first lets one object open several indexes in turn, and m_open stays false until the
    // last step has succeeded.
    Close();
    *isCompact = false;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        switch (error.m_cause) {
            case CFileException::invalidFile:
            case CFileException::removeCurrentDir:
            case CFileException::directoryFull:
            case CFileException::endOfFile:
                return TFX_WORDIDX_BADFILE;
            default:
                return TFX_WORDIDX_IO;
        }
    }
    const WORD read = TfxReadStdHeader(file.m_hFile, &m_header);
    // A readable header of another type or version returns OK with *isCompact still false, so the
    // caller has to look at both. Header results 1 and 2 become the I/O and bad-file codes.
    if (read != 0 || m_header.fileType != TFX_FILETYPE_WORDINDEX ||
        m_header.version != TFX_WORDIDX_COMPACT_VERSION)
        return read == 1 ? TFX_WORDIDX_IO : read == 2 ? TFX_WORDIDX_BADFILE : TFX_WORDIDX_OK;
    *isCompact = true;
    BYTE info[16];
    DWORD length = 0;
    try {
        length = file.GetLength();
        file.Seek(TFX_COMPACT_INFO_OFFSET, CFile::begin);
        if (file.Read(info, sizeof info) != sizeof info) return TFX_WORDIDX_BADFILE;
        file.Close();
    } catch (const CFileException&) {
        return TFX_WORDIDX_IO;
    }
    m_recordSize = TfxGetU32(info);
    m_wordSize = TfxGetU32(info + 4);
    m_count = TfxGetU32(info + 8);
    m_root = TfxGetU32(info + 12);
    // The sums are made in 64 bits because the sizes come from the file: in 32 bits a record area
    // of 0xFFFFFFF0 bytes plus 70 would wrap to 54 and pass the length test.
    const unsigned long long wordsAt =
        TFX_COMPACT_DATA_OFFSET + static_cast<unsigned long long>(m_recordSize);
    const unsigned long long entriesAt = wordsAt + m_wordSize;
    const unsigned long long treeAt = entriesAt + 8ull * m_count;
    // With 100 bytes of records, 30 of words and 2 entries, the areas start at 70, 170 and 200 and
    // the tree at 216. Once treeAt is within the length, the casts to DWORD below lose nothing and
    // 8 * entry can't overflow for an entry below m_count.
    if (m_header.headerSize != TFX_STDHDR_SIZE || treeAt > length ||
        (m_root != 0 && (m_root < treeAt || m_root >= length)))
        return TFX_WORDIDX_BADFILE;

    if (flags == 0) {
        TfxGetCompactCacheSettings(path, &m_settings);
        m_path = path;
    }
    const DWORD starts[3] = {TFX_COMPACT_DATA_OFFSET, static_cast<DWORD>(wordsAt),
                             static_cast<DWORD>(entriesAt)};
    const DWORD ends[3] = {static_cast<DWORD>(wordsAt), static_cast<DWORD>(entriesAt),
                           static_cast<DWORD>(treeAt)};
    CTfxCachedFile* areas[3] = {&m_records, &m_words, &m_entries};
    for (int i = 0; i < 3; ++i) {
        // A compact index is only ever read: with open flags other than 0 the areas are read
        // straight from the file, still with writers denied, so the three handles never refuse
        // each other.
        const BOOL opened = flags == 0
                                ? areas[i]->OpenAt(path, m_settings.blockSize[i],
                                                   m_settings.blockCount[i], starts[i], ends[i], 0)
                                : areas[i]->Open(path, 0, m_settings.blockSize[i], nullptr);
        if (!opened) {
            // The status is taken before Close, which closes this same cached file.
            const WORD r = Status(*areas[i]);
            Close();
            return r;
        }
        // OpenAt was given the area's start. Here it is set afterwards, so that SeekFromBase takes
        // offsets within the area in both modes.
        if (flags != 0) areas[i]->SetBase(starts[i]);
    }
    if (m_root != 0) {
        WORD r = m_tree.OpenTree(path, m_settings.treeMemoryPages, m_settings.treeTempPages);
        if (r != TFX_PAGE_OK) {
            Close();
            return r == TFX_PAGE_INTERNAL ? TFX_WORDIDX_MEMORY : TFX_WORDIDX_IO;
        }
    }
    m_open = true;
    return TFX_WORDIDX_OK;
}

void CTfxCompactIndex::Close() {
    m_records.Close();
    m_words.Close();
    m_entries.Close();
    m_tree.Close();
    m_open = false;
    // No entry number below m_count can equal 0xFFFFFFFF, so the first mode 1 read after a reopen
    // starts from the entry table and not from a position in the previous index.
    m_readEntry = m_readPosition = 0xFFFFFFFF;
}

// Reads pieces of up to 64 bytes until one holds the NUL. The file position then lies somewhere
// past the NUL, so callers must seek before they read on.
WORD CTfxCompactIndex::ReadWordAt(DWORD offset, std::string* word, DWORD* afterNul) {
    if (offset >= m_wordSize) return TFX_WORDIDX_BADFILE;
    word->clear();
    m_words.SeekFromBase(offset);
    BYTE piece[kWordPiece];
    DWORD at = offset;
    for (;;) {
        const DWORD n = std::min<DWORD>(kWordPiece, m_wordSize - at);
        if (n == 0) return TFX_WORDIDX_BADFILE;  // no NUL before the end of the area
        if (!m_words.Read(piece, n)) return Status(m_words);
        const BYTE* nul = static_cast<const BYTE*>(std::memchr(piece, 0, n));
        try {
            word->append(reinterpret_cast<const char*>(piece),
                         nul ? static_cast<size_t>(nul - piece) : n);
        } catch (const std::bad_alloc&) {
            return TFX_WORDIDX_MEMORY;
        }
        // For a word of 70 letters at offset 100, the first piece has no NUL, at becomes 164, and
        // the NUL at index 6 of the second piece gives 171.
        if (nul) {
            *afterNul = at + static_cast<DWORD>(nul - piece) + 1;
            return TFX_WORDIDX_OK;
        }
        at += n;
    }
}

WORD CTfxCompactIndex::Find(std::string_view word, DWORD* entry) {
    try {
        if (!m_open) return TFX_WORDIDX_IO;
        if (m_count == 0) return TFX_WORDIDX_NOTFOUND;
        // Without a tree the sole word lies at the start of the word area, so offset 0 is its
        // place.
        DWORD offset = 0;
        if (m_root != 0) {
            // The tree yields a candidate, not a match: the stored word is read and compared
            // below, and that comparison decides between found and not found.
            const WORD r = m_tree.FindInTree(m_root, word, &offset);
            if (r != TFX_PAGE_OK)
                return r == TFX_PAGE_INTERNAL ? TFX_WORDIDX_MEMORY : TFX_WORDIDX_BADFILE;
        }
        std::string stored;
        DWORD after = 0;
        if (WORD r = ReadWordAt(offset, &stored, &after)) return r;
        if (static_cast<unsigned long long>(after) + 8 > m_wordSize) return TFX_WORDIDX_BADFILE;
        BYTE numbers[8];
        // The number follows the NUL, and ReadWordAt has usually read beyond it.
        m_words.SeekFromBase(after);
        if (!m_words.Read(numbers, sizeof numbers)) return Status(m_words);
        if (TfxTreeCompare(word, stored) != 0) return TFX_WORDIDX_NOTFOUND;
        const DWORD number = TfxGetU32(numbers);
        if (number >= m_count) return TFX_WORDIDX_BADFILE;
        *entry = number;
        return TFX_WORDIDX_OK;
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

// Steps through an entry's chain of records, with m_readEntry and m_readPosition remembering where
// the next one starts. A null buffer skips the data but still moves on, so a caller can count
// records cheaply.
WORD CTfxCompactIndex::Read(DWORD entry, LPBYTE* buffer, DWORD* length, WORD mode) {
    try {
        if (!m_open) return TFX_WORDIDX_IO;
        if (entry >= m_count) return TFX_WORDIDX_BADENTRY;
        DWORD position;
        if (mode == 1 && entry == m_readEntry) {
            position = m_readPosition;
        } else {
            BYTE pair[8];
            m_entries.SeekFromBase(8 * entry);
            if (!m_entries.Read(pair, sizeof pair)) return Status(m_entries);
            position = TfxGetU32(pair + 4);
            // Stored before the checks and the data read, so after a failure a mode 1 call tries
            // this same record again.
            m_readEntry = entry;
            m_readPosition = position;
        }
        // The same mark stands for an entry without records in the table and for the position
        // after a last record, so a mode 1 loop ends here with not found.
        if (position == 0xFFFFFFFF) return TFX_WORDIDX_NOTFOUND;
        if (static_cast<unsigned long long>(position) + 4 > m_recordSize)
            return TFX_WORDIDX_BADFILE;
        BYTE word[4];
        m_records.SeekFromBase(position);
        if (!m_records.Read(word, sizeof word)) return Status(m_records);
        const DWORD stored = TfxGetU32(word);
        // The top bit is the mark and the rest the length: 0x80000005 is a last record of 5 bytes.
        const DWORD size = stored & ~TFX_COMPACT_LAST_RECORD;
        // A record that runs past its area is damage, not a short record.
        if (static_cast<unsigned long long>(position) + 4 + size > m_recordSize)
            return TFX_WORDIDX_BADFILE;
        if (buffer) {
            // An empty record still gets one byte, since a movable block of size 0 can't be locked
            // to a pointer. On success the block goes to the caller still locked.
            HGLOBAL block = GlobalAlloc(GHND, size ? size : 1);
            LPBYTE data = block ? static_cast<LPBYTE>(GlobalLock(block)) : nullptr;
            if (!data) {
                if (block) GlobalFree(block);
                return TFX_WORDIDX_MEMORY;
            }
            if (size && !m_records.Read(data, size)) {
                GlobalUnlock(block);
                GlobalFree(block);
                return Status(m_records);
            }
            *buffer = data;
        }
        if (length) *length = size;
        // A record at 0 with 5 bytes of data puts the next one at 9, after its 4 length bytes.
        m_readPosition = (stored & TFX_COMPACT_LAST_RECORD) ? 0xFFFFFFFF : position + 4 + size;
        return TFX_WORDIDX_OK;
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}

WORD CTfxCompactIndex::GetWord(DWORD entry, std::string* word) {
    try {
        if (!m_open) return TFX_WORDIDX_IO;
        if (entry >= m_count) return TFX_WORDIDX_BADENTRY;
        BYTE pair[8];
        m_entries.SeekFromBase(8 * entry);
        if (!m_entries.Read(pair, sizeof pair)) return Status(m_entries);
        DWORD after = 0;
        // The first number of the pair is the word's offset; Read uses the second.
        return ReadWordAt(TfxGetU32(pair), word, &after);
    } catch (const std::bad_alloc&) {
        return TFX_WORDIDX_MEMORY;
    }
}
