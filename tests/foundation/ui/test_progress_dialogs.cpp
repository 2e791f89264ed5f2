// The progress dialogs: the template's lines and a caption of the work's own, the meter over a
// weighted model with the queue drained at every move, the cancel question (No goes on, Yes
// stops the pump at once), a reset for the next run, the compact form, a window destroyed by
// its owner counting as cancelled, a quit left for the main loop, and the conversion dialog
// that keeps its owner disabled while it lives.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/conversion_progress_dialog.h"
#include "foundation/progress_dialog.h"
#include "tests/foundation/ui/ui_fixture.h"
#include "tfx/tfx_window.h"

using namespace uitest;

namespace {

// Pings are posted, not sent, so one is counted only when something pumps the queue. That makes
// the count a measure of how far the dialog's pump got.
constexpr UINT kPing = WM_USER + 5;

// A window that counts the pings it is sent through the queue.
class Recorder : public CWnd {
public:
    int pings = 0;
    LRESULT OnPing(WPARAM, LPARAM) {
        ++pings;
        return 0;
    }
    const MessageMap& GetMessageMap() const override {
        // The map is built once and chained to the one of CWnd, so messages other than the ping
        // keep their usual handling.
        static const MessageMap map(CWnd::GetMessageMap(), {OnMessage(kPing, &Recorder::OnPing)});
        return map;
    }
};

class ProgressTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The window needs the sandbox that the base SetUp prepares, so it is created after it and
        // destroyed before the base TearDown. It has no owner and is never shown; it only has to
        // receive posted messages.
        ASSERT_TRUE(recorder_.CreateEx(0, AFX_WND_CLASS, "Recorder", WS_POPUP, 0, 0, 10, 10,
                                       nullptr, nullptr));
    }
    void TearDown() override {
        recorder_.DestroyWindow();
        UiTest::TearDown();
    }
    void Ping() { recorder_.PostMessage(kPing); }
    static std::string Text(HWND dialog, int id) {
        // The buffer is zeroed, so a control without text, or a missing one, gives an empty
        // string.
        char text[128] = {};
        GetDlgItemText(dialog, id, text, sizeof text);
        return text;
    }
    Recorder recorder_;
};

TEST_F(ProgressTest, TheDialogShowsItsLinesUnderTheWorksCaption) {
    CProgressDialog dialog(Frame(), "Building", FALSE, "build");
    ASSERT_NE(dialog.m_hWnd, nullptr);
    EXPECT_FALSE(dialog.IsWindowVisible());  // the creator shows it
    std::string caption;
    dialog.GetWindowText(caption);
    EXPECT_EQ(caption, "Building");
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_PROGRESS_STATUS), "Initializing...");
    ASSERT_NE(dialog.GetBar(), nullptr);
    dialog.SetStatus("Scanning documents");
    dialog.SetFileText("c:\\proj\\intro.doc");
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_PROGRESS_STATUS), "Scanning documents");
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_PROGRESS_FILE), "c:\\proj\\intro.doc");

    // With a null caption the dialog keeps the one from its template.
    CProgressDialog plain(Frame(), nullptr, FALSE, "build");
    plain.GetWindowText(caption);
    EXPECT_EQ(caption, "Publish Progress");
}

TEST_F(ProgressTest, TheMeterFollowsTheWeightedModelAndEveryMoveDrainsTheQueue) {
    CProgressDialog dialog(Frame(), nullptr, FALSE, "build");
    dialog.ShowWindow(SW_SHOWNORMAL);
    CTfxProgress model;
    // The weights add up to 100, so the sums below read directly as percentages: with step 0
    // finished (10) and step 1 at 15, the meter shows 25.
    model.SetStepWeight(0, 10);
    model.SetStepWeight(1, 30);
    model.SetStepWeight(2, 60);
    model.Start();
    model.NextStep();
    model.SetPosition(15);
    Ping();
    Ping();
    // Both pings are still queued here; SetMeter itself has to deliver them before it returns, as
    // the count of 2 below shows.
    EXPECT_TRUE(dialog.SetMeter(model));
    EXPECT_EQ(dialog.GetBar()->GetPercentShown(), 25);
    EXPECT_EQ(recorder_.pings, 2);
    // Step 1 weighs 30, so 100 is cut to 30 and the meter shows 10 + 30 = 40.
    model.SetPosition(100);  // clamped to the step's weight
    EXPECT_TRUE(dialog.SetMeter(model));
    EXPECT_EQ(dialog.GetBar()->GetPercentShown(), 40);
    dialog.FillMeter();
    EXPECT_EQ(dialog.GetBar()->GetPercentShown(), 100);
    dialog.ShowEmptyMeter();
    EXPECT_EQ(dialog.GetBar()->GetPercentShown(), 0);
}

