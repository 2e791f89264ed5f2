// The wizard framework through a four-page test wizard whose pages record their hooks: a table of
// Next, Back and Cancel sequences with hooks refusing, giving the hook order, the history, the
// page shown and the buttons; the results of Finish, Cancel and a wizard that cannot be made;
// the commands of a page's own controls; the layout and painting, and a picture of the window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "designers/wizard.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/profile.h"
#include "platform/testing/reference_image.h"
#include "platform/user/window.h"
#include "tests/designers/test_designers_ids.h"
#include "tests/foundation/ui/ui_fixture.h"

namespace {

using qvtest::ScriptedUser;

// Each test registers a callback with WhenDialog and then calls DoModal, which returns only once
// the callback has ended the run. The callback clicks the wizard's buttons and copies out what
// must be seen while the window exists; the checks on the result and the log follow after DoModal.
// The pages write to a log that belongs to the wizard and take their answers from the wizard's
// map, so one ordered list shows what the pages and the wizard were asked. A callback has to end
// with a click or message that closes the wizard.
constexpr const char* kCaption = "Test Wizard";
constexpr UINT kPanelBitmap = 242;

// The page holds only pointers to the wizard's log and answers, so both must outlive it. The log
// is shared, which is why each entry starts with the page's index.
class RecordingPage : public CWizardPage {
public:
    RecordingPage(UINT templateId, int index, std::vector<std::string>* log,
                  const std::map<std::string, BOOL>* answers)
        : CWizardPage(templateId), index_(index), log_(log), answers_(answers) {}

    BOOL OnSetActive() override { return Hook("SetActive"); }
    BOOL OnBackActive() override { return Hook("BackActive"); }
    BOOL OnWizardNext() override { return Hook("Next"); }
    BOOL OnWizardBack() override { return Hook("Back"); }

    void OnPress() { log_->push_back(std::to_string(index_) + ":Press"); }
    const MessageMap& GetMessageMap() const override {
        // The map is built once for all pages. The base map is handed in so that the commands
        // CWizardPage handles still work beside the test button.
        static const MessageMap map(CWizardPage::GetMessageMap(),
                                    {OnCommand(IDC_TEST_BUTTON, &RecordingPage::OnPress)});
        return map;
    }

private:
    // The call is logged before its answer is looked up, so a hook that refuses still leaves an
    // entry. With answers {"1:SetActive", FALSE}, page 1 logs "1:SetActive" and returns FALSE; an
    // entry not in the map answers TRUE.
    BOOL Hook(const std::string& name) {
        std::string entry = std::to_string(index_) + ":" + name;
        log_->push_back(entry);
        auto it = answers_->find(entry);
        return it == answers_->end() ? TRUE : it->second;
    }
    int index_;
    std::vector<std::string>* log_;
    // Looked up anew at each call, so a test may fill the wizard's map after the pages have been
    // made.
    const std::map<std::string, BOOL>* answers_;
};

// Four recording pages; next[i], when set, is what GetNextPage answers on page i.
class TestWizard : public CWizard {
public:
    explicit TestWizard(CWnd* parent, UINT bitmap = kPanelBitmap,
                        std::vector<UINT> templates = {IDD_TEST_PAGE0, IDD_TEST_PAGE1,
                                                       IDD_TEST_PAGE2, IDD_TEST_PAGE3})
        : CWizard("TestWizard", kCaption, bitmap, parent) {
        for (UINT t : templates) {
            // The index is taken from the size before the page is added, so the first page is 0,
            // the second 1. It matches the order of the AddPage calls, as the log entries and the
            // keys of next rely on.
            pages_.push_back(std::make_unique<RecordingPage>(t, static_cast<int>(pages_.size()),
                                                             &log, &answers));
            // AddPage gets a plain pointer; the page stays owned by pages_.
            AddPage(pages_.back().get());
        }
    }
    // The override is keyed by the page being left: {0, 2} goes from page 0 straight to page 2,
    // and {1, 1} stays on page 1. Without an entry the framework's own choice stands.
    int GetNextPage() override {
        auto it = next.find(GetCurrentIndex());
        return it == next.end() ? CWizard::GetNextPage() : it->second;
    }
    void OnCancel() override {
        // Set before the base call, so the callback can tell after its click that the run is
        // already over and must not be ended again.
        ended = true;
        CWizard::OnCancel();
    }
    void OnNext() override {
        // Next on the last page is Finish, which ends the run. The index is read before the base
        // call, while it still names the page that was clicked on.
        if (GetCurrentIndex() == GetPageCount() - 1) ended = true;
        CWizard::OnNext();
    }
    void OnEditChange() { log.push_back("wizard:EditChange"); }
    void OnPress() { log.push_back("wizard:Press"); }
    const MessageMap& GetMessageMap() const override {
        // The button has the same id here as in the page's map. An entry "wizard:Press" would
        // therefore show that a press the page should have handled went on to the wizard; the edit
        // control is mapped here alone.
        static const MessageMap map(CWizard::GetMessageMap(),
                                    {OnNotify(IDC_TEST_EDIT, EN_CHANGE, &TestWizard::OnEditChange),
                                     OnCommand(IDC_TEST_BUTTON, &TestWizard::OnPress)});
        return map;
    }

