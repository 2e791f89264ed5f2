// The directive layer of the resource compiler: see preprocessor.h.
#include "tools/rc/preprocessor.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rc {
namespace {

// Delivers one flat token stream from a stack of open files, carrying out directives on the way.
// Peek and Next draw on Read, which takes tokens from the innermost file, passes each # to
// Directive and drops a file when it ends, so the including file resumes after its #include line.
// Defines take effect as they are read, even when a Peek crosses them, and stay after their file
// is closed.
constexpr std::size_t kMaxIncludeDepth = 32;

bool IsHeaderFile(const std::string& path) {
    // The extension is lowered first, so "IDS.H" counts as a header too.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".hxx" || ext == ".c" ||
           ext == ".cc" || ext == ".cpp";
}

bool SameBody(const std::vector<Token>& a, const std::vector<Token>& b) {
    // Positions and spacing are left out, so the same #define in two headers is no conflict.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token& x, const Token& y) {
        return x.kind == y.kind && x.text == y.text;
    });
}

std::string Canonical(const std::string& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

}  // namespace

Preprocessor::Preprocessor(std::vector<std::string> includeDirs)
    : includeDirs_(std::move(includeDirs)) {}

void Preprocessor::Open(const std::string& path) {
    Push(path, nullptr);
}

void Preprocessor::Push(const std::string& path, const Location* from) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (from) throw Error(*from, "cannot read '" + path + "'");
        throw Error(Location{path, 0}, "cannot read the script");
    }
    if (stack_.size() >= kMaxIncludeDepth) throw Error(*from, "includes nested too deeply");
    std::ostringstream text;
    text << in.rdbuf();
    bool header = IsHeaderFile(path);
    stack_.push_back(Frame{std::make_unique<Lexer>(path, text.str(), header), path, header});
    filesRead_.push_back(path);
}

const Token& Preprocessor::Peek() {
    // The token is held until Next takes it, so repeated peeks return the same one. The reference
    // is good only until then.
    if (!peeked_) peeked_ = Read();
    return *peeked_;
}

Token Preprocessor::Next() {
    if (peeked_) {
        Token t = std::move(*peeked_);
        peeked_.reset();
        return t;
    }
    return Read();
}

Token Preprocessor::Read() {
    Location last;
    while (!stack_.empty()) {
        // Fetched anew on each pass, because Directive may push a file and so move the frames in
        // stack_.
        Frame& frame = stack_.back();
        Token t = frame.lexer->Next();
        last = t.where;
        if (t.kind == TokenKind::End) {
            stack_.pop_back();
            continue;
        }
        if (t.kind == TokenKind::Hash) {
            Directive(frame, t);
            continue;
        }
        // Tested after the directives, so a header still contributes its defines and includes. The
        // flag belongs to the frame: a script included from a header has its text read.
        if (frame.header) continue;
        return t;
    }
    Token end;
    end.where = last;
    return end;
}

void Preprocessor::SkipLine(Frame& frame) {
    for (;;) {
        Token t = frame.lexer->Next();
        if (t.kind == TokenKind::EndOfLine || t.kind == TokenKind::End) return;
    }
}

void Preprocessor::Directive(Frame& frame, const Token& hash) {
    Token name = frame.lexer->Next();
    if (name.kind == TokenKind::EndOfLine) return;  // a lone '#'
    if (name.kind == TokenKind::Identifier) {
        if (name.text == "define") return DefineDirective(frame, hash);
        if (name.text == "include") return IncludeDirective(frame, hash);
        if (name.text == "undef") {
            Token id = frame.lexer->Next();
            if (id.kind != TokenKind::Identifier) throw Error(id.where, "#undef needs a name");
            defines_.erase(id.text);
            return SkipLine(frame);
        }
        if (name.text == "pragma") {
            Token what = frame.lexer->Next();
            if (what.kind == TokenKind::Identifier && what.text == "once") {
                // Recorded while the file is being read, so the current pass goes on and only
                // later includes are dropped.
                pragmaOnce_.insert(Canonical(frame.path));
                return SkipLine(frame);
            }
            if (frame.header) return SkipLine(frame);
            throw Error(what.where, "unsupported #pragma");
        }
    }
    // Only the directive's own line is skipped. Lines between #if and #endif are still read,
    // whatever the condition says.
    if (frame.header) return SkipLine(frame);
    throw Error(name.where, "unsupported directive #" + name.text);
}

