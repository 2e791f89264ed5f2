// The tokenizer of project text: cuts a byte stream into words, the punctuation marks of its
// predicate and quoted strings, skips blanks and "--" comments, counts lines for the import's
// messages and steps back over the last token so that a reader can look one token ahead. It
// reads through a small buffer of its own over an ImportByteSource: a file for the import, memory
// for tests and fuzzing. A line ends at CR LF, a lone CR or a lone LF, each counted once. The
// escapes read inside quoted strings are those project_text_export writes (see PROJECT_TEXT.md).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/wintypes.h"

class CFile;

// Token codes of ImportTokenizerNext.
constexpr int kTokenWord = 0;            // a word or a punctuation mark
constexpr int kTokenString = 1;          // a quoted string
constexpr int kTokenTabInString = -1;    // a TAB inside a quoted string
constexpr int kTokenReadError = -2;      // the source could not be read
constexpr int kTokenEnd = -3;            // the end before a token
constexpr int kTokenEndInString = -4;    // the end inside a quoted string
constexpr int kTokenControlInWord = -5;  // a byte below 32 inside a word
constexpr int kTokenLineInString = -6;   // a line end inside a quoted string
constexpr int kTokenControlInString = -7;

// Bytes from a position: Read gives the count read (0 at the end) or -1 on a read error.
class ImportByteSource {
public:
    virtual ~ImportByteSource() = default;
    virtual int Read(uint32_t position, char* buffer, int count) = 0;
    virtual uint32_t Size() = 0;
};

class MemoryByteSource : public ImportByteSource {
public:
    explicit MemoryByteSource(std::string data) : m_data(std::move(data)) {}
    int Read(uint32_t position, char* buffer, int count) override;
    uint32_t Size() override { return static_cast<uint32_t>(m_data.size()); }

private:
    std::string m_data;
};

// True for '.' and ','.
BOOL IsProjectTextPunctuation(int c);

class ImportTokenizer {
public:
    using Punctuation = BOOL (*)(int c);

    // Opens the file; when it cannot be opened reports problem 2132 with the path and answers
    // FALSE.
    BOOL ImportTokenizerOpen(LPCSTR path, Punctuation punctuation);
    // Reads from a source the tokenizer then owns.
    void ImportTokenizerOpen(std::unique_ptr<ImportByteSource> source, Punctuation punctuation);
    // One token into buffer (at most size - 1 bytes and a NUL). A word or string too long for
    // it is read to its end, cut, and sets *truncated.
    int ImportTokenizerNext(char* buffer, int size, BOOL* truncated);
    // Back to where the last ImportTokenizerNext started, line number included.
    void ImportTokenizerPushBack();
    uint32_t ImportTokenizerLine() const { return m_line; }
    uint32_t ImportTokenizerPosition() const { return m_position; }
    uint32_t ImportTokenizerSize() const { return m_size; }
    void ImportTokenizerClose();

private:
    static constexpr int kEnd = -1;
    static constexpr int kError = -2;
    int Get();
    void Unget() { --m_position; }
    // After a CR: consumes the LF of a CR LF pair.
    BOOL SkipLineEnd(int c);
    int ReadString(char* buffer, int size, BOOL* truncated);
    int ReadWord(char* buffer, int size, BOOL* truncated);

    std::unique_ptr<ImportByteSource> m_source;
    Punctuation m_punctuation = IsProjectTextPunctuation;
    uint32_t m_size = 0;
    uint32_t m_position = 0, m_line = 1;
    uint32_t m_savedPosition = 0, m_savedLine = 1;
    char m_buffer[4096];
    uint32_t m_bufferStart = 0;
    int m_bufferLength = 0;
};
