// The statement parsers of resource scripts. A script is a sequence of statements:
//   STRINGTABLE [memory options] BEGIN id[,] "text" ... END
//   name TYPE [memory options] ...      with TYPE one of the kinds in the dispatch table
// where BEGIN/END may be written { and }, keywords are matched without case, an id is a number
// expression (numbers, #defined names, parentheses, unary - and ~, binary + - & |), a name is an
// identifier, a number or a #defined id, and adjacent string literals are one string. Each
// resource kind has its own parser in the table (RCDATA now; DIALOG, MENU, ACCELERATORS and the
// file references of BITMAP, ICON and CURSOR slot in beside it).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tools/rc/model.h"
#include "tools/rc/preprocessor.h"

namespace rc {

struct Value {
    std::uint32_t value = 0;
    bool isLong = false;  // an L suffix anywhere in the expression: 32 bits in RCDATA
};

class Parser {
public:
    Parser(Preprocessor& source, Model& model);
    // Parses statements until the end of the script.
    void ParseAll();

private:
    using ResourceParser = void (Parser::*)(ResourceName, const Location&);
    static const std::map<std::string, ResourceParser>& ResourceParsers();

    void ParseStringTable();
    void ParseRcData(ResourceName name, const Location& where);

    ResourceName ParseName(const Token& first);
    void SkipMemoryOptions();
    void ExpectBegin(const char* statement);
    bool AtEnd();  // consumes END or }
    std::string ParseString();
    Value ParseExpression(TokenSource& in, int depth);
    Value ParseOr(TokenSource& in, int depth);
    Value ParseAnd(TokenSource& in, int depth);
    Value ParseSum(TokenSource& in, int depth);
    Value ParseUnary(TokenSource& in, int depth);
    Value DefinedValue(const Token& name, int depth);
    WORD ParseWord(const char* what, bool allowZero);

    Preprocessor& in_;
    Model& model_;
};

}  // namespace rc
