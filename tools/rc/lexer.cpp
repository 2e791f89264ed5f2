// The tokenizer of resource scripts: see lexer.h. Text between quotes is UTF-8 in the script and
// Windows-1252 in the program; a character the code page cannot hold is an error, not a '?'.
#include "tools/rc/lexer.h"

#include <cctype>
#include <cstdio>

#include "platform/core/codepage.h"

namespace rc {
namespace {

// Peek's -1 at the end of the text gives false here, as does a digit, so a run starting with a
// digit goes to ReadNumber instead.
bool IsIdentStart(int c) {
    return std::isalpha(c) || c == '_';
}
bool IsIdentChar(int c) {
    return std::isalnum(c) || c == '_';
}

// Returns -1 for a character that is no hexadecimal digit, including Peek's -1. ReadNumber uses it
// for all three bases and checks the result against the base itself.
int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only the token's side is folded to upper case, so callers must pass the keyword in capitals:
// "begin" matches "BEGIN", but nothing matches "begin" given as the keyword.
bool Token::IsKeyword(std::string_view keyword) const {
    if (kind != TokenKind::Identifier || text.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
    }
    return true;
}

std::string Token::Describe() const {
    switch (kind) {
        case TokenKind::End:
            return "end of file";
        case TokenKind::EndOfLine:
            return "end of line";
        case TokenKind::Hash:
            return "'#'";
        case TokenKind::String:
            return "a string";
        default: {
            std::string quoted(1, '\'');  // built up: GCC 12 misreads "'" + s + "'" (-Wrestrict)
            // Strings hold Windows-1252 bytes while messages are UTF-8, hence the conversion.
            quoted += AnsiToUtf8(text);
            quoted += '\'';
            return quoted;
        }
    }
}

Lexer::Lexer(std::string file, std::string text, bool lenient)
    : file_(std::move(file)), text_(std::move(text)), lenient_(lenient) {}

// The cast keeps bytes from 0x80 up positive, so none of them can be mistaken for the -1 that
// marks the end. Reading past the end is allowed, which lets callers look ahead without checking
// the length.
int Lexer::Peek(std::size_t ahead) const {
    std::size_t at = pos_ + ahead;
    return at < text_.size() ? static_cast<unsigned char>(text_[at]) : -1;
}

// The line is a parameter because line_ may already have moved on when the token is built.
// spaceBefore_ is copied here and cleared by Next only afterwards.
Token Lexer::Make(TokenKind kind, std::string text, int line) const {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.spaceBefore = spaceBefore_;
    t.where = Location{file_, line};
    return t;
}

void Lexer::Fail(int line, const std::string& message) const {
    throw Error(Location{file_, line}, message);
}

Token Lexer::Next() {
    // The lambda gives the many returns below one common exit, where spaceBefore_ is reset once
    // the token has taken its value.
    Token t = [&]() -> Token {
        for (;;) {
            int c = Peek();
            if (c < 0) {
                // A directive on a last line without a line feed still gets its EndOfLine; the
                // next call then returns End, and so does each call after it.
                if (inDirective_) {
                    inDirective_ = false;
                    return Make(TokenKind::EndOfLine, "", line_);
                }
                return Make(TokenKind::End, "", line_);
            }
            if (c == '\n') {
                // The old number is kept so that EndOfLine carries the directive's own line, not
                // the one after it.
                int line = line_++;
                ++pos_;
                atLineStart_ = true;
                spaceBefore_ = true;
                if (inDirective_) {
                    inDirective_ = false;
                    return Make(TokenKind::EndOfLine, "", line);
                }
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
                spaceBefore_ = true;
                continue;
            }
            // Continuation exists only inside a directive. The pair is swallowed without touching
            // atLineStart_, so a '#' opening the continued line does not start another directive.
            if (c == '\\' && inDirective_ &&
                (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
                pos_ += Peek(1) == '\n' ? 2 : 3;
                ++line_;
                spaceBefore_ = true;
                continue;
            }
            // The line feed is left unread, so that the branch above can count it and end a
            // directive that has a trailing comment.
            if (c == '/' && Peek(1) == '/') {
                while (Peek() >= 0 && Peek() != '\n') ++pos_;
                spaceBefore_ = true;
                continue;
            }
            // Line feeds inside the comment are counted by SkipBlockComment but never reach the
            // branch above, so a directive goes on after a comment that spans lines.
            if (c == '/' && Peek(1) == '*') {
                SkipBlockComment();
                spaceBefore_ = true;
                continue;
            }
            // Blanks and comments leave atLineStart_ set, so an indented '#' counts too. After any
            // other token on the line, '#' falls through to the unexpected characters below.
            if (c == '#' && atLineStart_) {
                ++pos_;
                atLineStart_ = false;
                inDirective_ = true;
                return Make(TokenKind::Hash, "#", line_);
            }
            atLineStart_ = false;
            if (IsIdentStart(c)) {
                std::size_t start = pos_;
                while (IsIdentChar(Peek())) ++pos_;
                return Make(TokenKind::Identifier, text_.substr(start, pos_ - start), line_);
            }
            if (std::isdigit(c)) return ReadNumber();
            if (c == '"') return ReadString();
            // From here on the character is consumed, whether it becomes a token or an error.
            ++pos_;
            switch (c) {
                case ',':
                case '{':
                case '}':
                case '(':
                case ')':
                case '+':
                case '-':
                case '|':
                case '&':
                case '~':
                    return Make(TokenKind::Punct, std::string(1, static_cast<char>(c)), line_);
                default:
                    break;
            }
            if (lenient_) {
                // The whole literal is passed over so that a quote inside it, as in '"', does not
                // open a string. The token's text is just the opening apostrophe.
                if (c == '\'') {  // a character literal of C++ text
                    while (Peek() >= 0 && Peek() != '\n' && Peek() != '\'') {
                        if (Peek() == '\\') ++pos_;
                        ++pos_;
                    }
                    if (Peek() == '\'') ++pos_;
                }
                return Make(TokenKind::Other, std::string(1, static_cast<char>(c)), line_);
            }
            char shown[16];
            if (c >= 0x20 && c < 0x7F)
                std::snprintf(shown, sizeof shown, "'%c'", c);
            else
                std::snprintf(shown, sizeof shown, "byte 0x%02X", c);
            Fail(line_, std::string("unexpected character ") + shown);
        }
    }();
    // The flag describes only the gap before one token; without this reset the next token would
    // inherit it.
    spaceBefore_ = false;
    return t;
}

void Lexer::SkipBlockComment() {
    // line_ advances while the comment is scanned, so the opening line is saved for the error.
    int line = line_;
    pos_ += 2;
    for (;;) {
        int c = Peek();
        if (c < 0) {
            // The text is used up at this point, so the loop in Next goes on to report its end.
            if (lenient_) return;
            Fail(line, "unterminated comment");
        }
        if (c == '*' && Peek(1) == '/') {
            pos_ += 2;
            return;
        }
        if (c == '\n') ++line_;
        ++pos_;
    }
}

Token Lexer::ReadNumber() {
    // Letters are taken along with the digits, so "12ab" is one bad number rather than 12 followed
    // by a name.
    std::size_t start = pos_;
    while (IsIdentChar(Peek())) ++pos_;
    std::string written = text_.substr(start, pos_ - start);

    std::size_t digitsEnd = written.size();
    bool isLong = false;
    // Strips L and U in any order, number and case: "0x10UL" leaves "0x10" and sets isLong. U
    // alone changes nothing in the result.
    while (digitsEnd > 0) {
        char s =
            static_cast<char>(std::toupper(static_cast<unsigned char>(written[digitsEnd - 1])));
        if (s != 'L' && s != 'U') break;
        if (s == 'L') isLong = true;
        --digitsEnd;
    }
    std::string digits = written.substr(0, digitsEnd);
    int base = 10;
    std::size_t first = 0;
    // A lone "0" stays decimal, and "0x" without digits falls to the octal branch, where the 'x'
    // is refused.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        first = 2;
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        first = 1;
    }
    bool ok = first < digits.size();
    std::uint64_t value = 0;
    for (std::size_t i = first; ok && i < digits.size(); ++i) {
        int d = HexDigit(static_cast<unsigned char>(digits[i]));
        // The base check is what rejects "08" and "1F": HexDigit knows both characters, but 8 and
        // 15 are out of range for their bases.
        if (d < 0 || d >= base) {
            ok = false;
            break;
        }
        value = value * base + d;
        // Checked after each digit, which ends the loop at the first excess. The 64-bit value
        // therefore never wraps: it is at most 0xFFFFFFFF * 16 + 15.
        if (value > 0xFFFFFFFFu) ok = false;
    }
    if (!ok) {
        if (lenient_) return Make(TokenKind::Other, written, line_);
        Fail(line_, "bad number '" + written + "'");
    }
    Token t = Make(TokenKind::Number, written, line_);
    t.value = static_cast<std::uint32_t>(value);
    t.isLong = isLong;
    return t;
}

// A string literal: the escapes \n \t \r \\ \" \0 \xHH, and "" for a quote. The text between
// escapes is UTF-8 and is stored in Windows-1252; an escape gives its byte as is.
Token Lexer::ReadString() {
    int line = line_;
    ++pos_;
    std::string out;
    // Collects plain UTF-8 text until an escape or the closing quote, while out holds finished
    // Windows-1252 bytes. Keeping them apart stops the byte of an escape such as \xE9 from being
    // converted as if it were UTF-8.
    std::string run;
    auto flush = [&] {
        bool lossless = true;
        out += Utf8ToAnsi(run, &lossless);
        run.clear();
        return lossless;
    };
    for (;;) {
        int c = Peek();
        if (c < 0 || c == '\n') {
            if (lenient_) return Make(TokenKind::Other, "\"", line);
            Fail(line, "unterminated string");
        }
        ++pos_;
        if (c == '"') {
            // "a""b" is therefore one literal holding a"b, whereas "a" "b" with a space between is
            // two tokens.
            if (Peek() == '"') {
                ++pos_;
                run += '"';
                continue;
            }
            break;
        }
        if (c != '\\') {
            run += static_cast<char>(c);
            continue;
        }
        // The text before the escape has to be converted first, or the escape's byte would land
        // ahead of it.
        if (!flush()) {
            if (lenient_) return SkipBadString(line);
            Fail(line, "the string holds a character that Windows-1252 cannot hold");
        }
        int e = Peek();
        ++pos_;
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            // Takes a single digit, unlike C octal escapes: \012 gives a NUL followed by the
            // characters 1 and 2.
            case '0':
                out += '\0';
                break;
            case 'x': {
                int value = 0;
                int count = 0;
                // Stops after two digits, so \x414 is the byte 0x41 followed by the character 4.
                while (count < 2 && HexDigit(Peek()) >= 0) {
                    value = value * 16 + HexDigit(Peek());
                    ++pos_;
                    ++count;
                }
                if (count == 0) {
                    if (lenient_) return SkipBadString(line);
                    Fail(line, "\\x needs one or two hexadecimal digits");
                }
                out += static_cast<char>(value);
                break;
            }
            default: {
                if (lenient_) return SkipBadString(line);
                --pos_;
                if (e < 0 || e == '\n') Fail(line, "unterminated string");
                std::string shown = e >= 0x20 && e < 0x7F ? std::string(1, static_cast<char>(e))
                                                          : "byte " + std::to_string(e);
                Fail(line, "unknown escape \\" + shown);
            }
        }
    }
    if (!flush()) {
        // The closing quote has been consumed already, so there is nothing left to skip.
        if (lenient_) return Make(TokenKind::Other, "\"", line);
        Fail(line, "the string holds a character that Windows-1252 cannot hold");
    }
    Token t = Make(TokenKind::String, std::move(out), line);
    return t;
}

// Moves past the closing quote so that the rest of a string that could not be read is not taken
// for tokens. A line feed is left for Next, which may need it to end a directive.
Token Lexer::SkipBadString(int line) {
    while (Peek() >= 0 && Peek() != '\n' && Peek() != '"') {
        if (Peek() == '\\') ++pos_;
        ++pos_;
    }
    if (Peek() == '"') ++pos_;
    return Make(TokenKind::Other, "\"", line);
}

}  // namespace rc