TEST_F(ProgressTest, CancelAsksAndOnlyYesStopsTheWork) {
    CProgressDialog dialog(Frame(), nullptr, FALSE, "build");
    dialog.ShowWindow(SW_SHOWNORMAL);
    dialog.SetActiveWindow();
    CTfxProgress model;
    model.SetStepWeight(0, 4);
    model.Start();

    // Escape, answered No: the work goes on.
    sandbox_.User().ExpectBox("Are you sure you want to interrupt the build?", IDNO);
    // The key goes to the window with the focus, so the focus is put inside the dialog before
    // Escape is pressed.
    dialog.GetDlgItem(IDCANCEL)->SetFocus();
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(dialog.SetMeter(model));
    EXPECT_FALSE(dialog.IsCancelled());
    ASSERT_EQ(sandbox_.User().Asked().size(), 1u);
    // The masks leave only the button set and the icon, so other flags of the box don't matter to
    // the comparison.
    EXPECT_EQ(sandbox_.User().Asked()[0].type & (MB_TYPEMASK | MB_ICONMASK),
              static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));

    // The Cancel button, answered Yes: the pump stops before the next message.
    sandbox_.User().ExpectBox("Are you sure you want to interrupt the build?", IDYES);
    // The command is posted ahead of the ping. The question comes up while SetMeter pumps, and
    // after Yes the ping must stay in the queue.
    dialog.PostMessage(WM_COMMAND, IDCANCEL, 0);
    Ping();
    model.SetPosition(2);
    EXPECT_FALSE(dialog.SetMeter(model));
    EXPECT_TRUE(*dialog.GetCancelFlag());
    EXPECT_EQ(recorder_.pings, 0);
    EXPECT_TRUE(dialog.IsWindow());  // the dialog stays open
    // A cancelled dialog refuses to pump at all: the ping is still waiting after this call.
    EXPECT_FALSE(dialog.PumpMessages());
    EXPECT_EQ(recorder_.pings, 0);

    // Ready for the next run.
    dialog.ResetMeter();
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_EQ(dialog.GetBar()->GetPercentShown(), 0);
    // ResetMeter clears the flag and pumps again, so the ping held back since the cancel arrives
    // now.
    EXPECT_EQ(recorder_.pings, 1);
}

TEST_F(ProgressTest, ACompactDialogHasNoFileLineAndIsLower) {
    CProgressDialog full(Frame(), nullptr, FALSE, "preview");
    CProgressDialog compact(Frame(), nullptr, TRUE, "preview");
    RECT file, cancel, fullCancel, fullRect, compactRect;
    // Rectangles relative to the parent let controls of two different dialogs be compared,
    // wherever each dialog stands on the screen.
    TfxGetWindowRectInParent(full.GetDlgItem(IDC_PROGRESS_FILE)->m_hWnd, &file);
    TfxGetWindowRectInParent(full.GetDlgItem(IDCANCEL)->m_hWnd, &fullCancel);
    TfxGetWindowRectInParent(compact.GetDlgItem(IDCANCEL)->m_hWnd, &cancel);
    full.GetWindowRect(&fullRect);
    compact.GetWindowRect(&compactRect);
    // The style bit is read because neither dialog has been shown: IsWindowVisible also looks at
    // the parents and would say FALSE for both.
    EXPECT_FALSE(GetWindowLong(compact.GetDlgItem(IDC_PROGRESS_FILE)->m_hWnd, GWL_STYLE) &
                 WS_VISIBLE);
    EXPECT_TRUE(GetWindowLong(full.GetDlgItem(IDC_PROGRESS_FILE)->m_hWnd, GWL_STYLE) & WS_VISIBLE);
    // In the compact form Cancel moves up into the place of the hidden file line.
    EXPECT_EQ(cancel.top, file.top);
    EXPECT_EQ(cancel.left, fullCancel.left);
    // The term in brackets is negative, as the file line lies above Cancel. If their tops were 40
    // and 60, the compact dialog would be 20 - 6 = 14 pixels lower than the full one.
    EXPECT_EQ(compactRect.bottom - compactRect.top,
              fullRect.bottom - fullRect.top + (file.top - fullCancel.top) + 6);
    EXPECT_LT(compactRect.bottom - compactRect.top, fullRect.bottom - fullRect.top);
}