    std::vector<std::string> log;
    std::map<std::string, BOOL> answers;
    std::map<int, int> next;
    bool ended = false;

private:
    // Declared after log and answers, so the pages are destroyed before the two members they point
    // to.
    std::vector<std::unique_ptr<RecordingPage>> pages_;
};

struct Buttons {
    std::string nextText;
    bool back, next, cancel;  // enabled
};

// Entries are separated by one space with none in front, and an empty list gives an empty string,
// so a whole hook order compares as one text.
std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : " ") + s;
    return out;
}

std::string Join(const std::vector<short>& items) {
    std::string out;
    for (short s : items) out += (out.empty() ? "" : " ") + std::to_string(s);
    return out;
}

// Has to be called while the wizard's window exists. The comparisons with FALSE turn each BOOL
// into a bool, since the braces do not accept a narrowing int.
Buttons ReadButtons(HWND h) {
    char text[32] = {};
    GetWindowText(GetDlgItem(h, CWizard::kNextId), text, sizeof text);
    return {text, IsWindowEnabled(GetDlgItem(h, CWizard::kBackId)) != FALSE,
            IsWindowEnabled(GetDlgItem(h, CWizard::kNextId)) != FALSE,
            IsWindowEnabled(GetDlgItem(h, CWizard::kCancelId)) != FALSE};
}

