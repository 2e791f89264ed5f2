// Splitting and joining of separated lists (see separated_list.h).
#include "designers/separated_list.h"

#include "platform/core/codepage.h"

// Cuts separated text into entries and joins entries back into text. SplitSeparatedList works on a
// copy that TakeListPiece shortens from the front, using FindUnescaped to pass over separators
// that belong to an entry. Carets are never removed, so split entries can be joined again
// unchanged.
size_t FindUnescaped(const std::string& text, char c, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == c && (i == 0 || text[i - 1] != '^')) return i;
    }
    return std::string::npos;
}

std::string TakeListPiece(std::string& scan, char separator) {
    const size_t at = FindUnescaped(scan, separator);
    if (at == std::string::npos) {
        std::string piece;
        piece.swap(scan);
        return piece;
    }
    std::string piece = scan.substr(0, at);
    // The separator goes too: "b^;c;d" gives "b^;c" and leaves "d".
    scan.erase(0, at + 1);
    return piece;
}

std::vector<std::string> SplitSeparatedList(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string scan = text;
    for (;;) {
        std::string piece = TakeListPiece(scan, separator);
        // An exhausted scan also gives an empty piece, so this one test ends both "a;b" and
        // "a;b;".
        if (piece.empty()) return pieces;
        pieces.push_back(std::move(piece));
    }
}

std::string JoinSeparatedList(const std::vector<std::string>& entries, char separator) {
    std::string joined;
    bool first = true;
    for (const std::string& entry : entries) {
        if (entry.empty() || lstrcmpi(entry.c_str(), kBlankListEntry) == 0) continue;
        if (!first) joined += separator;
        joined += entry;
        first = false;
    }
    return joined;
}

char ListSeparatorFromValue(const std::string& value) {
    return value.empty() ? kDefaultListSeparator : value[0];
}