TEST_F(ProgressTest, AWindowDestroyedByItsOwnerCountsAsCancelledAndKeepsItsPlace) {
    {
        CProgressDialog dialog(Frame(), nullptr, FALSE, "publishing");
        // SWP_NOSIZE makes the two zeros meaningless; only the position changes.
        dialog.SetWindowPos(nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::DestroyWindow(dialog.m_hWnd);
        // The C++ object outlives its window here, and must answer as cancelled so that the work
        // stops instead of reporting to a window that is gone.
        EXPECT_TRUE(dialog.IsCancelled());
        CTfxProgress model;
        EXPECT_FALSE(dialog.SetMeter(model));
    }
    // The position was written although the window was not closed by the dialog itself.
    EXPECT_EQ(ProfileInt("Dialog Positions", "PublishProgressLeft"), 33);
    EXPECT_EQ(ProfileInt("Dialog Positions", "PublishProgressTop"), 44);
    CProgressDialog next(Frame(), nullptr, FALSE, "publishing");
    RECT r;
    next.GetWindowRect(&r);
    EXPECT_EQ(r.left, 33);
    EXPECT_EQ(r.top, 44);
}

TEST_F(ProgressTest, AQuitDuringTheWorkIsLeftForTheMainLoop) {
    CProgressDialog dialog(Frame(), nullptr, FALSE, "build");
    Ping();
    PostQuitMessage(4);
    // The ping was posted before the quit and is still delivered. A quit is not a cancel, so the
    // answer stays TRUE.
    EXPECT_TRUE(dialog.PumpMessages());
    EXPECT_EQ(recorder_.pings, 1);
    MSG m{};
    // The quit must still be in the queue with its exit code, or the main loop would never learn
    // of it.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 4u);
}

TEST_F(ProgressTest, TheConversionDialogKeepsItsOwnerDisabledWhileItLives) {
    // Held by pointer so that the test can end the dialog's life at a chosen moment and look at
    // the owner afterwards.
    auto dialog = std::make_unique<CConversionProgressDialog>(Frame());
    ASSERT_NE(dialog->m_hWnd, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_FALSE(Frame()->IsWindowEnabled());
    CTfxProgress model;
    model.SetStepWeight(0, 8);
    model.Start();
    model.SetPosition(2);
    EXPECT_TRUE(dialog->SetPos(model));
    // The model has one step of weight 8, so position 2 is 25 percent.
    EXPECT_EQ(dialog->GetBar()->GetPercentShown(), 25);
    dialog->SetText("Converting intro.doc");
    EXPECT_EQ(Text(dialog->m_hWnd, IDC_PROGRESS_STATUS), "Converting intro.doc");
    EXPECT_FALSE(Frame()->IsWindowEnabled());

    // This dialog is given no name for the work, and its question speaks of "the process".
    sandbox_.User().ExpectBox("Are you sure you want to interrupt the process?", IDYES);
    dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(dialog->PumpMessages());
    EXPECT_TRUE(dialog->IsCancelled());
    // Cancelling alone must not enable the owner: the work may still be winding down while the
    // dialog exists.
    EXPECT_FALSE(Frame()->IsWindowEnabled());  // until the dialog goes
    dialog.reset();
    EXPECT_TRUE(Frame()->IsWindowEnabled());
}

TEST_F(ProgressTest, TheConversionDialogLeavesAnOwnerDisabledByOthersDisabled) {
    // The owner is already disabled when the dialog comes, so the dialog has to remember that
    // state. Enabling the owner regardless on the way out would undo what someone else had set.
    Frame()->EnableWindow(FALSE);
    { CConversionProgressDialog dialog(Frame()); }
    EXPECT_FALSE(Frame()->IsWindowEnabled());
    // Enabled again so that the frame is left as the fixture made it.
    Frame()->EnableWindow(TRUE);
}

}  // namespace
