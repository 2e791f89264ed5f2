// A scripted person at the keyboard for tests. It installs itself as the User while it lives and
// answers message boxes from its script, in order: ExpectBox("Save changes", IDYES) answers Yes to
// the next box when its text contains "Save changes". A box the script does not expect fails the
// test with its caption and text and is answered Cancel, so a test never hangs on a question;
// expected boxes that were never asked fail the test when the scripted user is destroyed.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace qvtest {

class ScriptedUser : public User {
public:
    struct Box {
        HWND owner;
        std::string text, caption;
        UINT type;
    };

    ScriptedUser();
    ~ScriptedUser() override;
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // The next box asked must contain textContains in its text; it is answered with answer,
    // which must be one of its buttons.
    ScriptedUser& ExpectBox(std::string textContains, int answer);

    // Every box asked, scripted or not, in order.
    const std::vector<Box>& Asked() const { return asked_; }

    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override;

private:
    struct Expected {
        std::string textContains;
        int answer;
    };

    std::deque<Expected> expected_;
    std::vector<Box> asked_;
    User* previous_;
};

}  // namespace qvtest
