// The DIALOG statement of resource scripts:
//   name DIALOG [memory options] x, y, cx, cy
//   [STYLE style] [CAPTION "text"] [FONT points, "face"] [CLASS class] [MENU name]
//   BEGIN control ... END
// with the controls
//   CONTROL "text", id, class, style, x, y, cx, cy
//   LTEXT|RTEXT|CTEXT|PUSHBUTTON|DEFPUSHBUTTON|CHECKBOX|AUTOCHECKBOX|RADIOBUTTON|AUTORADIOBUTTON|
//   GROUPBOX "text", id, x, y, cx, cy [, style]
//   EDITTEXT|LISTBOX|COMBOBOX|SCROLLBAR id, x, y, cx, cy [, style]
//   ICON name, id, x, y [, cx, cy [, style]]
// A style is terms joined by |, each a number expression or NOT and one: plain terms are added to
// the statement's default style and NOT terms taken from it (a dialog's STYLE replaces its
// default). Every control is WS_CHILD | WS_VISIBLE. A list box or combo box (by statement or by
// CONTROL class) may be followed by its initial strings: BEGIN "one"[,] "two" ... END.
#include <cctype>

#include "platform/res/template_codec.h"
#include "platform/user/winstyles.h"
#include "tools/rc/parser.h"

namespace rc {
namespace {

// Turns one DIALOG statement into a DialogTemplate, encodes it and hands the bytes to model_.
// ParseDialog takes tokens from in_ in grammar order: position and size, then the options, then
// one ParseControl call per control, which appends to the dialog's item list. The small helpers
// share in_, so each has to leave it just behind what it read. An error in the statement is thrown
// before AddResource, so a half-read dialog does not reach the model.
std::string UpperName(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Decides which operands ParseControl reads: Text starts with a string, NoText with the id, Icon
// with a name or id and may leave out its size, and Control gives its class and style before the
// coordinates.
enum class Shape { Text, NoText, Icon, Control };

struct ControlKind {
    const char* keyword;
    Shape shape;
    // Empty for CONTROL, whose class comes from the statement.
    const char* className;
    // Joined to kControlBaseStyle by ParseControl, which is why the rows leave out WS_CHILD and
    // WS_VISIBLE.
    DWORD style;
};

const ControlKind kControls[] = {
    {"CONTROL", Shape::Control, "", 0},
    {"LTEXT", Shape::Text, "STATIC", SS_LEFT | WS_GROUP},
    {"RTEXT", Shape::Text, "STATIC", SS_RIGHT | WS_GROUP},
    {"CTEXT", Shape::Text, "STATIC", SS_CENTER | WS_GROUP},
    {"PUSHBUTTON", Shape::Text, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", Shape::Text, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"CHECKBOX", Shape::Text, "BUTTON", BS_CHECKBOX | WS_TABSTOP},
    {"AUTOCHECKBOX", Shape::Text, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP},
    {"RADIOBUTTON", Shape::Text, "BUTTON", BS_RADIOBUTTON},
    {"AUTORADIOBUTTON", Shape::Text, "BUTTON", BS_AUTORADIOBUTTON},
    {"GROUPBOX", Shape::Text, "BUTTON", BS_GROUPBOX},
    {"EDITTEXT", Shape::NoText, "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP},
    {"LISTBOX", Shape::NoText, "LISTBOX", LBS_NOTIFY | WS_BORDER | WS_VSCROLL},
    {"COMBOBOX", Shape::NoText, "COMBOBOX", CBS_SIMPLE | WS_TABSTOP},
    {"SCROLLBAR", Shape::NoText, "SCROLLBAR", SBS_HORZ},
    {"ICON", Shape::Icon, "STATIC", SS_ICON},
};

// Must stay in capitals: ParseControl compares them with the result of UpperName.
const char* const kStandardClasses[] = {"BUTTON",  "EDIT",     "STATIC",
                                        "LISTBOX", "COMBOBOX", "SCROLLBAR"};

constexpr DWORD kDialogDefaultStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD kControlBaseStyle = WS_CHILD | WS_VISIBLE;

}  // namespace

void Parser::ExpectComma(const char* after) {
    Token t = in_.Next();
    if (!t.IsPunct(','))
        throw Error(t.where,
                    std::string("expected ',' after ") + after + ", found " + t.Describe());
}

// Leaves in_ untouched when no comma is next, so callers can use the result to tell whether an
// optional operand follows.
bool Parser::SkipComma() {
    if (!in_.Peek().IsPunct(',')) return false;
    in_.Next();
    return true;
}

short Parser::ParseCoordinate(const char* what) {
    Location at = in_.Peek().where;
    Value v = ParseExpression(in_, 0);
    // The cast restores the sign of the unsigned 32-bit value: -5 arrives as 0xFFFFFFFB and
    // becomes -5 again, while 40000 stays 40000 and is refused below.
    auto s = static_cast<std::int32_t>(v.value);
    if (s < -32768 || s > 32767)
        throw Error(at, std::string(what) + " " + std::to_string(s) + " is out of range");
    return static_cast<short>(s);
}

DWORD Parser::ParseStyle(DWORD base) {
    DWORD style = base;
    for (;;) {
        bool negate = false;
        if (in_.Peek().IsKeyword("NOT")) {
            in_.Next();
            negate = true;
        }
        // ParseAnd stops before a |, which leaves that operator to separate the terms here; a full
        // expression would swallow it and a later NOT would not be seen.
        DWORD term = ParseAnd(in_, 0).value;
        // Terms apply from left to right, so the last one to touch a bit wins. With EDITTEXT's
        // default 0x50810000, the style NOT WS_BORDER clears 0x00800000 and gives 0x50010000.
        style = negate ? (style & ~term) : (style | term);
        if (!in_.Peek().IsPunct('|')) return style;
        in_.Next();
    }
}

// A name as a resource reference: an identifier not #defined or a string is a name; a number
// or a #defined id is an id.
ResourceRef Parser::ParseRef(const char* what) {
    Token t = in_.Next();
    ResourceRef ref;
    // A string is taken as a name even when it spells a number; ParseName decides for identifiers
    // and numbers.
    if (t.kind == TokenKind::String) {
        ref.name = t.text;
    } else if (t.kind == TokenKind::Identifier || t.kind == TokenKind::Number) {
        ResourceName name = ParseName(t);
        ref.id = name.id;
        ref.name = name.name;
    } else {
        throw Error(t.where, std::string("expected ") + what + ", found " + t.Describe());
    }
    return ref;
}

void Parser::ParseDialog(ResourceName name, const Location& where) {
    SkipMemoryOptions();
    DialogTemplate dialog;
    dialog.style = kDialogDefaultStyle;
    dialog.x = ParseCoordinate("x");
    ExpectComma("x");
    dialog.y = ParseCoordinate("y");
    ExpectComma("y");
    dialog.cx = ParseCoordinate("width");
    ExpectComma("width");
    dialog.cy = ParseCoordinate("height");
    // Kept apart from the text so that CAPTION "" still counts as a caption.
    bool captioned = false;
    for (;;) {
        const Token& t = in_.Peek();
        if (t.IsKeyword("BEGIN") || t.IsPunct('{')) break;
        // A copy, because the option's operands are read from in_ next and the errors below still
        // need its position.
        Token option = in_.Next();
        if (option.IsKeyword("STYLE")) {
            // Starting from 0 drops kDialogDefaultStyle, so here a NOT term can only clear bits
            // set earlier in the same STYLE.
            dialog.style = ParseStyle(0);
        } else if (option.IsKeyword("CAPTION")) {
            dialog.caption = ParseString();
            captioned = true;
        } else if (option.IsKeyword("FONT")) {
            dialog.pointSize = ParseWord("point size", false);
            ExpectComma("the point size");
            dialog.faceName = ParseString();
        } else if (option.IsKeyword("CLASS")) {
            ResourceRef cls = ParseRef("a class name");
            // Both a plain number and an identifier #defined as one end up here as ids.
            if (cls.IsId()) throw Error(option.where, "a dialog class must be a name");
            dialog.className = cls.name;
        } else if (option.IsKeyword("MENU")) {
            dialog.menu = ParseRef("a menu name");
        } else {
            throw Error(option.where,
                        "expected a DIALOG option or BEGIN, found " + option.Describe());
        }
    }
    // Added after the loop because a STYLE that follows CAPTION or FONT assigns the whole style
    // and would wipe these bits.
    if (captioned) dialog.style |= WS_CAPTION;
    if (dialog.pointSize) dialog.style |= DS_SETFONT;
    ExpectBegin("DIALOG");
    while (!AtEnd()) {
        Token keyword = in_.Next();
        ParseControl(keyword, dialog.items);
    }
    Resource resource;
    resource.type = kTypeDialog;
    resource.name = std::move(name);
    resource.where = where;
    resource.data = qvres::EncodeDialog(dialog);
    model_.AddResource(std::move(resource));
}

void Parser::ParseControl(const Token& keyword, std::vector<DialogItemTemplate>& items) {
    const ControlKind* kind = nullptr;
    for (const auto& k : kControls) {
        if (keyword.IsKeyword(k.keyword)) kind = &k;
    }
    if (!kind)
        throw Error(keyword.where,
                    "expected a control statement or END, found " + keyword.Describe());
    DialogItemTemplate item;
    item.className = kind->className;
    item.style = kControlBaseStyle | kind->style;
    const std::string what = kind->keyword;

    if (kind->shape == Shape::Text || kind->shape == Shape::Control) {
        item.text = ParseString();
        ExpectComma("the text");
    } else if (kind->shape == Shape::Icon) {
        ResourceRef icon = ParseRef("an icon name");
        // The text field holds only a string, so a numeric icon id is written into it as # and
        // decimal digits: id 101 becomes "#101".
        item.text = icon.IsId() ? "#" + std::to_string(icon.id) : icon.name;
        ExpectComma("the icon name");
    }
    Location idAt = in_.Peek().where;
    Value id = ParseExpression(in_, 0);
    // Ids may be written unsigned or negative. 65535 passes, and -1 (0xFFFFFFFF) passes and is
    // stored as 0xFFFF; 65536 and -32769 (0xFFFF7FFF) fall in the gap and are refused.
    if (id.value > 0xFFFF && id.value < 0xFFFF8000u)
        throw Error(idAt, "control id " + std::to_string(id.value) + " does not fit in 16 bits");
    item.id = static_cast<WORD>(id.value);
    ExpectComma("the id");
    if (kind->shape == Shape::Control) {
        ResourceRef cls = ParseRef("a class name");
        if (cls.IsId()) throw Error(idAt, "a control class must be a name");
        std::string upper = UpperName(cls.name);
        item.className = cls.name;
        // Standard names are stored in capitals, so "listbox" becomes "LISTBOX" and passes the
        // exact comparison for initial strings below. Other class names keep their spelling.
        for (const char* standard : kStandardClasses) {
            if (upper == standard) item.className = upper;
        }
        ExpectComma("the class");
        // The base is only WS_CHILD | WS_VISIBLE, even if the class is a standard one: CONTROL
        // gets none of the defaults in kControls.
        item.style = ParseStyle(kControlBaseStyle);
        ExpectComma("the style");
    }
    item.x = ParseCoordinate("x");
    ExpectComma("x");
    item.y = ParseCoordinate("y");
    if (kind->shape == Shape::Icon) {
        // Width and height come together or not at all, and a style can follow only when both are
        // present. Without them cx and cy keep the values item was created with.
        if (SkipComma()) {
            item.cx = ParseCoordinate("width");
            ExpectComma("width");
            item.cy = ParseCoordinate("height");
            if (SkipComma()) item.style = ParseStyle(item.style);
        }
    } else {
        ExpectComma("y");
        item.cx = ParseCoordinate("width");
        ExpectComma("width");
        item.cy = ParseCoordinate("height");
        // CONTROL has already read its style, so a comma after its height is left in in_ and
        // refused as the start of the next control.
        if (kind->shape != Shape::Control && SkipComma()) item.style = ParseStyle(item.style);
    }

    const Token& next = in_.Peek();
    if (next.IsKeyword("BEGIN") || next.IsPunct('{')) {
        if (item.className != "LISTBOX" && item.className != "COMBOBOX") {
            throw Error(next.where, "only a list box or combo box has initial strings");
        }
        in_.Next();
        // AtEnd must take this inner END; otherwise the loop in ParseDialog would see it and close
        // the dialog early.
        while (!AtEnd()) {
            item.items.push_back(ParseString());
            // The comma is optional, also after the last string.
            SkipComma();
        }
    }
    items.push_back(std::move(item));
}

}  // namespace rc
