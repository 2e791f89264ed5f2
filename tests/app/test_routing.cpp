// The main view's command routing: every command of menu 5, the tool bar's 21 slots and the
// system menu's 32770, from the menu, the accelerators and the buttons, with no project, a
// project open, a build running and the project modified; each reaches its handler (seen in the
// fakes, the document, the scripted user and the launcher) or is greyed. A command whose handler
// comes with a later part of the program is marked in the table as awaiting it.
#include <algorithm>
#include <functional>

#include "app/qv_ids.h"
#include "platform/afx/afx_bars.h"
#include "tests/app/shell_fixture.h"

using namespace shelltest;

namespace {

// The values do double duty: each is a bit position in Route::enabledIn and an index into
// kStateNames, so the names must stay in the same order and a new state needs a name as well.
enum State { kNoProject, kOpen, kBuilding, kModified };
constexpr const char* kStateNames[] = {"no project", "project open", "build running", "modified"};

// Rows are filled by position, so the order of the fields is part of the table's format.
struct Route {
    UINT id;
    // Enabled in these states (a bit per State); 0 for a command greyed in every state.
    unsigned enabledIn;
    // What reaching the handler shows: the events in order, then the help asked, the dialogs run,
    // the boxes and the file dialogs (in the modified state a save question, answered No, comes
    // first where the command closes or replaces the project).
    std::vector<std::string> reach;
    // Goes only into the trace text of a failure; whether the command counts as greyed comes from
    // enabledIn, which is 0 in the rows that carry this text.
    const char* awaiting = nullptr;  // the handler this command waits for
};

// One bit for each of the four states; a fifth State would need a wider mask.
constexpr unsigned kAll = 0xF;
// Bits 1 and 3, that is 2 | 8 = 10. The bit of kBuilding (4) is left out, so these commands are
// expected greyed while a build runs, although the project is open then too.
constexpr unsigned kProjectReady = 1u << kOpen | 1u << kModified;

// The table is built on the first call and lives to the end of the program, so the pointers
// RouteOf hands out stay valid.
const std::vector<Route>& Routes() {
    // Each reach list must follow the order in which Seen gathers its sources, not the order in
    // time: "main disabled" is an event, so it stands before "dialog 114" though it is recorded
    // while that dialog is up.
    static const std::vector<Route> routes = {
        {ID_FILE_NEW, kAll, {"doc OnNewDocument", "file dialog Create New Project"}},
        {ID_FILE_OPEN, kAll, {"file dialog Open"}},
        {ID_FILE_MRU_FILE1, 0, {}, "a project in the recent-file list"},
        {ID_FILE_CLOSE, kProjectReady, {"doc OnCloseDocument"}},
        {ID_FILE_SAVE, 1u << kModified, {"doc OnSaveDocument C:\\PROJ\\MANUAL.QVJ"}},
        {ID_FILE_SAVE_AS, kProjectReady, {"file dialog Save As"}},
        {ID_APP_EXIT, kAll, {"doc OnCloseDocument", "help QUIT"}},
        {ID_FILE_IMPORT, kProjectReady, {"file dialog Import"}},
        {ID_FILE_EXPORT, kProjectReady, {"file dialog Export"}},
        {ID_PROJECT_STATISTICS,
         kProjectReady,
         {"build EnsureUpToDate 1", "build EnsureUpToDate 0", "dialog 122"}},
        {ID_PROJECT_FILES, kProjectReady, {"main disabled", "dialog 114"}},
        {ID_PROJECT_EDIT_FILE, kProjectReady, {"dialog 128"}},
        {ID_TOOLS_COMMON_WORDS, kProjectReady, {"doc EditFile C:\\PROJ\\COMMON.QVC product"}},
        {ID_TOOLS_SYNONYMS, kProjectReady, {"box The file \"z:"}},
        {ID_TOOLS_STRUCTURE_DESIGNER, 0, {}, "the Structure Designer"},
        {ID_TOOLS_HYPERLINK_DESIGNER, 0, {}, "the HyperLink Designer"},
        {ID_TOOLS_INDEX_EDITOR, kProjectReady, {"box Could not start the Index Editor."}},
        {ID_TARGET_VIEWERS, kProjectReady, {"dialog Viewers", "main disabled"}},
        {ID_TARGET_GENERAL, kProjectReady, {"sheet General", "main disabled"}},
        {ID_TARGET_QUORVEL, kProjectReady, {"sheet Quorvel", "main disabled"}},
        {ID_TARGET_WEB, kProjectReady, {"sheet Web", "main disabled"}},
        {ID_BUILD_SCAN_CHANGES, kProjectReady, {"build SetToScanChanges", "build Perform main"}},
        {ID_BUILD_SCAN, kProjectReady, {"box There are no documents in the project"}},
        {ID_BUILD_SCAN_ALL, kProjectReady, {"build SetToScanAll", "build Perform main"}},
        {ID_BUILD_VALIDATE, kProjectReady, {"build SetToValidate", "build Perform main"}},
        {ID_BUILD_BUILD, kProjectReady, {"sheet Build", "main disabled"}},
        {ID_BUILD_RESULTS, kProjectReady, {"results shown"}},
        {ID_BUILD_TEST, kProjectReady, {"build TestLibrary main"}},
        {ID_BUILD_PUBLISH,
         kProjectReady,
         {"publish CheckLibraryTitle", "sheet Publish", "main disabled"}},
        {ID_BROWSE_NODES, kProjectReady, {}},  // shows the Node Browser: test_node_browser.cpp
        {ID_BROWSE_LINKS, 0, {}, "the Link Browser"},
        {ID_MARKUP_STRUCTURE_WIZARD, 0, {}, "the designers' services, not installed here"},
        {ID_MARKUP_MANAGER, kProjectReady, {"dialog 237"}},
        {ID_HELP_CONTENTS, kAll, {"help CONTENTS"}},
        {ID_HELP_SEARCH, kAll, {"help PARTIALKEY \"\""}},
        {ID_APP_ABOUT, kAll, {"dialog 100"}},
    };
    return routes;
}

// Gives null for a command without a row. ID_HELP is such a command, and the accelerator test
// supplies its own route for it; the tool bar test dereferences the result unchecked, so each
// button needs a row here.
const Route* RouteOf(UINT id) {
    for (const Route& r : Routes())
        if (r.id == id) return &r;
    return nullptr;
}

class RoutingTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Start();
        // The close and exit rows run in the middle of the walk, and the rows after them use the
        // same document and frame, which therefore have to outlast a close.
        Project().recordCloseOnly = true;
        Project().commonWordFile = "C:\\PROJ\\COMMON.QVC";
        Project().indexFiles = {"c:\\proj\\main.qvx"};
        // The target settings depend on these outputs: with all of them "0" the Quorvel and Web
        // settings are greyed, and their rows in the table would fail.
        Project().keys = {{"WindowsOutput", "2"}, {"MacOutput", "0"}, {"WebOutput", "1"}};
        // Enter reaches through m_pBuildResults to hide the window, so it has to exist before the
        // first state is entered.
        ASSERT_EQ(View()->ShowResults(Frame(), FALSE), 1);  // made, finished, hidden
        for (UINT id : {UINT{IDD_ABOUTBOX}, UINT{122}})
            sandbox_.User().WhenDialog(
                id, [](HWND dialog) { qvtest::ScriptedUser::Click(dialog, IDOK); });
        // The state of the main window is recorded before the click, while the dialog is still up;
        // this is the source of the "main disabled" event in the row of ID_PROJECT_FILES.
        sandbox_.User().WhenDialog(114, [](HWND dialog) {
            RecordMainWindowState();
            qvtest::ScriptedUser::Click(dialog, IDCANCEL);
        });
        // Edit File with an empty list: Edit is greyed.
        for (UINT id : {UINT{128}, UINT{IDD_MARKUP_MANAGER}})
            sandbox_.User().WhenDialog(
                id, [](HWND dialog) { qvtest::ScriptedUser::Click(dialog, IDCANCEL); });
    }

    // Puts back everything an earlier command may have changed, so that each row starts from the
    // same ground whatever ran before it. A running build and a modified project both count as an
    // open project.
    void Enter(State state) {
        Project().open = state != kNoProject;
        build_.last->m_bRunning = state == kBuilding;
        Doc()->SetModifiedFlag(state == kModified);
        Doc()->SetPathName("C:\\PROJ\\MANUAL.QVJ", FALSE);
        // The title is set after the path, because Expect scripts the save question with exactly
        // this name.
        Doc()->SetTitle("MANUAL");
        // Seen reports the results only when they go from hidden to visible, so they must be
        // hidden before each command.
        View()->m_pBuildResults->ShowWindow(SW_HIDE);
        Frame()->SetAlwaysOnTop(FALSE);
        // Lets the idle update bring the tool bar's buttons to the new state before a test reads
        // them. Whatever this records is passed over by the Mark that follows.
        qvtest::RunUntilIdle();
    }

    // What happened since the last look: the events, help, dialogs, boxes and file dialogs.
    std::vector<std::string> Seen() {
        // Each source is read from the count kept by the last Mark: with events_ at 5 and seven
        // events now, the last two are taken. The lists may therefore only grow between two looks.
        std::vector<std::string> seen(Events().begin() + static_cast<long>(events_),
                                      Events().end());
        const auto& help = sandbox_.User().HelpRequests();
        for (std::size_t i = help_; i < help.size(); ++i) {
            const UINT c = help[i].command;
            seen.push_back(c == HELP_QUIT         ? "help QUIT"
                           : c == HELP_CONTENTS   ? "help CONTENTS"
                           : c == HELP_PARTIALKEY ? "help PARTIALKEY \"" + help[i].text + "\""
                                                  : "help " + std::to_string(c));
        }
        const auto& dialogs = sandbox_.User().Dialogs();
        for (std::size_t i = dialogs_; i < dialogs.size(); ++i)
            seen.push_back("dialog " + std::to_string(dialogs[i].templateId));
        const auto& boxes = sandbox_.User().Asked();
        // The save question is left out because the rows do not list it; Expect scripts it apart.
        // Of other boxes the first line is kept, or the whole text when there is no line break,
        // since find then gives npos.
        for (std::size_t i = boxes_; i < boxes.size(); ++i)
            if (boxes[i].text.rfind("Save changes", 0) != 0)
                seen.push_back("box " + boxes[i].text.substr(0, boxes[i].text.find('\n')));
        const auto& files = sandbox_.User().CommonDialogs();
        for (std::size_t i = files_; i < files.size(); ++i)
            seen.push_back("file dialog " + files[i]);
        if (!resultsShown_ && View()->IsBuildResultsVisible()) seen.push_back("results shown");
        // Keep only the prefix a failure box's text is known by.
        for (std::string& s : seen)
            if (s.rfind("box The file \"", 0) == 0) s = s.substr(0, 16);
        // Closes the look, so that the next one starts with what happens after this point.
        Mark();
        return seen;
    }
    // Called just before a command is sent, so that what Enter and the menu's update pass caused
    // is not taken for the command's doing.
    void Mark() {
        events_ = Events().size();
        help_ = sandbox_.User().HelpRequests().size();
        dialogs_ = sandbox_.User().Dialogs().size();
        boxes_ = sandbox_.User().Asked().size();
        files_ = sandbox_.User().CommonDialogs().size();
        resultsShown_ = View()->IsBuildResultsVisible();
    }
    // Scripts what the command asks of the person, when it runs.
    void Expect(const Route& r, State state) {
        // Open is not in this list: its file dialog is cancelled, and its row expects nothing
        // after that, in the modified state too.
        if (state == kModified &&
            (r.id == ID_FILE_NEW || r.id == ID_FILE_CLOSE || r.id == ID_APP_EXIT))
            sandbox_.User().ExpectBox("Save changes to MANUAL?", IDNO);
        // The pick is cancelled, so these rows prove that the command opened its file dialog and
        // go no further.
        if (r.id == ID_FILE_NEW || r.id == ID_FILE_OPEN || r.id == ID_FILE_SAVE_AS ||
            r.id == ID_FILE_IMPORT || r.id == ID_FILE_EXPORT)
            sandbox_.User().CancelPick();
        // A box row is also its own script: without the leading four characters, "box The file
        // \"z:" becomes the start of the text to wait for.
        for (const std::string& s : r.reach)
            if (s.rfind("box ", 0) == 0) sandbox_.User().ExpectBox(s.substr(4), IDOK);
    }
    // A greyed command is expected to leave no trace at all. For a kProjectReady row during a
    // build, 10 & 4 is 0, so the list is empty.
    std::vector<std::string> Expected(const Route& r, State state) {
        return r.enabledIn & (1u << state) ? r.reach : std::vector<std::string>{};
    }
    // Whether the menu item is enabled after its pop-up's update pass.
    bool MenuEnabled(UINT id) {
        CMenu* bar = Frame()->GetMenu();
        for (UINT i = 0; i < bar->GetMenuItemCount(); ++i) {
            CMenu* popup = bar->GetSubMenu(static_cast<int>(i));
            // Skips bar items without a pop-up and pop-ups that do not hold the command.
            if (!popup || popup->GetMenuState(id, MF_BYCOMMAND) == MENU_NOITEM) continue;
            // The items are updated only when their pop-up is about to open; without this message
            // the state read below could be left from an earlier pass. The low word is the
            // pop-up's position, and the zero high word says it is not the system menu.
            Frame()->SendMessage(WM_INITMENUPOPUP, WordFromHandle(popup->m_hMenu),
                                 MAKELPARAM(i, 0));
            return !(popup->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
        }
        // Without this failure a command missing from the menu would pass for a greyed one.
        ADD_FAILURE() << "no menu item " << id;
        return false;
    }

    std::size_t events_ = 0, help_ = 0, dialogs_ = 0, boxes_ = 0, files_ = 0;
    bool resultsShown_ = false;
};

