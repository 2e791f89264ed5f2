// The statement parsers of resource scripts. A script is a sequence of statements:
//   STRINGTABLE [memory options] BEGIN id[,] "text" ... END
//   name TYPE [memory options] ...      with TYPE one of the kinds in the dispatch table
// where BEGIN/END may be written { and }, keywords are matched without case, an id is a number
// expression (numbers, #defined names, parentheses, unary - and ~, binary + - & |), a name is an
// identifier, a number or a #defined id, and adjacent string literals are one string. Each
// resource kind has its own parser in the table: RCDATA, DIALOG, MENU and ACCELERATORS (whose
// forms are in parser_dialog.cpp and parser_menu.cpp), VERSIONINFO (parser_version.cpp), and the
// file references BITMAP, ICON and CURSOR (name BITMAP "file": the file's bytes are the resource).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/res/templates.h"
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
    void ParseDialog(ResourceName name, const Location& where);
    void ParseMenu(ResourceName name, const Location& where);
    void ParseAccelerators(ResourceName name, const Location& where);
    void ParseBitmap(ResourceName name, const Location& where);
    void ParseIcon(ResourceName name, const Location& where);
    void ParseCursor(ResourceName name, const Location& where);
    void ParseFileReference(WORD type, ResourceName name, const Location& where);
    void ParseVersionInfo(ResourceName name, const Location& where);
    // The blocks and values of a version block up to its END (parser_version.cpp).
    std::vector<std::string> ParseVersionChildren(int depth);

    // Dialog pieces (parser_dialog.cpp).
    void ParseControl(const Token& keyword, std::vector<DialogItemTemplate>& items);
    DWORD ParseStyle(DWORD base);
    short ParseCoordinate(const char* what);
    void ExpectComma(const char* after);
    bool SkipComma();
    ResourceRef ParseRef(const char* what);
    // Menu pieces (parser_menu.cpp).
    void ParseMenuItems(std::vector<MenuItemTemplate>& items, int depth);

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