RECT ChildRect(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // A RECT is two POINTs in a row, left with top and right with bottom, so each corner is
    // converted in place from screen to client coordinates.
    ScreenToClient(parent, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(parent, reinterpret_cast<POINT*>(&r.right));
    return r;
}

using WizardTest = uitest::UiTest;

// The history, position, page shown and buttons are those after the actions and before the closing
// click; the result and the hooks are those of the whole run.
struct SequenceCase {
    const char* what;
    std::map<std::string, BOOL> answers;
    std::map<int, int> next;
    const char* actions;  // N Next, B Back, C Cancel
    const char* hooks;
    const char* history;
    // position is an index into the history, shown the index of a page. They differ once a page is
    // skipped or repeated: with history "0 1 1" and position 2 the page shown is 1.
    int position, shown;
    Buttons buttons;
    int result;  // after the sequence, Cancel when it is enabled, else Finish
};

TEST_F(WizardTest, SequencesOfNextBackAndCancel) {
    const Buttons first{"Next >", false, true, true}, middle{"Next >", true, true, true};
    // The last page disables Back and Cancel, so a run that has reached it is ended with Finish
    // and answers 1 instead of 2.
    const Buttons last{"&Finish", false, true, false};
    // Back lowers the position but keeps the later entries: after NNB the history is still "0 1 2"
    // with position 1. Next writes behind the position: in NBN with {0, 2} the history is "0 2",
    // Back returns to position 0, and the second Next writes 2 at position 1 again. A refusal
    // leaves history and position as they were.
    const SequenceCase cases[] = {
        {"Next twice",
         {},
         {},
         "NN",
         "0:Next 1:SetActive 1:Next 2:SetActive",
         "0 1 2",
         2,
         2,
         middle,
         2},
        {"Back from the third page",
         {},
         {},
         "NNB",
         "0:Next 1:SetActive 1:Next 2:SetActive 2:Back 1:BackActive",
         "0 1 2",
         1,
         1,
         middle,
         2},
        {"Back from the second page",
         {},
         {},
         "NB",
         "0:Next 1:SetActive 1:Back 0:BackActive",
         "0 1",
         0,
         0,
         first,
         2},
        {"the leaving page refuses Next",
         {{"0:Next", FALSE}},
         {},
         "N",
         "0:Next",
         "0",
         0,
         0,
         first,
         2},
        {"the next page refuses to be shown",
         {{"1:SetActive", FALSE}},
         {},
         "N",
         "0:Next 1:SetActive",
         "0",
         0,
         0,
         first,
         2},
        {"the leaving page refuses Back",
         {{"1:Back", FALSE}},
         {},
         "NB",
         "0:Next 1:SetActive 1:Back",
         "0 1",
         1,
         1,
         middle,
         2},
        {"the earlier page refuses to be shown again",
         {{"0:BackActive", FALSE}},
         {},
         "NB",
         "0:Next 1:SetActive 1:Back 0:BackActive",
         "0 1",
         1,
         1,
         middle,
         2},
        {"the last page",
         {},
         {},
         "NNN",
         "0:Next 1:SetActive 1:Next 2:SetActive 2:Next 3:SetActive",
         "0 1 2 3",
         3,
         3,
         last,
         1},
        {"Finish asks the last page nothing",
         {},
         {},
         "NNNN",
         "0:Next 1:SetActive 1:Next 2:SetActive 2:Next 3:SetActive",
         "0 1 2 3",
         3,
         3,
         last,
         1},
        {"a page skipped forwards is skipped backwards",
         {},
         {{0, 2}},
         "NB",
         "0:Next 2:SetActive 2:Back 0:BackActive",
         "0 2",
         0,
         0,
         first,
         2},
        {"staying adds a history entry",
         {},
         {{1, 1}},
         "NN",
         "0:Next 1:SetActive 1:Next 1:SetActive",
         "0 1 1",
         2,
         1,
         middle,
         2},
        {"Back after staying shows the same page",
         {},
         {{1, 1}},
         "NNB",
         "0:Next 1:SetActive 1:Next 1:SetActive 1:Back 1:BackActive",
         "0 1 1",
         1,
         1,
         middle,
         2},
        {"Next after Back overwrites the history",
         {},
         {{0, 2}},
         "NBN",
         "0:Next 2:SetActive 2:Back 0:BackActive 0:Next 2:SetActive",
         "0 2",
         1,
         2,
         middle,
         2},
        {"Cancel on the second page", {}, {}, "NC", "0:Next 1:SetActive", "0 1", 1, 1, middle, 2},
    };
    for (const SequenceCase& c : cases) {
        // A new wizard for each case, so no log entry or history is carried over from the one
        // before.
        TestWizard wizard(Frame());
        wizard.answers = c.answers;
        wizard.next = c.next;
        Buttons seen{};
        std::vector<short> history;
        int position = -1, shown = -1;
        sandbox_.User().WhenDialog(kCaption, [&](HWND h) {
            for (const char* a = c.actions; *a; ++a)
                ScriptedUser::Click(h, *a == 'N'   ? CWizard::kNextId
                                       : *a == 'B' ? CWizard::kBackId
                                                   : CWizard::kCancelId);
            // Read before the closing click, which could change what is shown. In "NC" and "NNNN"
            // the script itself has ended the run, and the buttons can still be read here because
            // the callback has not returned.
            seen = ReadButtons(h);
            history = wizard.GetHistory();
            position = wizard.GetHistoryPosition();
            shown = wizard.GetCurrentIndex();
            // Cancel closes the wizard where it is enabled; on the last page it is not, and the
            // Next button, now Finish, does it.
            if (!wizard.ended)
                ScriptedUser::Click(h, seen.cancel ? CWizard::kCancelId : CWizard::kNextId);
        });
        EXPECT_EQ(wizard.DoModal(), c.result) << c.what;
        // Compared after the run, so a hook asked by the closing Cancel or Finish would show up as
        // an extra entry.
        EXPECT_EQ(Join(wizard.log), c.hooks) << c.what;
        EXPECT_EQ(Join(history), c.history) << c.what;
        EXPECT_EQ(position, c.position) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(seen.nextText, c.buttons.nextText) << c.what;
        EXPECT_EQ(seen.back, c.buttons.back) << c.what;
        EXPECT_EQ(seen.next, c.buttons.next) << c.what;
        EXPECT_EQ(seen.cancel, c.buttons.cancel) << c.what;
        EXPECT_EQ(wizard.m_hWnd, nullptr) << c.what;
    }
}

TEST_F(WizardTest, TheRunIsReportedWithTemplateZeroAndTheCaption) {
    TestWizard wizard(Frame());
    sandbox_.User().WhenDialog(kCaption,
                               [](HWND h) { ScriptedUser::Click(h, CWizard::kCancelId); });
    EXPECT_EQ(wizard.DoModal(), 2);
    ASSERT_EQ(sandbox_.User().Dialogs().size(), 1u);
    EXPECT_EQ(sandbox_.User().Dialogs()[0].templateId, 0);
    EXPECT_EQ(sandbox_.User().Dialogs()[0].caption, kCaption);
    // Closing the window is a Cancel.
    sandbox_.User().WhenDialog(kCaption, [](HWND h) { SendMessage(h, WM_CLOSE, 0, 0); });
    EXPECT_EQ(wizard.DoModal(), 2);
}

TEST_F(WizardTest, AWizardThatCannotBeMadeAnswersThree) {
    struct Case {
        const char* what;
        UINT bitmap;
        std::vector<UINT> templates;
    } cases[] = {
        {"no bitmap", 9999, {IDD_TEST_PAGE0, IDD_TEST_PAGE1}},
        {"no template for the first page", kPanelBitmap, {IDD_TEST_MISSING, IDD_TEST_PAGE1}},
    };
    for (const Case& c : cases) {
        // No callback is registered, because DoModal is to answer 3 before any dialog is shown;
        // the empty dialog list after the loop confirms it for both cases.
        TestWizard wizard(Frame(), c.bitmap, c.templates);
        EXPECT_EQ(wizard.DoModal(), 3) << c.what;
        EXPECT_EQ(wizard.m_hWnd, nullptr) << c.what;
    }
    EXPECT_TRUE(sandbox_.User().Dialogs().empty());
    // A later page without a template keeps the wizard where it is.
    TestWizard wizard(Frame(), kPanelBitmap, {IDD_TEST_PAGE0, IDD_TEST_MISSING, IDD_TEST_PAGE2});
    int shown = -1;
    sandbox_.User().WhenDialog(kCaption, [&](HWND h) {
        ScriptedUser::Click(h, CWizard::kNextId);
        shown = wizard.GetCurrentIndex();
        ScriptedUser::Click(h, CWizard::kCancelId);
    });
    EXPECT_EQ(wizard.DoModal(), 2);
    EXPECT_EQ(shown, 0);
}

TEST_F(WizardTest, APageHandlesItsOwnControlsBeforeTheWizard) {
    TestWizard wizard(Frame());
    sandbox_.User().WhenDialog(kCaption, [&](HWND h) {
        // The controls are children of the page, not of the wizard, so the clicks and typing go to
        // the page's window.
        HWND page = wizard.GetCurrentPage()->m_hWnd;
        ScriptedUser::Click(page, IDC_TEST_BUTTON);
        ScriptedUser::TypeInto(page, IDC_TEST_EDIT, "x");
        ScriptedUser::Click(h, CWizard::kCancelId);
    });
    EXPECT_EQ(wizard.DoModal(), 2);
    ASSERT_FALSE(wizard.log.empty());
    EXPECT_EQ(wizard.log.front(), "0:Press");
    EXPECT_EQ(std::count(wizard.log.begin(), wizard.log.end(), "wizard:Press"), 0);
    // The page has no entry for the edit control, so its change notice reaches the wizard. The
    // number of notices for one typed character is left open.
    EXPECT_GE(std::count(wizard.log.begin(), wizard.log.end(), "wizard:EditChange"), 1);
}

TEST_F(WizardTest, NextSavesThePositionAndTheNextRunStartsThere) {
    SetScreen(1024, 768);
    TestWizard wizard(Frame());
    sandbox_.User().WhenDialog(kCaption, [&](HWND h) {
        // SWP_NOSIZE makes the two zeros for the size ignored; only the position changes.
        SetWindowPos(h, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ScriptedUser::Click(h, CWizard::kCancelId);
    });
    EXPECT_EQ(wizard.DoModal(), 2);
    EXPECT_EQ(ProfileInt("Dialog Positions", "TestWizardLeft"), -1);  // Cancel saves nothing
    sandbox_.User().WhenDialog(kCaption, [&](HWND h) {
        SetWindowPos(h, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Next saves 40, 50; the Cancel after it ends the run without taking the saved values
        // back.
        ScriptedUser::Click(h, CWizard::kNextId);
        ScriptedUser::Click(h, CWizard::kCancelId);
    });
    EXPECT_EQ(wizard.DoModal(), 2);
    EXPECT_EQ(ProfileInt("Dialog Positions", "TestWizardLeft"), 40);
    EXPECT_EQ(ProfileInt("Dialog Positions", "TestWizardTop"), 50);
    RECT start{};
    sandbox_.User().WhenDialog(kCaption, [&](HWND h) {
        // Read before any click, so this is the position the wizard opened at.
        GetWindowRect(h, &start);
        ScriptedUser::Click(h, CWizard::kCancelId);
    });
    EXPECT_EQ(wizard.DoModal(), 2);
    EXPECT_EQ(start.left, 40);
    EXPECT_EQ(start.top, 50);
}

TEST_F(WizardTest, TheLayoutFollowsTheFirstPageAndTheBitmap) {
    TestWizard wizard(Frame());
    sandbox_.User().WhenDialog(kCaption, [&](HWND h) {
        HWND page0 = wizard.GetCurrentPage()->m_hWnd;
        // Sizes in dialog units. MapDialogRect turns them into pixels by the page's font, and as
        // left and top are 0, right and bottom then serve as width and height.
        RECT page{0, 0, 200, 120}, button{0, 0, 42, 14};
        MapDialogRect(page0, &page);
        MapDialogRect(page0, &button);
        const int margin = 15, bitmapWidth = 96, bitmapHeight = 192;
        RECT window{}, client{};
        GetWindowRect(h, &window);
        GetClientRect(h, &client);
        EXPECT_EQ(window.right - window.left, 2 * margin + bitmapWidth + page.right);
        // Three margins down the window: above the etched line, between line and buttons, and
        // below the buttons. The extra 2 are the line's two pixel rows.
        EXPECT_EQ(window.bottom - window.top,
                  GetSystemMetrics(SM_CYCAPTION) + 3 * margin + page.bottom + button.bottom + 2);

        auto expectAt = [&](HWND child, int x, int y, int w, int hgt, const char* what) {
            RECT r = ChildRect(h, child);
            EXPECT_EQ(r.left, x) << what;
            EXPECT_EQ(r.top, y) << what;
            EXPECT_EQ(r.right - r.left, w) << what;
            EXPECT_EQ(r.bottom - r.top, hgt) << what;
        };
        const int y = page.bottom + 2 * margin + 2, bw = button.right, bh = button.bottom;
        // The buttons are placed from the right edge. With a client width of 500 and buttons 70
        // wide, Cancel is at 500 - 15 - 70 = 415, Next at 330 and Back at 259, one pixel away from
        // Next.
        const int cancelX = client.right - margin - bw, nextX = cancelX - margin - bw;
        expectAt(page0, client.right - page.right, 0, page.right, page.bottom, "page 0");
        expectAt(GetDlgItem(h, CWizard::kCancelId), cancelX, y, bw, bh, "Cancel");
        expectAt(GetDlgItem(h, CWizard::kNextId), nextX, y, bw, bh, "Next");
        expectAt(GetDlgItem(h, CWizard::kBackId), nextX - 1 - bw, y, bw, bh, "Back");

        // The smaller second page is shown with the first page's size.
        ScriptedUser::Click(h, CWizard::kNextId);
        expectAt(wizard.GetCurrentPage()->m_hWnd, client.right - page.right, 0, page.right,
                 page.bottom, "page 1");
        EXPECT_FALSE(IsWindowVisible(page0));
        // Back to page 0, so the pixels and the picture below are of the first page.
        ScriptedUser::Click(h, CWizard::kBackId);

        // The panel at (margin, margin) and the etched line below the page, in client
        // coordinates of the rendered window.
        Raster shot;
        ASSERT_TRUE(RenderWindow(h, shot));
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        // The raster starts at the window's corner, caption included, so client coordinates are
        // shifted by the client area's offset within the window.
        const int ox = origin.x - window.left, oy = origin.y - window.top;
        auto pixel = [&](int x, int yy) { return qvtest::PixelColour(shot, ox + x, oy + yy); };
        const int left = 2 * margin + bitmapWidth, right = client.right - margin;
        const int line = page.bottom + margin + 1;
        // The dark row stops before right, while the light row under it goes one pixel further and
        // includes right. The checks one pixel beyond each end fix both lengths.
        EXPECT_EQ(pixel(left, line), RGB(127, 127, 127));
        EXPECT_EQ(pixel(right - 1, line), RGB(127, 127, 127));
        EXPECT_NE(pixel(right, line), RGB(127, 127, 127));
        EXPECT_EQ(pixel(left, line + 1), RGB(224, 224, 224));
        EXPECT_EQ(pixel(right, line + 1), RGB(224, 224, 224));
        EXPECT_NE(pixel(right + 1, line + 1), RGB(224, 224, 224));
        // The bitmap's corners: the light band at the top, the dark band at the bottom.
        EXPECT_EQ(pixel(margin, margin), RGB(0, 255, 255));
        // The last pixel of a 96 by 192 bitmap at (15, 15) is (110, 206). The check after it looks
        // one pixel past the right edge, so a wider panel would fail.
        EXPECT_EQ(pixel(margin + bitmapWidth - 1, margin + bitmapHeight - 1), RGB(0, 0, 128));
        EXPECT_NE(pixel(margin + bitmapWidth, margin), RGB(0, 255, 255));
        qvtest::ExpectMatchesReference(shot,
                                       std::string(QV_TEST_DATA_DIR) + "/designers/wizard.png");
        ScriptedUser::Click(h, CWizard::kCancelId);
    });
    EXPECT_EQ(wizard.DoModal(), 2);
}

}  // namespace