TEST_F(RoutingTest, EveryMenuCommandReachesItsHandlerOrIsGreyed) {
    for (State state : {kNoProject, kOpen, kBuilding, kModified}) {
        for (const Route& r : Routes()) {
            SCOPED_TRACE(std::string(kStateNames[state]) + ", command " + std::to_string(r.id) +
                         (r.awaiting ? std::string(", awaiting ") + r.awaiting : ""));
            Enter(state);
            const bool enabled = (r.enabledIn & (1u << state)) != 0;
            EXPECT_EQ(MenuEnabled(r.id), enabled);
            // Answers are scripted only for a command that will run, since a greyed one asks
            // nothing.
            if (enabled) Expect(r, state);
            Mark();
            // Sent to greyed commands too: the routing itself must refuse them, not just the look
            // of the menu.
            Frame()->SendMessage(WM_COMMAND, r.id, 0);  // as the menu sends it
            EXPECT_EQ(Seen(), Expected(r, state));
        }
    }
}

TEST_F(RoutingTest, AcceleratorsGoThroughTheSameRules) {
    struct Key {
        UINT id;
        UINT vk;
        bool control;
    } keys[] = {
        {ID_FILE_NEW, 'N', true},         {ID_FILE_OPEN, 'O', true}, {ID_FILE_SAVE, 'S', true},
        {ID_FILE_SAVE_AS, VK_F12, false}, {ID_HELP, VK_F1, false},
    };
    for (State state : {kNoProject, kOpen, kBuilding, kModified}) {
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(kStateNames[state]) + ", key of " + std::to_string(k.id));
            Enter(state);
            ::SetFocus(Frame()->m_hWnd);
            const Route* r = RouteOf(k.id);
            // Help has no row in the table, so its route is made here, enabled in every state.
            const Route help{ID_HELP, kAll, {"help CONTENTS"}};
            const Route& route = r ? *r : help;
            const bool enabled = (route.enabledIn & (1u << state)) != 0;
            if (enabled) Expect(route, state);
            Mark();
            // Control must be down before the letter arrives and up again afterwards, or the next
            // key would be taken with it.
            if (k.control) PostKeyEvent(VK_CONTROL, TRUE);
            PressKey(k.vk);
            if (k.control) PostKeyEvent(VK_CONTROL, FALSE);
            qvtest::RunUntilIdle();
            EXPECT_EQ(Seen(), Expected(route, state));
        }
    }
}

