// The MENU and ACCELERATORS statements of resource scripts:
//   name MENU [memory options] BEGIN item ... END
//     item: MENUITEM "text", id [[,] flag ...] | MENUITEM SEPARATOR |
//           POPUP "text" [[,] flag ...] BEGIN item ... END
//     flag: CHECKED GRAYED INACTIVE MENUBREAK HELP
//   name ACCELERATORS [memory options] BEGIN event, id [, option ...] ... END
//     event: "c" (the character), "^C" (Control and the letter: the control character), or a
//            number expression (a character code, or with VIRTKEY a virtual key such as VK_F1)
//     option: ASCII VIRTKEY NOINVERT SHIFT CONTROL ALT (SHIFT and CONTROL need VIRTKEY)
#include <cctype>

#include "platform/res/template_codec.h"
#include "tools/rc/parser.h"

namespace rc {
namespace {

// Reads MENU and ACCELERATORS statements into template structures, which are encoded and added to
// model_ once the closing END has been reached. ParseMenuItems calls itself for each pop-up, so
// the nested item lists mirror the nesting of the script, and this limit bounds the recursion. An
// accelerator is read key first and options last, so its checks wait until the whole entry is
// known.
constexpr int kMaxMenuDepth = 16;

// Reads the flags after an item; true when one was read.
bool MenuFlag(const Token& t, MenuItemTemplate& item) {
    // Only sets the field and does not advance in_: the token may be one the caller has merely
    // peeked at, and the caller takes it after a match.
    if (t.IsKeyword("CHECKED"))
        item.checked = true;
    else if (t.IsKeyword("GRAYED"))
        item.grayed = true;
    else if (t.IsKeyword("INACTIVE"))
        item.inactive = true;
    else if (t.IsKeyword("MENUBREAK"))
        item.menuBreak = true;
    else if (t.IsKeyword("HELP"))
        item.help = true;
    else
        return false;
    return true;
}

}  // namespace

void Parser::ParseMenu(ResourceName name, const Location& where) {
    SkipMemoryOptions();
    ExpectBegin("MENU");
    MenuTemplate menu;
    ParseMenuItems(menu.items, 0);
    Resource resource;
    resource.type = kTypeMenu;
    resource.name = std::move(name);
    resource.where = where;
    resource.data = qvres::EncodeMenu(menu);
    model_.AddResource(std::move(resource));
}

// After BEGIN: items up to and including END.
void Parser::ParseMenuItems(std::vector<MenuItemTemplate>& items, int depth) {
    while (!AtEnd()) {
        Token keyword = in_.Next();
        MenuItemTemplate item;
        if (keyword.IsKeyword("MENUITEM")) {
            // A separator has no text, id or flags, so it is stored at once and skips the flag
            // loop.
            if (in_.Peek().IsKeyword("SEPARATOR")) {
                in_.Next();
                item.separator = true;
                items.push_back(std::move(item));
                continue;
            }
            item.text = ParseString();
            ExpectComma("the item text");
            item.id = ParseWord("command id", true);
        } else if (keyword.IsKeyword("POPUP")) {
            item.isPopup = true;
            item.text = ParseString();
        } else {
            throw Error(keyword.where,
                        "expected MENUITEM, POPUP or END, found " + keyword.Describe());
        }
        for (;;) {
            // A comma commits to a flag, so anything else after it is an error. Without a comma an
            // unknown token just ends the flags and stays in in_ for the next item, BEGIN or END.
            if (in_.Peek().IsPunct(',')) {
                in_.Next();
                Token flag = in_.Next();
                if (!MenuFlag(flag, item))
                    throw Error(flag.where, "unknown menu flag " + flag.Describe());
            } else if (MenuFlag(in_.Peek(), item)) {
                in_.Next();
            } else {
                break;
            }
        }
        if (item.isPopup) {
            // Checked before the recursive call. The top level has depth 0, so fifteen pop-ups can
            // be nested (the innermost items have depth 15) and a sixteenth is refused.
            if (depth + 1 >= kMaxMenuDepth) throw Error(keyword.where, "pop-ups nested too deeply");
            ExpectBegin("POPUP");
            ParseMenuItems(item.popup, depth + 1);
        }
        items.push_back(std::move(item));
    }
}

void Parser::ParseAccelerators(ResourceName name, const Location& where) {
    SkipMemoryOptions();
    ExpectBegin("ACCELERATORS");
    AcceleratorTemplate table;
    while (!AtEnd()) {
        AcceleratorEntry entry;
        // Taken before the key is read, so the checks after the options still point at the start
        // of the entry.
        Location at = in_.Peek().where;
        std::string text;
        bool isString = in_.Peek().kind == TokenKind::String;
        bool caret = false;
        if (isString) {
            text = ParseString();
            // A lone "^" has size 1 and is therefore the ordinary character, not a control prefix.
            if (text.size() == 2 && text[0] == '^') {
                caret = true;
                unsigned char c =
                    static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[1])));
                // The characters from @ to _ are the 32 that map to codes 0 to 31. "^c" is raised
                // to C (67), less @ (64), which gives 3.
                if (c < '@' || c > '_') throw Error(at, "\"" + text + "\" is no control character");
                entry.key = static_cast<WORD>(c - '@');
            } else if (text.size() == 1) {
                // Going through unsigned char keeps bytes above 127 positive; 0xE9 becomes 233 and
                // is not sign-extended.
                entry.key = static_cast<unsigned char>(text[0]);
            } else {
                throw Error(at, "an accelerator's key is one character or ^ and a letter, not \"" +
                                    text + "\"");
            }
        } else {
            entry.key = ParseWord("key", false);
        }
        ExpectComma("the key");
        entry.cmd = ParseWord("command id", true);
        // Serves only to detect a clash with VIRTKEY; ASCII is the default and is not stored in
        // the entry.
        bool ascii = false;
        while (SkipComma()) {
            Token option = in_.Next();
            if (option.IsKeyword("VIRTKEY"))
                entry.virtKey = true;
            else if (option.IsKeyword("ASCII"))
                ascii = true;
            else if (option.IsKeyword("NOINVERT"))
                entry.noInvert = true;
            else if (option.IsKeyword("SHIFT"))
                entry.shift = true;
            else if (option.IsKeyword("CONTROL"))
                entry.control = true;
            else if (option.IsKeyword("ALT"))
                entry.alt = true;
            else
                throw Error(option.where, "unknown accelerator option " + option.Describe());
        }
        // These checks have to follow the option loop, as the options may come in any order: SHIFT
        // before VIRTKEY is as good as after it. ALT is accepted with either kind of key.
        if (ascii && entry.virtKey)
            throw Error(at, "an accelerator cannot be both ASCII and VIRTKEY");
        if (!entry.virtKey && (entry.shift || entry.control)) {
            throw Error(at, "SHIFT and CONTROL need VIRTKEY");
        }
        if (entry.virtKey && caret) throw Error(at, "a VIRTKEY accelerator cannot use ^");
        if (entry.virtKey && isString) {
            // Virtual key codes for letters are those of the capitals, so "a" with VIRTKEY becomes
            // 65. The caret form was refused just above, so text holds exactly one character here.
            entry.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(text[0])));
        }
        table.entries.push_back(entry);
    }
    Resource resource;
    resource.type = kTypeAccelerator;
    resource.name = std::move(name);
    resource.where = where;
    resource.data = qvres::EncodeAccelerators(table);
    model_.AddResource(std::move(resource));
}

}  // namespace rc
