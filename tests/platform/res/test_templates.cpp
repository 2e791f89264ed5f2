// Dialog, menu and accelerator templates and file resources compiled from templates.rc, as the
// run-time lookup decodes them; and the decoder's refusal of damaged bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/res/resource.h"
#include "platform/res/template_codec.h"
#include "platform/res/templates.h"
#include "platform/user/winstyles.h"
#include "tests/platform/res/templates_ids.h"

namespace {

// Base style shared by the rows below. The EDIT row with id 231 spells out WS_CHILD alone, so the
// table also covers a control that does not start visible.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// One expected control, compared field by field with the decoded item. For the SS_ICON rows the
// text is the icon's name, and "#7" is the usual written form of the numeric name 7.
struct ControlCase {
    const char* className;
    const char* text;
    // 0xFFFF is -1 as a WORD, the customary id of a label that nobody addresses.
    WORD id;
    DWORD style;
    short x, y, cx, cy;
    // Start-up strings of a list or combo box, in template order: the LBS_SORT row still expects
    // "pear" first, because sorting is the control's work and not the decoder's.
    std::vector<std::string> items;
};

// Row i is matched with item i of the dialog, so the rows must keep the template's order. A
// control added to the dialog needs its row at the same position.
const ControlCase kControls[] = {
    {"STATIC", "&Find:", 0xFFFF, kChild | SS_LEFT | WS_GROUP, 5, 6, 30, 8, {}},
    {"STATIC", "right", 201, kChild | SS_RIGHT | WS_GROUP, 5, 16, 30, 8, {}},
    {"STATIC", "centre", 202, kChild | SS_CENTER, 5, 26, 30, 8, {}},
    {"EDIT",
     "",
     IDC_EDIT,
     kChild | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
     40,
     4,
     100,
     12,
     {}},
    {"BUTTON", "OK", 1, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 4, 40, 14, {}},
    {"BUTTON", "Cancel", 2, kChild | BS_PUSHBUTTON | WS_DISABLED, 150, 22, 40, 14, {}},
    {"BUTTON", "Check", 210, kChild | BS_CHECKBOX | WS_TABSTOP, 5, 40, 50, 10, {}},
    {"BUTTON", "Auto check", 211, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 5, 50, 50, 10, {}},
    {"BUTTON", "Radio", 212, kChild | BS_RADIOBUTTON, 5, 60, 50, 10, {}},
    {"BUTTON", "Auto radio", 213, kChild | BS_AUTORADIOBUTTON, 5, 70, 50, 10, {}},
    {"BUTTON", "Group", 214, kChild | BS_GROUPBOX, 60, 40, 80, 40, {}},
    {"LISTBOX",
     "",
     IDC_LIST,
     kChild | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | LBS_SORT,
     60,
     82,
     60,
     30,
     {"pear", "apple", "fig"}},
    {"COMBOBOX",
     "",
     221,
     kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
     125,
     82,
     60,
     40,
     {"one-and-a-half", "two"}},
    {"SCROLLBAR", "", 222, kChild | SBS_HORZ, 5, 100, 100, 8, {}},
    {"STATIC", "AppIcon", 223, kChild | SS_ICON, 180, 100, 0, 0, {}},
    {"STATIC", "#7", 224, kChild | SS_ICON, 160, 100, 18, 20, {}},
    {"QvSwatch", "Custom", 230, kChild | WS_BORDER | 0x0003, 110, 100, 20, 10, {}},
    {"EDIT", "", 231, WS_CHILD | ES_MULTILINE, 1, 2, 3, 4, {}},
    {"LISTBOX", "", 232, kChild, 1, 2, 3, 4, {"only"}},
};

TEST(DialogTemplate, HasTheHeaderOptions) {
    const DialogTemplate* d = LoadDialogTemplate(nullptr, MAKEINTRESOURCE(IDD_FULL));
    ASSERT_NE(d, nullptr);
    // DS_SETFONT belongs to the expected style because this dialog names a font; the point size
    // and face name checked below go with that bit.
    EXPECT_EQ(d->style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    EXPECT_EQ(d->x, 10);
    EXPECT_EQ(d->y, 20);
    EXPECT_EQ(d->cx, 200);
    EXPECT_EQ(d->cy, 120);
    EXPECT_EQ(d->caption, "Find Text");
    EXPECT_EQ(d->pointSize, 8);
    EXPECT_EQ(d->faceName, "MS Sans Serif");
    // A menu given by number is found in menu.id, one given by name in menu.name, as the "plain"
    // dialog shows.
    EXPECT_EQ(d->menu.id, IDM_MAIN);
    EXPECT_TRUE(d->className.empty());
    // Compares addresses, not contents: a second lookup must hand back the same decoded object.
    EXPECT_EQ(LoadDialogTemplate(nullptr, MAKEINTRESOURCE(IDD_FULL)), d) << "decoded once";
}

TEST(DialogTemplate, HasEachControlWithItsDefaultsAndStrings) {
    const DialogTemplate* d = LoadDialogTemplate(nullptr, MAKEINTRESOURCE(IDD_FULL));
    ASSERT_NE(d, nullptr);
    // Stops the test on a different count, since the loop indexes the decoded items by the table's
    // length and would run past a shorter list.
    ASSERT_EQ(d->items.size(), std::size(kControls));
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ControlCase& want = kControls[i];
        const DialogItemTemplate& got = d->items[i];
        SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(want.id));
        EXPECT_EQ(got.className, want.className);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.id, want.id);
        // Style bits are easier to tell apart in hex, so both values are printed again that way
        // beside the decimal ones of the macro.
        EXPECT_EQ(got.style, want.style) << std::hex << got.style << " vs " << want.style;
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.items, want.items);
    }
}