TEST_F(RoutingTest, TheToolBarHasItsSlotsAndItsButtonsFollowTheRules) {
    // A zero is a separator; it is compared by position like the buttons but skipped when they are
    // clicked.
    const UINT slots[] = {ID_FILE_OPEN,
                          ID_FILE_SAVE,
                          0,
                          ID_PROJECT_FILES,
                          ID_PROJECT_EDIT_FILE,
                          0,
                          ID_BROWSE_NODES,
                          ID_BROWSE_LINKS,
                          0,
                          ID_TOOLS_STRUCTURE_DESIGNER,
                          ID_TOOLS_HYPERLINK_DESIGNER,
                          ID_TOOLS_INDEX_EDITOR,
                          0,
                          ID_BUILD_SCAN_CHANGES,
                          ID_BUILD_SCAN,
                          ID_BUILD_SCAN_ALL,
                          ID_BUILD_VALIDATE,
                          0,
                          ID_BUILD_BUILD,
                          ID_BUILD_TEST,
                          0};
    CToolBar& bar = Frame()->m_wndToolBar;
    // Stops the test on a wrong count, so that the loop below does not compare slots that are not
    // there.
    ASSERT_EQ(bar.GetCount(), 21);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(bar.GetItemID(i), slots[i]) << "slot " << i;
    for (State state : {kNoProject, kOpen, kBuilding, kModified}) {
        for (UINT id : slots) {
            if (!id) continue;
            SCOPED_TRACE(std::string(kStateNames[state]) + ", button " + std::to_string(id));
            Enter(state);  // the idle update has run over the bar
            const Route& r = *RouteOf(id);
            const bool enabled = (r.enabledIn & (1u << state)) != 0;
            const int index = bar.CommandToIndex(id);
            EXPECT_EQ((bar.GetButtonStyle(index) & TBBS_DISABLED) == 0, enabled);
            if (enabled) Expect(r, state);
            Mark();
            // A disabled button is clicked as well, and must then cause nothing.
            qvtest::ClickToolBarButton(bar.m_hWnd, id);
            qvtest::RunUntilIdle();
            EXPECT_EQ(Seen(), Expected(r, state));
        }
    }
}

