// The link windows' tests: the program started with a project open whose link database holds
// a small fixture: nodes of every kind (a plain node, an isolated one, video, sound, MIDI, index
// and picture) and links of every type, with reference links in two categories.
#pragma once

#include <string>

#include "app/link_ids.h"
#include "platform/testing/scripted_user.h"
#include "tests/app/shell_fixture.h"

namespace shelltest {

class LinkWindowTest : public ShellTest {
protected:
    void SetUp() override;
    QVLNKHANDLE Link() const { return Doc()->link_.GetHandle(); }
    LONG TypeOf(const char* hotword) const { return QVLNKGETHOTWORDLINKTYPE(Link(), hotword); }
    // The hotword's link as "type target flags".
    std::string LinkOf(const char* hotword) const;
    // The reference link of a source as "category: node node; category: node".
    std::string ReferencesOf(int kind, const char* source) const;

    static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
    static std::string Text(HWND dialog, int id);
    // Types into a combo box's edit as a person does.
    static void TypeIntoCombo(HWND dialog, int id, const std::string& text);
};

}  // namespace shelltest
