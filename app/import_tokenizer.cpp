// The project-text tokenizer (see import_tokenizer.h).
#include "app/import_tokenizer.h"

#include <cstring>

#include "foundation/problem.h"
#include "platform/afx/afx_file.h"

namespace {

// The project file read through the framework's file.
class FileByteSource : public ImportByteSource {
public:
    // Cuts a byte stream into tokens with one byte of state: m_position. Get serves bytes from a
    // 4096-byte window and refills it from the source when the position lies outside; Unget just
    // steps the position back. ImportTokenizerNext saves position and line, skips blanks, line
    // ends and comments, then hands over to ReadString or ReadWord. ImportTokenizerOpen must run
    // first, as Get answers kError without a source. Negative results of Get consume nothing, so
    // they must not be followed by Unget.
    explicit FileByteSource(std::unique_ptr<CFile> file) : m_file(std::move(file)) {}
    // Seeks before reading, so calls may come in any order of positions. A framework exception
    // becomes -1, which Get turns into kError.
    int Read(uint32_t position, char* buffer, int count) override {
        try {
            m_file->Seek(static_cast<LONG>(position), CFile::begin);
            return static_cast<int>(m_file->Read(buffer, static_cast<UINT>(count)));
        } catch (CFileException&) {
            return -1;
        }
    }
    uint32_t Size() override {
        try {
            return m_file->GetLength();
        } catch (CFileException&) {
            return 0;
        }
    }

private:
    std::unique_ptr<CFile> m_file;
};

int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Appends c when there is room, else notes the cut.
void Put(char* buffer, int size, int& length, int c, BOOL* truncated) {
    if (length < size - 1)
        buffer[length++] = static_cast<char>(c);
    else if (truncated)
        *truncated = TRUE;
}

}  // namespace

int MemoryByteSource::Read(uint32_t position, char* buffer, int count) {
    // Must precede the subtraction below, which would wrap for a position past the end.
    if (position >= m_data.size()) return 0;
    const size_t n = std::min(static_cast<size_t>(count), m_data.size() - position);
    std::memcpy(buffer, m_data.data() + position, n);
    return static_cast<int>(n);
}

BOOL IsProjectTextPunctuation(int c) {
    return c == '.' || c == ',';
}

BOOL ImportTokenizer::ImportTokenizerOpen(LPCSTR path, Punctuation punctuation) {
    auto file = std::make_unique<CFile>();
    // On failure the tokenizer keeps the source, position and line it had.
    if (!file->Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        SetProblem(2132, path);
        return FALSE;
    }
    ImportTokenizerOpen(std::make_unique<FileByteSource>(std::move(file)), punctuation);
    return TRUE;
}

void ImportTokenizer::ImportTokenizerOpen(std::unique_ptr<ImportByteSource> source,
                                          Punctuation punctuation) {
    m_source = std::move(source);
    m_punctuation = punctuation ? punctuation : IsProjectTextPunctuation;
    m_size = m_source->Size();
    m_position = m_savedPosition = 0;
    m_line = m_savedLine = 1;
    // An empty window makes the first Get read from the new source instead of serving bytes of the
    // previous one.
    m_bufferStart = 0;
    m_bufferLength = 0;
}

void ImportTokenizer::ImportTokenizerClose() {
    m_source.reset();
}

// Gives the next byte as 0 to 255, or kEnd or kError. The position advances for a real byte alone.
int ImportTokenizer::Get() {
    if (!m_source) return kError;
    // The lower test matters after Unget: stepping back across the window's start makes the next
    // Get read again from that earlier position.
    if (m_position < m_bufferStart ||
        m_position >= m_bufferStart + static_cast<uint32_t>(m_bufferLength)) {
        const int n = m_source->Read(m_position, m_buffer, sizeof m_buffer);
        if (n < 0) return kError;
        m_bufferStart = m_position;
        m_bufferLength = n;
        if (n == 0) return kEnd;
    }
    // The unsigned cast keeps bytes from 128 up, such as 0xFF, from looking like the negative kEnd
    // and kError.
    return static_cast<unsigned char>(m_buffer[m_position++ - m_bufferStart]);
}

BOOL ImportTokenizer::SkipLineEnd(int c) {
    if (c == '\r') {
        const int next = Get();
        // The byte after a lone CR belongs to the next token. At the end or on an error nothing
        // was consumed, so nothing is stepped back.
        if (next >= 0 && next != '\n') Unget();
        return TRUE;
    }
    return c == '\n';
}

// Holds one step: a second call without a token read in between changes nothing.
void ImportTokenizer::ImportTokenizerPushBack() {
    m_position = m_savedPosition;
    m_line = m_savedLine;
}

