// Reading rule files line by line: the file is read whole through the DOS file services, so that
// a line never depends on a read's size, and each line is cut at its line end, at a NUL or at the
// longest length.
#include "engine/rule_file_reader.h"

#include <cstring>

#include "platform/core/codepage.h"
#include "platform/kernel/dosfile.h"
#include "platform/user/user.h"

BOOL OpenRuleFile(LPCSTR path, RuleFileReader* file) {
    *file = RuleFileReader{};
    int handle = -1;
    if (!path || _dos_open(path, _O_RDONLY, &handle) != 0) return FALSE;
    char block[8192];
    BOOL ok = TRUE;
    for (;;) {
        unsigned read = 0;
        if (_dos_read(handle, block, sizeof block, &read) != 0) {
            ok = FALSE;
            break;
        }
        if (read == 0) break;
        file->content.append(block, read);
    }
    _dos_close(handle);
    if (!ok) file->content.clear();
    return ok;
}

BOOL ReadRuleLine(RuleFileReader* file, LPSTR buffer) {
    const std::string& content = file->content;
    std::size_t& position = file->position;
    if (position >= content.size()) return FALSE;
    int length = 0;
    auto atLineEnd = [&] {
        // Text mode: CR LF is one line end, as is a lone LF.
        return content[position] == '\n' ||
               (content[position] == '\r' && position + 1 < content.size() &&
                content[position + 1] == '\n');
    };
    while (position < content.size() && length < kRuleLineMax && !atLineEnd())
        buffer[length++] = content[position++];
    // A line of exactly the longest length still ends at its own line end.
    if (position < content.size() && atLineEnd()) position += content[position] == '\r' ? 2 : 1;
    // A NUL inside the line ends it, as for any C string.
    buffer[length] = '\0';
    length = static_cast<int>(std::strlen(buffer));
    while (length > 0 && static_cast<unsigned char>(buffer[length - 1]) < 32) buffer[--length] = 0;
    ++file->lineCount;
    return TRUE;
}

BOOL IsRuleKeyword(LPCSTR line, LPCSTR keyword) {
    return AnsiEqualNoCase(line, keyword);
}

BOOL ShowRuleSyntaxError(const RuleFileReader* file, LPCSTR message) {
    char text[32];
    wsprintf(text, "Line %d", file->lineCount);
    MessageBox(0, text, message, MB_OK);
    return FALSE;
}

LONG ParseRuleNumber(LPCSTR line) {
    while (*line == ' ' || *line == '\t') ++line;
    bool negative = *line == '-';
    if (*line == '-' || *line == '+') ++line;
    // Wraps like the run time's conversion rather than overflowing.
    DWORD value = 0;
    for (; *line >= '0' && *line <= '9'; ++line)
        value = value * 10 + static_cast<DWORD>(*line - '0');
    return static_cast<LONG>(negative ? 0u - value : value);
}