TEST_F(RoutingTest, TheSystemMenusItemKeepsTheFrameOnTop) {
    for (State state : {kNoProject, kOpen, kBuilding, kModified}) {
        SCOPED_TRACE(kStateNames[state]);
        Enter(state);
        EXPECT_FALSE(Frame()->IsAlwaysOnTop());
        // The same command switches both ways, so it is sent twice; each time the frame's own flag
        // and the real window style must agree.
        Frame()->SendMessage(WM_SYSCOMMAND, ID_ALWAYS_ON_TOP, 0);
        EXPECT_TRUE(Frame()->IsAlwaysOnTop());
        EXPECT_TRUE(Frame()->GetExStyle() & WS_EX_TOPMOST);
        Frame()->SendMessage(WM_SYSCOMMAND, ID_ALWAYS_ON_TOP, 0);
        EXPECT_FALSE(Frame()->IsAlwaysOnTop());
        EXPECT_FALSE(Frame()->GetExStyle() & WS_EX_TOPMOST);
    }
}

TEST_F(RoutingTest, SettingsNeedTheirOutputAndResultsAFinishedRun) {
    Enter(kOpen);
    Project().keys = {{"WindowsOutput", "0"}, {"MacOutput", "0"}, {"WebOutput", "0"}};
    // No idle pass is needed after changing the keys, because MenuEnabled runs the pop-up's update
    // on each call.
    EXPECT_FALSE(MenuEnabled(ID_TARGET_QUORVEL));
    EXPECT_FALSE(MenuEnabled(ID_TARGET_WEB));
    // The Mac output alone is enough for the Quorvel settings, with the Windows output still "0".
    Project().keys["MacOutput"] = "1";
    EXPECT_TRUE(MenuEnabled(ID_TARGET_QUORVEL));
    // The project is still open and no build runs, so the unfinished run alone accounts for the
    // greyed command.
    FakeBuildResults::finished = false;
    EXPECT_FALSE(MenuEnabled(ID_BUILD_RESULTS));
}

