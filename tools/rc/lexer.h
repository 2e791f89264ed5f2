// The tokenizer of resource scripts and of the C/C++ headers they include: identifiers, numbers
// (decimal, 0x hex, 0 octal, with U/L suffixes), string literals decoded into Windows-1252 bytes,
// punctuation, and '#' at the start of a line, after which the rest of the line is a directive
// ended by an EndOfLine token (a backslash before the line feed continues it). Comments of both
// kinds are skipped. A lenient lexer (for headers, whose C++ text is not ours to parse) turns what
// it cannot read into Other tokens instead of failing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/rc/source.h"

namespace rc {

enum class TokenKind { End, EndOfLine, Hash, Identifier, Number, String, Punct, Other };

struct Token {
    TokenKind kind = TokenKind::End;
    // Identifier: its name; Number: as written; String: the decoded bytes; Punct: the character.
    std::string text;
    std::uint32_t value = 0;   // Number
    bool isLong = false;       // Number with an L suffix
    bool spaceBefore = false;  // whitespace or a comment separates it from the previous token
    Location where;

    bool IsPunct(char c) const {
        return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
    }
    // Keywords of the script language are matched without case, as the Windows compiler does.
    bool IsKeyword(std::string_view keyword) const;
    // The token as a diagnostic shows it.
    std::string Describe() const;
};

class Lexer {
public:
    Lexer(std::string file, std::string text, bool lenient);

    Token Next();
    const std::string& File() const { return file_; }

private:
    int Peek(std::size_t ahead = 0) const;
    Token Make(TokenKind kind, std::string text, int line) const;
    [[noreturn]] void Fail(int line, const std::string& message) const;
    void SkipBlockComment();
    Token ReadNumber();
    Token ReadString();
    Token SkipBadString(int line);

    std::string file_;
    std::string text_;
    bool lenient_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool atLineStart_ = true;
    bool inDirective_ = false;
    bool spaceBefore_ = false;
};

}  // namespace rc