void Preprocessor::DefineDirective(Frame& frame, const Token& hash) {
    Token name = frame.lexer->Next();
    if (name.kind != TokenKind::Identifier) {
        if (frame.header) return name.kind == TokenKind::EndOfLine ? void() : SkipLine(frame);
        throw Error(hash.where, "#define needs a name");
    }
    Define define;
    define.where = name.where;
    for (;;) {
        Token t = frame.lexer->Next();
        if (t.kind == TokenKind::EndOfLine || t.kind == TokenKind::End) break;
        // The space makes the difference: "#define F(x)" has parameters, while "#define F (1)" has
        // the body (1).
        if (define.body.empty() && t.IsPunct('(') && !t.spaceBefore) {
            if (frame.header) return SkipLine(frame);  // a function-like macro: not an id
            throw Error(t.where, "macros with parameters are not supported");
        }
        define.body.push_back(std::move(t));
    }
    auto found = defines_.find(name.text);
    if (found != defines_.end()) {
        if (!SameBody(found->second.body, define.body)) {
            throw Error(name.where, "'" + name.text + "' redefined (first defined at " +
                                        found->second.where.ToString() + ")");
        }
        // An identical repeat keeps the first entry, and with it the position that a later
        // conflict reports.
        return;
    }
    defines_.emplace(name.text, std::move(define));
}

void Preprocessor::IncludeDirective(Frame& frame, const Token& hash) {
    Token file = frame.lexer->Next();
    if (file.kind != TokenKind::String) {
        // <system> headers of C++ code mean nothing to resources.
        if (frame.header) return file.kind == TokenKind::EndOfLine ? void() : SkipLine(frame);
        throw Error(hash.where, "#include needs a quoted file name");
    }
    // The rest of the line is consumed before Push, so that this lexer stands at the next line
    // when the included file ends.
    Token rest = frame.lexer->Next();
    if (rest.kind != TokenKind::EndOfLine && rest.kind != TokenKind::End) {
        throw Error(rest.where, "unexpected " + rest.Describe() + " after #include");
    }
    std::string path = Resolve(file.text, frame, file.where);
    if (pragmaOnce_.count(Canonical(path))) return;
    // Must stay the last step: adding to stack_ can move its frames, after which the frame
    // reference is no longer valid.
    Push(path, &file.where);
}

std::string Preprocessor::Resolve(const std::string& name, const Frame& from,
                                  const Location& where) const {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    if (fs::path(name).is_absolute()) {
        candidates.emplace_back(name);
    } else {
        // The first match wins, so a file beside the including one hides a file of the same name
        // in the include directories.
        candidates.push_back(fs::path(from.path).parent_path() / name);
        for (const auto& dir : includeDirs_) candidates.push_back(fs::path(dir) / name);
    }
    for (const auto& c : candidates) {
        std::error_code ec;
        // The error_code form makes an unreadable candidate count as absent instead of throwing.
        // From "res/app.rc", "../inc/ids.h" gives "res/../inc/ids.h", returned as "inc/ids.h".
        if (fs::is_regular_file(c, ec)) return c.lexically_normal().string();
    }
    throw Error(where, "cannot find include file '" + name + "'");
}

std::string Preprocessor::ReadDataFile(const std::string& name, const Location& where) {
    Frame from;
    // Resolve uses only the path of the frame. It comes from the statement's position and not from
    // stack_, whose top may have changed if a token was peeked past the end of the file.
    from.path = where.file;
    std::string path = Resolve(name, from, where);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(where, "cannot read '" + path + "'");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    filesRead_.push_back(path);
    return bytes.str();
}

const Define* Preprocessor::FindDefine(const std::string& name) const {
    auto found = defines_.find(name);
    return found == defines_.end() ? nullptr : &found->second;
}

}  // namespace rc
