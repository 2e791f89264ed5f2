// The directive layer between the tokenizer and the statement parsers: #include "file" (searched
// beside the including file, then in the include directories), #define NAME value, #undef and
// #pragma once. A C or C++ header (.h .hh .hpp .hxx .c .cc .cpp) is read for its directives only,
// as the Windows compiler does, so that ids can be shared with the program's headers; there any
// other directive (include guards, conditionals) and all other text is skipped. In a script only
// the directives above are allowed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/rc/lexer.h"

namespace rc {

// Anything the parsers read tokens from: the script, or the body of a #define.
class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual const Token& Peek() = 0;
    virtual Token Next() = 0;
};

struct Define {
    std::vector<Token> body;
    Location where;
};

class Preprocessor : public TokenSource {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs);

    // Starts reading a script (an error names the file when it cannot be read).
    void Open(const std::string& path);

    const Token& Peek() override;
    Token Next() override;

    const Define* FindDefine(const std::string& name) const;
    // Reads a file a statement names (a bitmap, icon or cursor), searched as #include searches
    // from the file being read, and adds it to the files read. Fails at where.
    std::string ReadDataFile(const std::string& name, const Location& where);
    // Every file read so far, scripts and includes, for the build's dependency list.
    const std::vector<std::string>& FilesRead() const { return filesRead_; }

private:
    struct Frame {
        std::unique_ptr<Lexer> lexer;
        std::string path;
        bool header = false;
    };

    Token Read();
    void Directive(Frame& frame, const Token& hash);
    void DefineDirective(Frame& frame, const Token& hash);
    void IncludeDirective(Frame& frame, const Token& hash);
    void Push(const std::string& path, const Location* from);
    std::string Resolve(const std::string& name, const Frame& from, const Location& where) const;
    static void SkipLine(Frame& frame);

    std::vector<std::string> includeDirs_;
    std::vector<Frame> stack_;
    std::map<std::string, Define> defines_;
    std::set<std::string> pragmaOnce_;
    std::vector<std::string> filesRead_;
    std::optional<Token> peeked_;
};

}  // namespace rc