// Built on ShellTest directly, because the set-up of RoutingTest would already have started the
// program with its services.
TEST_F(ShellTest, WithoutTheirServicesTheBuildAndPublishingCommandsAreGreyed) {
    Start({}, false);
    Project().open = true;
    Project().keys = {{"WindowsOutput", "2"}, {"WebOutput", "1"}};
    qvtest::RunUntilIdle();
    CMenu* bar = Frame()->GetMenu();
    // All pop-ups are updated once up front, since the check below only reads the states.
    for (UINT i = 0; i < bar->GetMenuItemCount(); ++i)
        Frame()->SendMessage(WM_INITMENUPOPUP,
                             WordFromHandle(bar->GetSubMenu(static_cast<int>(i))->m_hMenu),
                             MAKELPARAM(i, 0));
    auto enabled = [&](UINT id) { return !(bar->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED); };
    for (UINT id : {ID_TARGET_VIEWERS, ID_TARGET_GENERAL, ID_TARGET_QUORVEL, ID_TARGET_WEB,
                    ID_BUILD_SCAN_CHANGES, ID_BUILD_SCAN_ALL, ID_BUILD_VALIDATE, ID_BUILD_BUILD,
                    ID_BUILD_RESULTS, ID_BUILD_TEST, ID_BUILD_PUBLISH})
        EXPECT_FALSE(enabled(id)) << id;
    // These stay enabled with the same open project, which shows that the commands above are
    // greyed for want of the services and not of a project.
    for (UINT id : {ID_FILE_CLOSE, ID_TOOLS_COMMON_WORDS, ID_TOOLS_INDEX_EDITOR, ID_APP_ABOUT})
        EXPECT_TRUE(enabled(id)) << id;
    // The deferred preview does nothing, and the scan of a document without a build neither.
    View()->SchedulePreview("C:\\DOCS\\CH1.DOC");
    // Moves the clock on and then lets the program idle, so that a preview still waiting would
    // have had its chance to run.
    sandbox_.Clock().Advance(400);
    qvtest::RunUntilIdle();
    Frame()->SendMessage(WM_COMMAND, ID_BUILD_SCAN_DOCUMENT, 0);
    // The list covers the whole test, so the new document made at the start must be the only
    // event.
    EXPECT_EQ(Events(), std::vector<std::string>{"doc OnNewDocument"});
}

}  // namespace