int ImportTokenizer::ImportTokenizerNext(char* buffer, int size, BOOL* truncated) {
    // Saved before blanks and comments are skipped, so a push-back returns to the front of them
    // and their lines are counted again on the next read.
    m_savedPosition = m_position;
    m_savedLine = m_line;
    if (truncated) *truncated = FALSE;
    if (size > 0) buffer[0] = '\0';
    for (;;) {
        int c = Get();
        if (c == kEnd) return kTokenEnd;
        if (c == kError) return kTokenReadError;
        if (SkipLineEnd(c)) {
            ++m_line;
            continue;
        }
        if (c == ' ' || c == '\t') continue;
        if (c == '-') {
            // One dash is not enough to decide: "--" starts a comment, while "-5" is a word. For a
            // word both bytes are given back and ReadWord starts at the dash.
            const int next = Get();
            if (next == '-') {
                // A comment runs to the line end, which it consumes and counts.
                for (;;) {
                    c = Get();
                    if (c == kEnd) return kTokenEnd;
                    if (c == kError) return kTokenReadError;
                    if (SkipLineEnd(c)) break;
                }
                ++m_line;
                continue;
            }
            if (next >= 0) Unget();
            Unget();
            return ReadWord(buffer, size, truncated);
        }
        if (c == '"') return ReadString(buffer, size, truncated);
        if (m_punctuation(c)) {
            if (size > 1) {
                buffer[0] = static_cast<char>(c);
                buffer[1] = '\0';
            }
            return kTokenWord;
        }
        Unget();
        return ReadWord(buffer, size, truncated);
    }
}

int ImportTokenizer::ReadString(char* buffer, int size, BOOL* truncated) {
    int length = 0;
    int result = kTokenString;
    for (;;) {
        int c = Get();
        if (c == kEnd) {
            result = kTokenEndInString;
            break;
        }
        if (c == kError) {
            result = kTokenReadError;
            break;
        }
        if (c == '\r' || c == '\n') {
            // Leaves the line end unread, so the next ImportTokenizerNext skips it and counts the
            // line.
            Unget();
            result = kTokenLineInString;
            break;
        }
        if (c == '\t') {
            result = kTokenTabInString;
            break;
        }
        if (c < 32) {
            result = kTokenControlInString;
            break;
        }
        if (c == '"') {
            const int next = Get();
            // A doubled quote stands for one quote: "a""b" gives a"b. Any other byte after the
            // quote is given back, as the string has ended before it.
            if (next != '"') {
                if (next >= 0) Unget();
                break;
            }
        } else if (c == '\\') {
            const int next = Get();
            if (next < 0) break;
            if (next == 'n') {
                // The escape yields two bytes: the CR goes in here and the LF through the common
                // Put below.
                Put(buffer, size, length, '\r', truncated);
                c = '\n';
            } else if (next == 'x') {
                const int high = Get();
                // The second digit is read just when the first is valid; otherwise low is kEnd,
                // which marks it as not read. So \x41 gives 4 * 16 + 1 = 65, \x4G gives back two
                // bytes and yields x4G, and \xZ gives back one and yields xZ.
                const int low = high >= 0 && HexDigit(high) >= 0 ? Get() : kEnd;
                if (low >= 0 && HexDigit(low) >= 0) {
                    c = HexDigit(high) * 16 + HexDigit(low);
                    // A zero byte would end the NUL-terminated buffer early, so it is answered as
                    // a control byte.
                    if (c == 0) {
                        result = kTokenControlInString;
                        break;
                    }
                } else {
                    // Not an escape of a byte: the x stands for itself.
                    if (low >= 0) Unget();
                    if (high >= 0) Unget();
                    c = 'x';
                }
            } else {
                c = next;
            }
        }
        Put(buffer, size, length, c, truncated);
    }
    if (size > 0) buffer[length] = '\0';
    return result;
}

int ImportTokenizer::ReadWord(char* buffer, int size, BOOL* truncated) {
    int length = 0;
    int result = kTokenWord;
    for (;;) {
        const int c = Get();
        if (c == kEnd) break;
        if (c == kError) {
            result = kTokenReadError;
            break;
        }
        // The ending byte stays unread for the next token: ab"c" gives the word ab, then the
        // string c.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || m_punctuation(c)) {
            Unget();
            break;
        }
        if (c < 32) {
            result = kTokenControlInWord;
            break;
        }
        // A single dash is part of the word, as in a-b. In a--b both dashes are given back, so the
        // word is a and the next call skips the rest as a comment.
        if (c == '-') {
            const int next = Get();
            if (next == '-') {
                Unget();
                Unget();
                break;
            }
            if (next >= 0) Unget();
        }
        Put(buffer, size, length, c, truncated);
    }
    if (size > 0) buffer[length] = '\0';
    return result;
}
