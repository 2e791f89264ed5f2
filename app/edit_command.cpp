// The editor's command line (see edit_command.h).
#include "app/edit_command.h"

#include <cstring>

// Puts a path into a command line so that it stays one argument: a double quote is refused, the
// quotes before the placeholder tell whether it already stands within quotes, and the path is then
// escaped and quoted as needed.
BOOL FillCommandPlaceholder(std::string& command, LPCSTR placeholder, const std::string& text) {
    if (text.find('"') != std::string::npos) return FALSE;
    const std::size_t at = command.find(placeholder);
    if (at == std::string::npos) return TRUE;
    std::size_t quotes = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (command[i] == '"') ++quotes;
    // In "ed.exe" "%1" three quotes precede the placeholder; an odd number means it is inside a
    // quoted part.
    const bool quoted = quotes % 2 == 1;
    const bool needQuotes = !quoted && text.find_first_of(" \t") != std::string::npos;
    const std::size_t after = at + std::strlen(placeholder);
    std::string word = text;
    // Backslashes before a closing quote would escape it: doubled, they stand for themselves.
    if (needQuotes || (quoted && after < command.size() && command[after] == '"')) {
        std::size_t trailing = 0;
        while (trailing < word.size() && word[word.size() - 1 - trailing] == '\\') ++trailing;
        word.append(trailing, '\\');
    }
    if (needQuotes) word = '"' + word + '"';
    command.replace(at, after - at, word);
    return TRUE;
}