TEST(DialogTemplate, ByNameWithClassAndNamedMenuAndDefaultStyle) {
    const DialogTemplate* d = LoadDialogTemplate(nullptr, "plain");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->style, static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU));
    EXPECT_EQ(d->className, "QvDlgClass");
    EXPECT_EQ(d->menu.name, "NamedMenu");
    // Zero stands for no font here, which agrees with the expected style having no DS_SETFONT bit.
    EXPECT_EQ(d->pointSize, 0);
    EXPECT_TRUE(d->items.empty());
}

TEST(DialogTemplate, MissingOrOfAnotherKindIsNull) {
    EXPECT_EQ(LoadDialogTemplate(nullptr, MAKEINTRESOURCE(999)), nullptr);
    // IDM_MAIN exists, but as a menu. The lookup must go by type as well as by id, and answer null
    // instead of decoding a menu as a dialog.
    EXPECT_EQ(LoadDialogTemplate(nullptr, MAKEINTRESOURCE(IDM_MAIN)), nullptr);
    EXPECT_EQ(LoadMenuTemplate(nullptr, MAKEINTRESOURCE(IDD_FULL)), nullptr);
}

TEST(MenuTemplate, HasPopupsItemsAndFlags) {
    const MenuTemplate* m = LoadMenuTemplate(nullptr, MAKEINTRESOURCE(IDM_MAIN));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items.size(), 3u);
    const MenuItemTemplate& file = m->items[0];
    EXPECT_TRUE(file.isPopup);
    EXPECT_EQ(file.text, "&File");
    // Fatal on a wrong count, because the lines below index entries 0 to 4 directly.
    ASSERT_EQ(file.popup.size(), 5u);
    // The tab stays in the text as the divider between the label and its shortcut; the decoder
    // does not split them.
    EXPECT_EQ(file.popup[0].text, "&Open...\tCtrl+O");
    EXPECT_EQ(file.popup[0].id, IDM_OPEN);
    EXPECT_TRUE(file.popup[1].separator);
    EXPECT_TRUE(file.popup[2].checked);
    // Grayed and inactive are separate flags: this entry is checked and grayed at once, yet must
    // not read as inactive.
    EXPECT_TRUE(file.popup[2].grayed);
    EXPECT_FALSE(file.popup[2].inactive);
    // A popup keeps its entries in its own popup list, so menus nest to any depth through the same
    // type; here a popup inside File holds one entry.
    ASSERT_TRUE(file.popup[3].isPopup);
    ASSERT_EQ(file.popup[3].popup.size(), 1u);
    EXPECT_TRUE(file.popup[3].popup[0].inactive);
    EXPECT_TRUE(file.popup[4].menuBreak);
    EXPECT_FALSE(m->items[1].isPopup);
    EXPECT_EQ(m->items[1].id, 105);
    EXPECT_TRUE(m->items[2].help);
    EXPECT_FALSE(m->items[1].help);
}

