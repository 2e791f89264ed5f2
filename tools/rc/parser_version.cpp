// The VERSIONINFO statement of resource scripts, stored in the 16-bit form of a version resource:
//   name VERSIONINFO [fixed statement]...
//   BEGIN
//     BLOCK "key" BEGIN (BLOCK ... | VALUE ...)... END
//     VALUE "key", "text" | VALUE "key", number[, number]...
//   END
// with the fixed statements FILEVERSION and PRODUCTVERSION (up to four numbers, the missing ones
// 0) and FILEFLAGSMASK, FILEFLAGS, FILEOS, FILETYPE and FILESUBTYPE (one number each). Each block
// is a 16-bit length (the block with its children, not the padding after it), a 16-bit value
// length, its key and a NUL, padding to 32 bits, the value, padding to 32 bits and the children,
// each starting on a 32-bit boundary. The root's key is "VS_VERSION_INFO" and its value the fixed
// information (signature 0xFEEF04BD, structure version 1.0). A text value is its bytes and a NUL
// (one is added when the script ends it with none); a number is 16 bits, or 32 with an L suffix.
#include "tools/rc/parser.h"

namespace rc {
namespace {

// Blocks nested deeper than this are refused, so that a script cannot exhaust the stack.
constexpr int kMaxBlockDepth = 8;

void Align(std::string& out) {
    while (out.size() % 4) out += '\0';
}

void PutWord(std::string& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void AppendDword(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A block of the given key, value and children (each child a whole block, starting at 0).
std::string MakeBlock(const std::string& key, const std::string& value,
                      const std::vector<std::string>& children, const Location& where) {
    std::string out(4, '\0');
    out += key;
    out += '\0';
    Align(out);
    out += value;
    for (const std::string& child : children) {
        Align(out);
        out += child;
    }
    if (out.size() > 0xFFFF || value.size() > 0xFFFF)
        throw Error(where, "version block \"" + key + "\" is longer than 65535 bytes");
    PutWord(out, 0, out.size());
    PutWord(out, 2, value.size());
    return out;
}

struct FixedField {
    const char* keyword;
    int index;  // of the 32-bit field after the signature and the structure version
    bool version;
};

constexpr FixedField kFixed[] = {
    {"FILEVERSION", 0, true},  {"PRODUCTVERSION", 2, true}, {"FILEFLAGSMASK", 4, false},
    {"FILEFLAGS", 5, false},   {"FILEOS", 6, false},        {"FILETYPE", 7, false},
    {"FILESUBTYPE", 8, false},
};

}  // namespace

void Parser::ParseVersionInfo(ResourceName name, const Location& where) {
    SkipMemoryOptions();
    std::uint32_t fixed[11] = {};  // after the signature and structure version; dates stay 0
    for (;;) {
        const FixedField* field = nullptr;
        for (const auto& f : kFixed)
            if (in_.Peek().IsKeyword(f.keyword)) field = &f;
        if (!field) break;
        in_.Next();
        if (field->version) {
            WORD parts[4] = {};
            for (int i = 0; i < 4; ++i) {
                parts[i] = ParseWord("version number", true);
                if (!in_.Peek().IsPunct(',')) break;
                if (i == 3) throw Error(in_.Peek().where, "a version has at most four numbers");
                in_.Next();
            }
            fixed[field->index] = static_cast<std::uint32_t>(parts[0]) << 16 | parts[1];
            fixed[field->index + 1] = static_cast<std::uint32_t>(parts[2]) << 16 | parts[3];
        } else {
            fixed[field->index] = ParseExpression(in_, 0).value;
        }
    }
    std::string value;
    AppendDword(value, 0xFEEF04BD);
    AppendDword(value, 0x00010000);
    for (std::uint32_t f : fixed) AppendDword(value, f);
    ExpectBegin("VERSIONINFO");
    Resource resource;
    resource.type = kTypeVersion;
    resource.name = std::move(name);
    resource.where = where;
    resource.data = MakeBlock("VS_VERSION_INFO", value, ParseVersionChildren(1), where);
    model_.AddResource(std::move(resource));
}

std::vector<std::string> Parser::ParseVersionChildren(int depth) {
    std::vector<std::string> children;
    while (!AtEnd()) {
        Token keyword = in_.Next();
        const bool block = keyword.IsKeyword("BLOCK");
        if (!block && !keyword.IsKeyword("VALUE"))
            throw Error(keyword.where, "expected BLOCK, VALUE or END, found " + keyword.Describe());
        const std::string key = ParseString();
        if (block) {
            if (depth >= kMaxBlockDepth) throw Error(keyword.where, "blocks nested too deeply");
            ExpectBegin("BLOCK");
            children.push_back(MakeBlock(key, {}, ParseVersionChildren(depth + 1), keyword.where));
            continue;
        }
        std::string data;
        ExpectComma("the value's key");
        if (in_.Peek().kind == TokenKind::String) {
            data = ParseString();
            if (data.empty() || data.back() != '\0') data += '\0';
        } else {
            for (;;) {
                const Location at = in_.Peek().where;
                const Value v = ParseExpression(in_, 0);
                if (!v.isLong && v.value > 0xFFFF && v.value < 0xFFFF8000u)
                    throw Error(at, "value " + std::to_string(v.value) +
                                        " does not fit in 16 bits (add L for 32)");
                for (int i = 0; i < (v.isLong ? 4 : 2); ++i)
                    data += static_cast<char>((v.value >> (8 * i)) & 0xFF);
                if (!in_.Peek().IsPunct(',')) break;
                in_.Next();
            }
        }
        children.push_back(MakeBlock(key, data, {}, keyword.where));
    }
    return children;
}

}  // namespace rc
