// The statement parsers of resource scripts: see parser.h.
#include "tools/rc/parser.h"

#include <cctype>

namespace rc {
namespace {

// Nesting of #defines that name other #defines; deeper means a definition refers to itself.
constexpr int kMaxDefineDepth = 32;

// The Win16 memory options a resource statement may carry; they mean nothing here.
bool IsMemoryOption(const Token& t) {
    for (const char* option :
         {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"}) {
        if (t.IsKeyword(option)) return true;
    }
    return false;
}

// Brings a type as written to the form of the keys in ResourceParsers, so "dialog" finds "DIALOG".
std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The tokens of a #define's body, ending in End.
class BodySource : public TokenSource {
public:
    // The body is held by reference and must outlive this object. The closing End token takes the
    // definition's place, so an error about a body that stops too early points at the #define.
    BodySource(const std::vector<Token>& body, const Location& where) : body_(body) {
        end_.where = where;
    }
    const Token& Peek() override { return at_ < body_.size() ? body_[at_] : end_; }
    // At the end the position stays put, and End is returned however often it is asked for.
    Token Next() override { return at_ < body_.size() ? body_[at_++] : end_; }

private:
    const std::vector<Token>& body_;
    std::size_t at_ = 0;
    Token end_;
};

}  // namespace

// Both references are kept, not copied, so the source and the model must outlive the parser.
Parser::Parser(Preprocessor& source, Model& model) : in_(source), model_(model) {}

const std::map<std::string, Parser::ResourceParser>& Parser::ResourceParsers() {
    // Built on the first call and shared by all parsers. Keys must be in capitals, since ParseAll
    // looks up the upper-case form.
    static const std::map<std::string, ResourceParser> parsers = {
        {"RCDATA", &Parser::ParseRcData}, {"DIALOG", &Parser::ParseDialog},
        {"MENU", &Parser::ParseMenu},     {"ACCELERATORS", &Parser::ParseAccelerators},
        {"BITMAP", &Parser::ParseBitmap}, {"ICON", &Parser::ParseIcon},
        {"CURSOR", &Parser::ParseCursor}, {"VERSIONINFO", &Parser::ParseVersionInfo},
    };
    return parsers;
}

void Parser::ParseAll() {
    for (;;) {
        Token t = in_.Next();
        if (t.kind == TokenKind::End) return;
        // Tested before names are considered, because this statement has none; it follows that no
        // resource can be called STRINGTABLE.
        if (t.IsKeyword("STRINGTABLE")) {
            ParseStringTable();
            continue;
        }
        if (t.kind != TokenKind::Identifier && t.kind != TokenKind::Number) {
            throw Error(t.where, "expected a resource statement, found " + t.Describe());
        }
        ResourceName name = ParseName(t);
        Token type = in_.Next();
        if (type.kind != TokenKind::Identifier) {
            throw Error(type.where, "expected a resource type after " + name.Describe() +
                                        ", found " + type.Describe());
        }
        // The handler found here reads the rest of the statement, up to and including its END if
        // it has one, so the loop resumes at the next statement.
        auto parser = ResourceParsers().find(Upper(type.text));
        if (parser == ResourceParsers().end()) {
            throw Error(type.where, "unknown resource type '" + type.text + "'");
        }
        (this->*parser->second)(std::move(name), t.where);
    }
}

// A number or a #defined identifier becomes an id; an identifier without a definition is itself
// the name. A misspelt constant therefore gives a named resource and no error.
ResourceName Parser::ParseName(const Token& first) {
    ResourceName name;
    std::uint32_t id;
    if (first.kind == TokenKind::Number) {
        id = first.value;
    } else if (in_.FindDefine(first.text)) {
        id = DefinedValue(first, 0).value;
    } else {
        name.name = first.text;
        return name;
    }
    // Also catches negative definitions, which arrive as large unsigned values: -1 is 4294967295.
    if (id == 0 || id > 0xFFFF) {
        throw Error(first.where, "resource id " + std::to_string(id) + " is not in 1..65535");
    }
    name.id = static_cast<WORD>(id);
    return name;
}

void Parser::SkipMemoryOptions() {
    while (IsMemoryOption(in_.Peek())) in_.Next();
}

void Parser::ExpectBegin(const char* statement) {
    Token t = in_.Next();
    if (!t.IsKeyword("BEGIN") && !t.IsPunct('{')) {
        throw Error(t.where,
                    std::string("expected BEGIN after ") + statement + ", found " + t.Describe());
    }
}

// Consumes the terminator only when it is there, so it serves as the condition of the statement
// loops. Throwing at the end of the script is what stops those loops when END is missing.
bool Parser::AtEnd() {
    const Token& t = in_.Peek();
    if (t.IsKeyword("END") || t.IsPunct('}')) {
        in_.Next();
        return true;
    }
    if (t.kind == TokenKind::End) throw Error(t.where, "missing END");
    return false;
}

std::string Parser::ParseString() {
    Token t = in_.Next();
    if (t.kind != TokenKind::String)
        throw Error(t.where, "expected a string, found " + t.Describe());
    std::string text = std::move(t.text);
    while (in_.Peek().kind == TokenKind::String) text += in_.Next().text;
    return text;
}

void Parser::ParseStringTable() {
    SkipMemoryOptions();
    ExpectBegin("STRINGTABLE");
    while (!AtEnd()) {
        // Taken before the id is parsed, because a duplicate is reported at the start of the entry
        // and the tokens are gone by then.
        Location where = in_.Peek().where;
        WORD id = ParseWord("string id", true);
        if (in_.Peek().IsPunct(',')) in_.Next();
        StringEntry entry;
        entry.id = id;
        entry.text = ParseString();
        entry.where = where;
        model_.AddString(std::move(entry));
    }
}

// RCDATA BEGIN item[,] ... END: a string gives its bytes (no NUL is added: write \0), a number
// two bytes little-endian, or four with an L suffix.
void Parser::ParseRcData(ResourceName name, const Location& where) {
    SkipMemoryOptions();
    ExpectBegin("RCDATA");
    Resource resource;
    resource.type = kTypeRcData;
    resource.name = std::move(name);
    resource.where = where;
    while (!AtEnd()) {
        if (in_.Peek().kind == TokenKind::String) {
            resource.data += ParseString();
        } else {
            Location at = in_.Peek().where;
            Value v = ParseExpression(in_, 0);
            int bytes = v.isLong ? 4 : 2;
            // Values are unsigned, so the upper range stands for negatives: the accepted numbers
            // are -32768 to 65535. -1 is 0xFFFFFFFF and is written as FF FF, while 70000 is
            // refused unless it has an L.
            if (!v.isLong && v.value > 0xFFFF && v.value < 0xFFFF8000u) {
                throw Error(at, "value " + std::to_string(v.value) +
                                    " does not fit in 16 bits (add L for 32)");
            }
            // Low byte first: 0x1234 gives 34 12, and 0x1234L gives 34 12 00 00.
            for (int i = 0; i < bytes; ++i)
                resource.data += static_cast<char>((v.value >> (8 * i)) & 0xFF);
        }
        // The comma is optional, but without it a sign joins two items: "1 -2" is the single value
        // -1, and "1, -2" is two.
        if (in_.Peek().IsPunct(',')) in_.Next();
    }
    model_.AddResource(std::move(resource));
}

void Parser::ParseBitmap(ResourceName name, const Location& where) {
    ParseFileReference(kTypeBitmap, std::move(name), where);
}
void Parser::ParseIcon(ResourceName name, const Location& where) {
    ParseFileReference(kTypeIcon, std::move(name), where);
}
void Parser::ParseCursor(ResourceName name, const Location& where) {
    ParseFileReference(kTypeCursor, std::move(name), where);
}

// name BITMAP|ICON|CURSOR [memory options] "file": the file is read now and its bytes stored.
void Parser::ParseFileReference(WORD type, ResourceName name, const Location& where) {
    SkipMemoryOptions();
    // Remembers where the file name stands, so that ReadDataFile can be given that place rather
    // than the start of the statement.
    Location at = in_.Peek().where;
    std::string file = ParseString();
    Resource resource;
    resource.type = type;
    resource.name = std::move(name);
    resource.where = where;
    resource.data = in_.ReadDataFile(file, at);
    model_.AddResource(std::move(resource));
}

WORD Parser::ParseWord(const char* what, bool allowZero) {
    Location at = in_.Peek().where;
    Value v = ParseExpression(in_, 0);
    // Unlike RCDATA items, negative numbers do not pass: -1 is 4294967295 here and out of range.
    if (v.value > 0xFFFF || (!allowZero && v.value == 0)) {
        throw Error(at, std::string(what) + " " + std::to_string(v.value) + " is not in " +
                            (allowZero ? "0" : "1") + "..65535");
    }
    return static_cast<WORD>(v.value);
}

// Each level calls the next tighter one: | binds loosest, then &, then + and -, then the unary
// signs. 1|2&3+1 is 1|(2&(3+1)), which is 1. The first token that cannot continue the expression
// is left unread for the caller.
Value Parser::ParseExpression(TokenSource& in, int depth) {
    return ParseOr(in, depth);
}

Value Parser::ParseOr(TokenSource& in, int depth) {
    Value v = ParseAnd(in, depth);
    while (in.Peek().IsPunct('|')) {
        in.Next();
        Value r = ParseAnd(in, depth);
        v = {v.value | r.value, v.isLong || r.isLong};
    }
    return v;
}

Value Parser::ParseAnd(TokenSource& in, int depth) {
    Value v = ParseSum(in, depth);
    while (in.Peek().IsPunct('&')) {
        in.Next();
        Value r = ParseSum(in, depth);
        v = {v.value & r.value, v.isLong || r.isLong};
    }
    return v;
}

// Looping instead of recursing groups from the left: 10-3-2 is 5, not 9.
Value Parser::ParseSum(TokenSource& in, int depth) {
    Value v = ParseUnary(in, depth);
    while (in.Peek().IsPunct('+') || in.Peek().IsPunct('-')) {
        bool minus = in.Next().IsPunct('-');
        Value r = ParseUnary(in, depth);
        // Arithmetic is modulo 2^32, so 1-2 gives 0xFFFFFFFF and is no error. Either operand's L
        // makes the result long.
        v = {minus ? v.value - r.value : v.value + r.value, v.isLong || r.isLong};
    }
    return v;
}

Value Parser::ParseUnary(TokenSource& in, int depth) {
    Token t = in.Next();
    if (t.IsPunct('-')) {
        Value v = ParseUnary(in, depth);
        return {0u - v.value, v.isLong};
    }
    if (t.IsPunct('~')) {
        Value v = ParseUnary(in, depth);
        return {~v.value, v.isLong};
    }
    if (t.IsPunct('(')) {
        // The depth is passed on unchanged, as it counts nested definitions and not parentheses.
        Value v = ParseExpression(in, depth);
        Token close = in.Next();
        if (!close.IsPunct(')'))
            throw Error(close.where, "expected ')', found " + close.Describe());
        return v;
    }
    if (t.kind == TokenKind::Number) return {t.value, t.isLong};
    if (t.kind == TokenKind::Identifier) return DefinedValue(t, depth);
    throw Error(t.where, "expected a number, found " + t.Describe());
}

// Evaluates the body as an expression of its own, not as text put in place of the name. With A
// defined as 1|2, A&2 is (1|2)&2, which is 2; pasted text would give 1|(2&2), which is 3.
Value Parser::DefinedValue(const Token& name, int depth) {
    const Define* define = in_.FindDefine(name.text);
    if (!define) throw Error(name.where, "'" + name.text + "' is not defined");
    // A definition that leads back to itself would otherwise recurse without end. Its uses raise
    // the depth by one each time until this limit stops them.
    if (depth >= kMaxDefineDepth)
        throw Error(name.where, "'" + name.text + "' is defined in terms of itself");
    BodySource body(define->body, define->where);
    try {
        Value v = ParseExpression(body, depth + 1);
        // The whole body must be one expression: a body of "1 2" would otherwise quietly count as
        // 1.
        if (body.Peek().kind != TokenKind::End) {
            throw Error(body.Peek().where, "unexpected " + body.Peek().Describe());
        }
        return v;
    } catch (const Error& e) {
        // Inner levels pass the error on untouched, so a chain of definitions adds its context
        // once, at the name the script used.
        if (depth > 0) throw;
        // Name the use and the definition: the use is where the script went wrong.
        std::string detail = e.what();
        throw Error(name.where, "'" + name.text + "' is not a number: " + detail);
    }
}

}  // namespace rc