// One expected accelerator. The virtKey flag decides how key is read: as a virtual-key code when
// true, as a character code when false.
struct AccelCase {
    WORD key, cmd;
    bool virtKey, shift, control, alt, noInvert;
};

TEST(AcceleratorTemplate, HasEachEntry) {
    // The first row is Ctrl+O as a character: 'O' is 79, and 79 - 64 gives control character 15.
    // The control flag stays false there because the key value already carries it, unlike the 'X'
    // row, which uses a virtual key with shift and control flags.
    const AccelCase want[] = {
        {15, IDM_OPEN, false, false, false, false, false},
        {'q', 104, false, false, false, false, true},
        {VK_F1, 106, true, false, false, false, false},
        {'X', 107, true, true, true, false, false},
        {VK_DELETE, 108, true, false, false, true, false},
    };
    const AcceleratorTemplate* t = LoadAcceleratorTemplate(nullptr, MAKEINTRESOURCE(IDA_MAIN));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->entries.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const AcceleratorEntry& e = t->entries[i];
        EXPECT_EQ(e.key, want[i].key);
        EXPECT_EQ(e.cmd, want[i].cmd);
        EXPECT_EQ(e.virtKey, want[i].virtKey);
        EXPECT_EQ(e.shift, want[i].shift);
        EXPECT_EQ(e.control, want[i].control);
        EXPECT_EQ(e.alt, want[i].alt);
        EXPECT_EQ(e.noInvert, want[i].noInvert);
    }
}

TEST(FileResources, HoldTheFilesBytes) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
        std::string bytes;
    };
    // The bitmap bytes need their explicit length, 2 + 3 + 6 = 11, because a plain C string would
    // end at the zero after "BM". That zero and the 0xFF byte show that the data passes through
    // unchanged.
    const Case cases[] = {
        {MAKEINTRESOURCE(IDB_LOGO), RT_BITMAP, std::string("BM\0\1\xFFpixels", 11)},
        {"appicon", RT_ICON, "ICONDATA"},
        {MAKEINTRESOURCE(5), RT_CURSOR, "ICONDATA"},
    };
    for (const auto& c : cases) {
        HRSRC res = FindResource(nullptr, c.name, c.type);
        ASSERT_NE(res, nullptr);
        // The size must match exactly, and a mismatch is fatal because the comparison below reads
        // that many bytes from the resource.
        ASSERT_EQ(SizeofResource(nullptr, res), c.bytes.size());
        const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
        EXPECT_EQ(std::string(data, c.bytes.size()), c.bytes);
    }
    // The same id exists as a bitmap, so this null comes from the type alone.
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(IDB_LOGO), RT_ICON), nullptr);
}

TEST(TemplateCodec, RejectsTruncatedAndTrailingBytes) {
    DialogTemplate d;
    d.caption = "c";
    d.items.push_back(DialogItemTemplate{"EDIT", "t", 3, 0, 1, 2, 3, 4, {"a"}});
    std::string bytes = qvres::EncodeDialog(d);
    DialogTemplate out;
    // The whole encoding must decode first, otherwise the refusals below would prove nothing.
    ASSERT_TRUE(qvres::DecodeDialog(bytes.data(), bytes.size(), &out));
    EXPECT_EQ(out.items.at(0).items, std::vector<std::string>{"a"});
    // Tries each proper prefix, from no bytes at all to one byte short, so a cut inside any field
    // has to be noticed.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(qvres::DecodeDialog(bytes.data(), n, &out)) << n;
    }
    std::string longer = bytes + "x";
    EXPECT_FALSE(qvres::DecodeDialog(longer.data(), longer.size(), &out));
    // These bytes are complete, but they encode an empty menu; the dialog decoder must tell the
    // kinds apart.
    std::string menu = qvres::EncodeMenu(MenuTemplate{});
    EXPECT_FALSE(qvres::DecodeDialog(menu.data(), menu.size(), &out));
}

}  // namespace
