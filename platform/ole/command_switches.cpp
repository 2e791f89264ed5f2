// Finding and removing the automation switches of a command line (see command_switches.h).
#include "platform/ole/command_switches.h"

#include <cstring>

#include "platform/core/codepage.h"

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool TakeCommandLineSwitch(std::string& line, LPCSTR name) {
    if (!name || !*name) return false;
    // Counts the "/" or "-" too: for "Automation" it is 11. It is at least 2, so the empty word
    // found after trailing blanks can never match.
    const std::size_t length = std::strlen(name) + 1;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Blank(line[i])) ++i;
        std::size_t end = i;
        while (end < line.size() && !Blank(line[end])) ++end;
        if (end - i == length && (line[i] == '/' || line[i] == '-') &&
            AnsiEqualNoCase(std::string_view(line).substr(i + 1, length - 1), name)) {
            std::size_t after = end;
            while (after < line.size() && Blank(line[after])) ++after;
            // Blanks before the word stay, so its neighbours remain apart: "a /Automation b"
            // becomes "a b". Only the first match is removed in a call.
            line.erase(i, after - i);
            return true;
        }
        i = end;
    }
    return false;
}
