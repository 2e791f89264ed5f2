// The automation object "Quorvel.Project" as its clients meet it: the program in this process on
// a sandbox desktop with a scripted user and a real project document, and a fake peer in its own
// process that creates the object and makes the calls (with its own window to pass). Covered:
// the table by position, name and type; every family with and without a project, with the link
// database, the INI files and the problem read back; the busy program (a build running, a modal
// run held open by the scripted user); ProjectClose's cases; window arguments; paths; the
// deferred scans; and the application lock once the client has gone.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/link_ids.h"
#include "app/node_browser.h"
#include "app/qv_ids.h"
#include "app/qv_ole_doc.h"
#include "foundation/problem.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/profile.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/scripted_user.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/shell_test_ids.h"

using namespace shelltest;

namespace {

// The directory is made in SetUp before the program starts, so that kPath can be created in it by
// NewProject.
constexpr char kDir[] = "C:\\BOOKS";
constexpr char kPath[] = "C:\\BOOKS\\GUIDE.QVJ";
// This is only the first sentence of the problem. ExpectBox gets this part, while ErrorLastMsg
// answers the whole text with its second paragraph, so the tests spell out the longer form where
// they compare it exactly. kBusy works the same way.
constexpr char kNoProject[] = "There is no project open in the Quorvel Author.";
constexpr char kBusy[] = "The Quorvel Author is busy performing another operation.";
// This one is the complete text and is compared whole with what ErrorLastMsg answers.
constexpr char kNotCallers[] =
    "The window given to the Quorvel Author does not belong to the program that called it.";

// --- The table -----------------------------------------------------------------------------------

struct Row {
    // A row's place is part of the contract: the dispatch id is the row's index plus one.
    // Inserting or moving a row would therefore claim new ids for every method after it.
    const char* name;
    std::vector<VARTYPE> arguments;
    VARTYPE result;
};
// Short names keep the table readable: a 16-bit integer, a 32-bit integer, a string, and no value.
// The last appears only as a result, for HotwordFindFileEnd.
constexpr VARTYPE S = VT_I2, L = VT_I4, T = VT_BSTR, V = VT_EMPTY;

// Every method in its order, with its argument and result types.
const Row kTable[] = {
    {"ProjectOpen", {T}, S},
    {"ProjectID", {}, T},
    {"ProjectFullName", {}, T},
    {"ProjectModified", {}, S},
    {"ProjectSave", {T}, S},
    {"ProjectClose", {}, S},
    {"ErrorLastCode", {}, L},
    {"ErrorLastMsg", {}, T},
    {"ErrorSetLast", {S, T}, S},
    {"FileNum", {S}, L},
    {"FileFind", {S, T}, L},
    {"FileFullName", {S, L}, T},
    {"FileTimeStamp", {T}, L},
    {"FileSize", {T}, L},
    {"FileAdd", {S, T}, S},
    {"FileRemove", {S, T}, S},
    {"FileNameFullPath", {T}, T},
    {"FileNameRelativePath", {T}, T},
    {"FileNameFileName", {T}, T},
    {"FileTypeNum", {}, S},
    {"FileTypeNew", {T, L}, S},
    {"FileTypeNumExt", {S}, S},
    {"FileTypeAddExt", {S, T}, S},
    {"FileTypeGetExt", {S, S}, T},
    {"FileTypeFindExt", {T, S}, S},
    {"FileTypeFlags", {S}, L},
    {"IniFileSaveString", {S, T, T, T}, S},
    {"IniFileLoadString", {S, T, T, T}, T},
    {"IniFileLoadInt", {S, T, T, L}, L},
    {"IniFileSaveInt", {S, T, T, L}, S},
    {"IniFileRemoveEntry", {S, T, T}, S},
    {"TableAddEntry", {T, T, T}, S},
    {"TableGetEntry", {T, T, L}, T},
    {"TableNumEntries", {T, T}, L},
    {"TableClearEntries", {T, T}, S},
    {"TableRemoveEntry", {T, T, T}, S},
    {"AuthorVersionNumber", {}, T},
    {"AuthorProductName", {}, T},
    {"AuthorExit", {}, S},
    {"NodeNum", {}, L},
    {"NodeAdd", {T, T, S}, S},
    {"NodeRemove", {T}, S},
    {"NodeID", {L}, T},
    {"NodePublicName", {T}, T},
    {"NodeFlags", {T}, S},
    {"NodeFind", {T}, L},
    {"NodeFindFile", {S, T}, T},
    {"HotwordNum", {}, L},
    {"HotwordAdd", {T, S, T, S}, S},
    {"HotwordType", {T}, S},
    {"HotwordInfo", {T}, T},
    {"HotwordFlags", {T}, S},
    {"HotwordRemove", {T}, S},
    {"HotwordID", {L}, T},
    {"HotwordFind", {T}, L},
    {"HotwordFindFileFirst", {T}, L},
    {"HotwordFindFileFullName", {L}, T},
    {"HotwordFindFileNext", {L}, L},
    {"HotwordFindFileEnd", {L}, V},
    {"EditLinkDisplay", {S, T, S}, S},
    {"LinkBrowserDisplay", {S, T, S}, S},
    {"NodeBrowserDisplay", {T, S}, S},
    {"CreateNodeDisplay", {S}, T},
    {"InsertViewDisplay", {S}, T},
    {"CreateHotwordDisplay", {T, S}, T},
    {"AuthorWindow", {}, S},
    {"OpenProjectDisplay", {}, S},
    {"ScanDocument", {T}, S},
    {"FileOutOfDate", {T, S}, S},
    {"WebPictureDisplay", {S}, T},
    {"RawHTMLDisplay", {S}, T},
    {"HorizontalRuleDisplay", {S}, T},
    {"BuildSetToMakeQVB", {}, S},
    {"BuildPerform", {S}, S},
    {"BuildSetToScanChanges", {}, S},
    {"BuildLoadUserDefaults", {}, S},
    {"BuildSaveUserDefaults", {}, S},
    {"BuildSetToScanAll", {}, S},
    {"BuildSetToValidate", {}, S},
    {"BuildSettingsOutOfDate", {}, S},
    {"BuildDBOutOfDate", {}, S},
    {"ReferenceNumCategories", {S, T}, S},
    {"ReferenceCategory", {S, T, S}, T},
    {"ReferenceNumNodes", {S, T, T}, S},
    {"ReferenceNode", {S, T, T, S}, T},
    {"NetscapePreview", {T}, S},
    {"TrapWord", {S, S}, S},
};

// Checks the object's dispatch map against kTable without starting the program, since names, ids
// and types can be read from the object alone.
TEST(AutomationTable, EveryMethodHasItsPositionNameAndTypes) {
    CQvOleDoc* object = new CQvOleDoc;
    const DispatchMap& map = object->GetDispatchMap();
    // The size of the expected table is pinned as well as the map's, so a row lost from both would
    // still be noticed.
    ASSERT_EQ(std::size(kTable), 87u);
    EXPECT_EQ(map.Size(), 87u);
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        const Row& row = kTable[i];
        SCOPED_TRACE(row.name);
        // Ids start at 1, because 0 is DISPID_VALUE in OLE Automation. ProjectOpen at index 0 is
        // 1, AuthorProductName at index 37 is 38, and TrapWord at index 86 is 87.
        const DISPID id = static_cast<DISPID>(i + 1);
        EXPECT_EQ(map.IdOf(row.name), id);
        // Automation clients may write a method's name in any case, so each name must lead to the
        // same id as written, in lower case and in upper case. The cast to unsigned char is there
        // because tolower and toupper are undefined for negative char values.
        std::string lower = row.name, upper = row.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(map.IdOf(lower.c_str()), id);
        EXPECT_EQ(map.IdOf(upper.c_str()), id);
        const DispatchEntry* entry = map.Find(id);
        // An assertion and not an expectation, because the two checks below read through the
        // pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->arguments, row.arguments);
        EXPECT_EQ(entry->result, row.result);
    }
    // A name that merely starts with a known one must not match: this is ProjectOpen with two
    // letters more.
    EXPECT_EQ(map.IdOf("ProjectOpened"), DISPID_UNKNOWN);
    // GetIDispatch(FALSE) adds no reference, so this Release gives up the one the object was made
    // with. The map belongs to the object and must not be used after it. A lock count of zero
    // shows that the object's lock went with it.
    object->GetIDispatch(FALSE)->Release();
    EXPECT_EQ(AfxOleLockCount(), 0);
}

// --- The program and its client ------------------------------------------------------------------

class AutomationApp : public TestQvApp {
protected:
    // The calls need a real project with a link database and INI files. The frame is still the
    // recording one from TestQvApp.
    const CRuntimeClass* GetDocumentClass() const override { return RUNTIME_CLASS(CQvDoc); }
};

// Runs the program in this process and its clients in processes of their own. The test thread is
// also the server: a client's call is answered only while this thread pumps messages, which Calls
// does through PumpUntil. ExpectCalls builds on Calls and compares the records.
class AutomationTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Swapped in after the base SetUp and before Start, so that only this application is ever
        // initialised.
        app_ = std::make_unique<AutomationApp>();
        crt::_mkdir(kDir);
        Start();
    }
    void TearDown() override {
        // The clients end first, while the application they hold objects of still exists. Only
        // then is the program itself taken down.
        peers_.clear();
        ShellTest::TearDown();
    }
    CQvDoc* QvDoc() const { return app_->GetProjectDocument(); }
    void NewProject() {
        // The path is queued before OnFileNew, which asks for it while it runs.
        sandbox_.User().PickFile(kPath);
        app_->OnFileNew();
        ASSERT_TRUE(QvDoc()->IsProjectOpen()) << GetProblemText();
        // Starts the tests from an unmodified project, because ProjectClose and ProjectOpen refuse
        // to leave one with unsaved changes.
        QvDoc()->SetModifiedFlag(FALSE);
    }
    // Each peer is held through its own pointer, so the reference returned stays good when a later
    // call makes the vector grow. Tests rely on this when they keep one peer and then run a client
    // through Calls.
    qvtest::FakePeer& StartPeer(const std::string& script) {
        peers_.push_back(std::make_unique<qvtest::FakePeer>(sandbox_.Drives().Root()));
        std::string error;
        // A failed start is reported but does not end the helper, which has to return a reference.
        // The calls that follow then fail for want of answers.
        EXPECT_TRUE(peers_.back()->Start(script, &error)) << error;
        return *peers_.back();
    }
    static std::vector<std::string> Answers(const std::vector<std::string>& record) {
        std::vector<std::string> out;
        // rfind with position 0 is a prefix test. Other lines of the record, such as a peer's
        // window messages, are passed over, so the number of answers equals the number of finished
        // calls.
        for (const auto& line : record)
            if (line.rfind("answer ", 0) == 0 || line.rfind("failed ", 0) == 0) out.push_back(line);
        return out;
    }
    // The client (window "Client Window") creates the object and makes the calls (each the
    // text after "ole-call P "); what it recorded for each, "answer METHOD VALUE" or
    // "failed METHOD SCODE", in order. The peer then holds the object until it is stopped.
    std::vector<std::string> Calls(const std::vector<std::string>& calls) {
        // The window comes first in the script, so that calls can name it as an argument, and the
        // object is created before the first call uses it as P.
        std::string script = "window QvClient \"Client Window\"\nole-create P Quorvel.Project\n";
        for (const auto& c : calls) script += "ole-call P " + c + "\n";
        qvtest::FakePeer& peer = StartPeer(script);
        // Every finished call leaves one line, whether it was answered or failed, so the wait ends
        // when there are as many lines as calls. If the time runs out, the shorter list is still
        // returned and the whole record is printed.
        EXPECT_TRUE(PumpUntil([&] { return Answers(peer.Record()).size() >= calls.size(); }))
            << Joined(peer.Record());
        return Answers(peer.Record());
    }
    // Each call with its expected record line after the method's name.
    struct Expect {
        // The answer is the value as the peer writes it, so strings go through Quoted. An answer
        // that begins with "0x" is taken as a failure code and not as a value.
        std::string call, answer;
    };
    void ExpectCalls(const std::vector<Expect>& rows) {
        std::vector<std::string> calls;
        for (const auto& r : rows) calls.push_back(r.call);
        const std::vector<std::string> got = Calls(calls);
        // Stops here when answers are missing, because the loop below indexes both lists together.
        ASSERT_EQ(got.size(), rows.size()) << Joined(got);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The method is the text up to the first space. Without a space find returns npos and
            // the whole call is taken. So "NodeID long 1 long 2" with "0x8002000E" expects "failed
            // NodeID 0x8002000E", and "NodeNum" with "3" expects "answer NodeNum 3".
            const std::string method = rows[i].call.substr(0, rows[i].call.find(' '));
            const bool failed = rows[i].answer.rfind("0x", 0) == 0;
            EXPECT_EQ(got[i], (failed ? "failed " : "answer ") + method + " " + rows[i].answer)
                << "call " << i + 1 << ": " << rows[i].call;
        }
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
    static std::string Quoted(const std::string& s) { return qvtest::QuoteForRecord(s); }
    // Reads the ids straight from the link database, so a test can check what a call really stored
    // and not only what it answered.
    std::vector<std::string> NodeIds() {
        std::vector<std::string> ids;
        const QVLNKHANDLE h = QvDoc()->GetLinkHandle();
        for (LONG i = 0; i < QVLNKNUMNODES(h); ++i) {
            std::string id;
            QVLNKGETNODEID(h, i, id);
            ids.push_back(id);
        }
        return ids;
    }
    // The category goes into a call's text as a short, hence the string.
    std::string DocumentCategory() const { return std::to_string(QvDoc()->GetDocumentCategory()); }
    std::string CompanionIniText() {
        // Opens the project's INI file by its host path, past the profile functions, so that lines
        // those functions would not report can be seen too.
        std::ifstream in(sandbox_.Drives().Host(QvDoc()->GetProjectIniPath().c_str()));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The peers stay alive until TearDown, and each client goes on holding its object until it is
    // stopped or the test ends.
    std::vector<std::unique_ptr<qvtest::FakePeer>> peers_;
};

TEST_F(AutomationTest, CallsAcrossProcessesFindMethodsByNameOrIdAndCheckArguments) {
    // "#38" calls by id: row 38 is AuthorProductName, so it answers the same as the name in lower
    // case below it. "#88" is one past the last id. The record repeats the method as it was
    // called, so the expected lines keep that spelling. 100000 is refused because a short ends at
    // 32767.
    ExpectCalls({
        {"#38", Quoted("Quorvel Author")},
        {"authorproductname", Quoted("Quorvel Author")},
        {"AUTHORVERSIONNUMBER", Quoted("4.00.01")},
        {"AuthorExit", "0"},
        {"AuthorWindow", std::to_string(WordFromHwnd(Frame()->m_hWnd))},
        {"NodeID", "0x8002000E"},                        // too few arguments
        {"NodeID long 1 long 2", "0x8002000E"},          // too many
        {"NodeID string many", "0x80020005"},            // not a number
        {"FileTypeFlags long 100000", "0x8002000A"},     // too big for a short
        {"#88", "0x80020003"},                           // past the table
        {"HotwordFindFileEnd long 1", "empty"},          // void
        {"HotwordFindFileFirst string anything", "0"},   // not offered
        {"HotwordFindFileFullName long 1", Quoted("")},  // not offered
        {"HotwordFindFileNext long 1", "0"},             // not offered
    });
}

TEST_F(AutomationTest, WithoutAProjectEachMethodAnswersItsValueAndSomeShowTheProblem) {
    // The shown ones, in call order.
    sandbox_.User().ExpectBox(kNoProject, IDOK);  // EditLinkDisplay
    sandbox_.User().ExpectBox(kNoProject, IDOK);  // LinkBrowserDisplay
    sandbox_.User().ExpectBox(kNoProject, IDOK);  // NodeBrowserDisplay
    sandbox_.User().ExpectBox(kNoProject, IDOK);  // CreateHotwordDisplay
    sandbox_.User().ExpectBox(kNoProject, IDOK);  // WebPictureDisplay
    sandbox_.User().ExpectBox(kNoProject, IDOK);  // ScanDocument
    // This is the whole problem as ErrorLastMsg gives it; the boxes above are expected by its
    // first sentence only.
    const std::string noProject = Quoted(
        "There is no project open in the Quorvel Author.\n\nPlease open a project before "
        "trying again.");
    // The rows run in this order within one client, so each ErrorLastMsg reads the problem left by
    // the calls before it. The failure value depends on the method: -1 for the counts and
    // searches, an empty string for texts, 0 for changes, 3 for the browser and link windows.
    // ProjectClose answers 1, since nothing is left to close. ErrorSetLast with 5 reads back as
    // 9999, with the given text kept.
    ExpectCalls({
        {"ProjectID", Quoted("")},
        {"ErrorLastMsg", noProject},
        {"ProjectFullName", Quoted("")},
        {"ProjectModified", "0"},
        {"ProjectSave string C:\\BOOKS\\NEW.QVJ", "0"},
        {"ErrorLastMsg", noProject},
        {"ProjectClose", "1"},
        {"FileNum short 0", "-1"},
        {"FileFind short 0 string A.RTF", "-1"},
        {"FileFullName short 0 long 0", Quoted("")},
        {"FileAdd short 0 string C:\\BOOKS\\A.RTF", "0"},
        {"FileRemove short 0 string C:\\BOOKS\\A.RTF", "0"},
        {"FileNameRelativePath string C:\\BOOKS\\A.RTF", Quoted("")},
        {"FileNameFullPath string C:\\BOOKS\\A.RTF", Quoted("C:\\BOOKS")},
        {"FileNameFileName string C:\\BOOKS\\A.RTF", Quoted("A.RTF")},
        {"FileTimeStamp string C:\\BOOKS\\MISSING.RTF", "-1"},
        {"TableAddEntry string S string K string V", "0"},
        {"TableGetEntry string S string K long 0", Quoted("")},
        {"TableNumEntries string S string K", "-1"},
        {"NodeNum", "-1"},
        {"NodeAdd string intro string \"\" short 0", "0"},
        {"NodeFlags string intro", "0"},
        {"NodeFind string intro", "-1"},
        {"HotwordNum", "-1"},
        {"HotwordAdd string word short 1 string intro short 0", "-1"},
        {"ErrorLastMsg", noProject},
        {"HotwordType string word", "-1"},
        {"HotwordFlags string word", "0"},
        {"EditLinkDisplay short 1 string intro window \"Client Window\"", "3"},
        {"LinkBrowserDisplay short 0 string word short 0", "3"},
        {"NodeBrowserDisplay string intro short 0", "3"},
        {"CreateHotwordDisplay string word window \"Client Window\"", Quoted("")},
        {"WebPictureDisplay window \"Client Window\"", Quoted("")},
        {"ScanDocument string C:\\BOOKS\\A.RTF", "0"},
        {"FileOutOfDate string C:\\BOOKS\\A.RTF short 0", "0"},
        {"ReferenceNumCategories short 0 string word", "-1"},
        {"ReferenceCategory short 0 string word short 0", Quoted("")},
        {"ReferenceNumNodes short 0 string word string c", "-1"},
        {"ReferenceNode short 0 string word string c short 0", Quoted("")},
        {"NetscapePreview string C:\\BOOKS\\A.RTF", "-1"},
        {"ErrorSetLast short 5 string \"Some text\"", "1"},
        {"ErrorLastCode", "9999"},
        {"ErrorLastMsg", Quoted("Some text")},
    });
    // Exactly the six announced boxes: the other methods report their problem only through
    // ErrorLastMsg and must not stop a client with a window.
    EXPECT_EQ(sandbox_.User().Asked().size(), 6u);
}

TEST_F(AutomationTest, NodesHotwordsAndTablesChangeTheLinkDatabaseAndComeBackWhole) {
    NewProject();
    // Long enough to show that a value is not cut on its way through the call, the database and
    // back. The 255 characters below do the same for a node's name.
    const std::string longValue(700, 'v');
    const std::string longName(255, 'n');
    // The answers depend on the order of the rows. Nodes are numbered by name and not by age:
    // "bare" is added second but stands at 0, with "intro" at 1 and the long name at 2. The empty
    // name is refused, which is why NodeNum says 3. A hotword's type comes back as the low byte of
    // what was given: 263 is 256 + 7, so 7. An unknown node has flags 0 and leaves the earlier
    // problem text alone, whereas an unknown hotword answers -1.
    ExpectCalls({
        {"NodeNum", "0"},
        {"NodeAdd string intro string \"The Introduction\" short 3", "1"},
        {"NodeAdd string bare string \"\" short 0", "1"},
        {"NodeAdd string \"\" string x short 0", "0"},
        {"NodeAdd string " + longName + " string x short 0", "1"},
        {"NodeNum", "3"},
        {"NodeID long 0", Quoted("bare")},
        {"NodeFind string intro", "1"},
        {"NodePublicName string intro", Quoted("The Introduction")},
        {"NodePublicName string bare", Quoted("bare")},
        {"NodeFlags string intro", "3"},
        {"ErrorSetLast short 1 string before", "1"},
        {"NodeFlags string nosuch", "0"},
        {"ErrorLastMsg", Quoted("before")},
        {"NodeFind string nosuch", "-1"},
        {"NodeID long 2", Quoted(longName)},
        {"NodeRemove string bare", "1"},
        {"HotwordAdd string \"\" short 1 string intro short 0", "0"},
        {"HotwordAdd string Guide short 1 string intro short 4", "1"},
        {"HotwordAdd string Web short 263 string http://example short 0", "1"},
        {"HotwordNum", "2"},
        {"HotwordType string Guide", "1"},
        {"HotwordType string Web", "7"},
        {"HotwordInfo string Guide", Quoted("intro")},
        {"HotwordFlags string Guide", "4"},
        {"HotwordFlags string nosuch", "-1"},
        {"HotwordID long 0", Quoted("Guide")},
        {"HotwordFind string Web", "1"},
        {"HotwordRemove string Web", "1"},
        {"TableAddEntry string Sec string Key string " + longValue, "1"},
        {"TableAddEntry string Sec string Key string second", "1"},
        {"TableNumEntries string Sec string Key", "2"},
        {"TableGetEntry string Sec string Key long 0", Quoted(longValue)},
        {"TableRemoveEntry string Sec string Key string second", "1"},
        {"TableGetEntry string Sec string Key long 5", Quoted("")},
        {"TableClearEntries string Sec string Key", "1"},
        {"TableNumEntries string Sec string Key", "0"},
        {"BuildDBOutOfDate", "1"},
    });
    // Looks at the database itself: of the three nodes "bare" has been removed, and of the two
    // hotwords only "Guide" is left.
    EXPECT_EQ(NodeIds(), (std::vector<std::string>{"intro", longName}));
    const QVLNKHANDLE h = QvDoc()->GetLinkHandle();
    EXPECT_EQ(QVLNKNUMHOTWORDS(h), 1);
    EXPECT_EQ(QVLNKGETHOTWORDLINKTYPE(h, "Guide"), 1);
    EXPECT_EQ(QVLNKNUMENTRIES(h, "Sec", "Key"), 0);
    // Changes made by a client count as the project's own, so the document must now want saving.
    EXPECT_TRUE(QvDoc()->IsModified());
}

TEST_F(AutomationTest, IniMethodsWriteOnlyTheirOwnLinesAndReadSixteenBits) {
    NewProject();
    // The first argument chooses the file: 1 is the program's INI, 0 the project's. Integers keep
    // sixteen bits, for the default as well as the stored value: 70000 - 65536 is 4464, and 65537
    // comes back as 1. The line break in a project value survives the round trip, while one in a
    // section, a key or a program INI value is refused.
    ExpectCalls({
        {"IniFileSaveString short 1 string Auto string Name string Value", "1"},
        {"IniFileLoadString short 1 string Auto string Name string def", Quoted("Value")},
        {"IniFileSaveInt short 1 string Auto string Count long 70000", "1"},
        {"IniFileLoadInt short 1 string Auto string Missing long 70000", "4464"},
        {"IniFileLoadInt short 1 string Auto string Count long 0", "4464"},
        {"IniFileSaveString short 0 string Auto string Line string \"a\\nb\"", "1"},
        {"IniFileLoadString short 0 string Auto string Line string def", Quoted("a\nb")},
        {"IniFileRemoveEntry short 1 string Auto string Name", "1"},
        {"IniFileLoadString short 1 string Auto string Name string def", Quoted("def")},
        // Arguments that would write other lines.
        {"IniFileSaveString short 1 string \"Auto]\\nX\" string K string V", "0"},
        {"IniFileSaveString short 1 string Auto string \"K=1\" string V", "0"},
        {"IniFileSaveString short 1 string Auto string \"K\\nJ\" string V", "0"},
        {"IniFileSaveString short 1 string \"\" string K string V", "0"},
        {"IniFileSaveString short 1 string Auto string \"\" string V", "0"},
        {"IniFileSaveString short 1 string Auto string K string \"V\\n[Evil]\"", "0"},
        {"IniFileSaveInt short 0 string Auto string \"A=B\" long 1", "0"},
        {"IniFileRemoveEntry short 0 string \"[x]\" string K", "0"},
        {"IniFileLoadString short 1 string \"A]\" string K string def", Quoted("def")},
        {"IniFileLoadInt short 1 string A string \"\" long 65537", "1"},
    });
    // Read through the profile functions and not the object, which shows that the call reached the
    // program's INI.
    EXPECT_EQ(ProfileInt("Auto", "Count"), 4464);
    char text[64] = {};
    // A null key asks for the names of all keys in a section. An empty answer means that the value
    // "V\n[Evil]" did not open a section of its own; the next query asks the same for the refused
    // section name.
    GetPrivateProfileString("Evil", nullptr, "", text, sizeof text, app_->m_pszProfileName);
    EXPECT_STREQ(text, "");
    GetPrivateProfileString("X", nullptr, "", text, sizeof text, app_->m_pszProfileName);
    EXPECT_STREQ(text, "");
    const std::string companion = CompanionIniText();
    // The section must be there, since one save to this file succeeded, which gives the search for
    // the refused key below its meaning.
    EXPECT_NE(companion.find("[Auto]"), std::string::npos) << companion;
    EXPECT_EQ(companion.find("A=B"), std::string::npos) << companion;
}

TEST_F(AutomationTest, FilesAndFileTypesFollowTheProjectFilesRules) {
    NewProject();
    const std::string doc = DocumentCategory();
    // The category is looked up by extension instead of being written as a number, and the
    // assertion below stops the test if there is none.
    const int qvc = QvDoc()->FindFileCategory(".qvc", 0x0001, 0);
    ASSERT_GE(qvc, 0);
    const std::string words = std::to_string(qvc);
    // 9 characters of directory, 250 of name and 4 of extension make 263.
    const std::string tooLong = "C:\\BOOKS\\" + std::string(250, 'L') + ".RTF";
    const std::string refusedLong =
        Quoted("The Quorvel Author cannot use \"" + tooLong + "\" for this operation.");
    // Documents share one set of base names: "chap1.doc" in another directory clashes with
    // "CHAP1.RTF" whatever its case and extension. A wildcard, a path without a directory, an
    // overlong path and an empty one are refused too. The program starts with 15 file types,
    // numbered from 0, so the new one is 15 and the count becomes 16. An extension must begin with
    // a dot and hold no space, wildcard, semicolon or bar; after five refusals the type still has
    // just one.
    ExpectCalls({
        {"FileAdd short " + doc + " string C:\\BOOKS\\CHAP1.RTF", "1"},
        {"FileAdd short " + doc + " string C:\\OTHER\\chap1.doc", "0"},
        {"ErrorLastMsg", Quoted("A DOC or RTF file in the project is already using the base name "
                                "of this file.  If you want to include this file in the project "
                                "you must rename it.")},
        {"FileAdd short " + doc + " string C:\\BOOKS\\*.RTF", "0"},
        {"FileAdd short " + doc + " string CHAP2.RTF", "0"},
        {"FileAdd short " + doc + " string " + tooLong, "0"},
        {"ErrorLastMsg", refusedLong},
        {"FileAdd short " + doc + " string \"\"", "0"},
        {"FileAdd short " + words + " string C:\\BOOKS\\A.QVC", "1"},
        {"FileAdd short " + words + " string C:\\BOOKS\\B.QVC", "0"},
        {"ErrorLastMsg",
         Quoted("Only one common word, one synonym and one palette file may be included per "
                "project.")},
        {"FileNum short " + doc, "1"},
        {"FileFind short " + doc + " string CHAP1.RTF", "0"},
        {"FileFullName short " + doc + " long 0", Quoted("C:\\BOOKS\\CHAP1.RTF")},
        {"FileRemove short " + doc + " string C:\\BOOKS\\CHAP1.RTF", "1"},
        {"FileNum short " + doc, "0"},
        {"FileTypeNum", "15"},
        {"FileTypeNew string \"Maps|*.map\" long 0", "0"},
        {"FileTypeNew string Maps long 0", "1"},
        {"FileTypeNum", "16"},
        {"FileTypeAddExt short 15 string .map", "1"},
        {"FileTypeAddExt short 15 string map", "0"},
        {"FileTypeAddExt short 15 string \".m p\"", "0"},
        {"FileTypeAddExt short 15 string .m*", "0"},
        {"FileTypeAddExt short 15 string \".a;.b\"", "0"},
        {"FileTypeAddExt short 15 string .a|b", "0"},
        {"FileTypeNumExt short 15", "1"},
        {"FileTypeGetExt short 15 short 0", Quoted(".map")},
        {"FileTypeFindExt string .map short 0", "15"},
        {"FileTypeFlags short 15", "0"},
    });
}

TEST_F(AutomationTest, PathsTheOperationCannotTakeAreRefused) {
    NewProject();
    WriteFile("C:\\BOOKS\\CHAP1.RTF", "{\\rtf1 }");
    WriteFile("C:\\BOOKS\\NOTES.TXT", "notes");
    WriteFile("C:\\BOOKS\\OTHER.QVJ", "another project");
    // Makes CHAP1.RTF a document of the project, which is what lets the last case be scanned and
    // previewed.
    ASSERT_TRUE(QvDoc()->AddCategoryFile(QvDoc()->GetDocumentCategory(), "C:\\BOOKS\\CHAP1.RTF"));
    // FileAdd goes to a category of its own, where titles may repeat.
    ASSERT_TRUE(QvDoc()->AddUserCategory("Any", 0));
    // The category just added is the last one, so its number is the count less one.
    const std::string any = std::to_string(QvDoc()->GetCategoryCount() - 1);
    QvDoc()->SetModifiedFlag(FALSE);
    struct Case {
        std::string path;
        // The expected answers are kept as the record's text, one for each of the four methods
        // tried with the path.
        const char *save, *add, *scan, *preview;  // the answers
    };
    // The order matters. The second case saves the project under a new name, so from there on
    // NEW.QVJ is its own path and the later cases are judged against that. OTHER.QVJ must be
    // refused because it exists and belongs to another project.
    const Case cases[] = {
        {kPath, "1", "1", "0", "-1"},                   // the project's own path
        {"C:\\BOOKS\\NEW.QVJ", "1", "1", "0", "-1"},    // a new .qvj
        {"C:\\BOOKS\\NOTES.TXT", "0", "1", "0", "-1"},  // a .txt
        {"C:\\BOOKS\\OTHER.QVJ", "0", "1", "0", "-1"},  // an existing other project
        {"C:\\BOOKS\\*.QVJ", "0", "0", "0", "-1"},      // a wildcard
        {"Q:\\NOWHERE\\X.QVJ", "0", "1", "0", "-1"},    // outside every mapped drive
        {"C:\\NODIR\\X.QVJ", "0", "1", "0", "-1"},      // a directory that is not there
        {"C:\\BOOKS\\CHAP1.RTF", "0", "1", "1", "1"},   // the project's document
    };
    std::vector<Expect> rows;
    int refusals = 0;
    for (const Case& c : cases) {
        const std::string p = Quoted(c.path);
        rows.push_back({"ProjectSave string " + p, c.save});
        rows.push_back({"FileAdd short " + any + " string " + p, c.add});
        rows.push_back({"ScanDocument string " + p, c.scan});
        rows.push_back({"NetscapePreview string " + p, c.preview});
        // Of the four methods only a refused ScanDocument shows a box. Seven of the eight paths
        // are refused, and the boxes are queued in the order the calls will raise them. The
        // expected text is a part of the message that contains the path, so a box about another
        // path would not do.
        if (std::string(c.scan) == "0") {
            ++refusals;
            sandbox_.User().ExpectBox("cannot use \"" + c.path + "\" for this operation", IDOK);
        }
    }
    // A save to another path makes it the project's, as Save As does.
    rows.push_back({"ProjectFullName", Quoted("C:\\BOOKS\\NEW.QVJ")});
    ExpectCalls(rows);
    // The refused saves, additions and previews must not have added a box of their own.
    EXPECT_EQ(static_cast<int>(sandbox_.User().Asked().size()), refusals);
    // The other project was left as it was.
    std::ifstream other(sandbox_.Drives().Host("C:\\BOOKS\\OTHER.QVJ"));
    // The first line is enough to show that the refused save did not overwrite the file.
    std::string text;
    std::getline(other, text);
    EXPECT_EQ(text, "another project");
}

TEST_F(AutomationTest, TwoQuickScansScanBothDocumentsOnceEachInOrder) {
    NewProject();
    const int doc = QvDoc()->GetDocumentCategory();
    ASSERT_TRUE(QvDoc()->AddCategoryFile(doc, "C:\\BOOKS\\A.RTF"));
    ASSERT_TRUE(QvDoc()->AddCategoryFile(doc, "C:\\BOOKS\\B.RTF"));
    ASSERT_TRUE(QvDoc()->AddCategoryFile(doc, "C:\\BOOKS\\C.RTF"));
    // Picks out the scans and the builds, then empties the whole event list, so that each use sees
    // only what happened since the one before.
    auto scans = [] {
        std::vector<std::string> out;
        for (const auto& e : Events())
            if (e.rfind("build SetScanDocument", 0) == 0 || e.rfind("build Perform", 0) == 0)
                out.push_back(e);
        Events().clear();
        return out;
    };
    // Three calls before any scan ran (this program's own, so that nothing runs between them);
    // C leaves the project before its turn and is not scanned.
    CQvOleDoc* object = new CQvOleDoc;
    // A call only queues its document and answers 1 at once. Nothing pumps messages between these
    // three, so all of them are waiting together.
    EXPECT_EQ(object->ScanDocument("C:\\BOOKS\\A.RTF"), 1);
    EXPECT_EQ(object->ScanDocument("C:\\BOOKS\\B.RTF"), 1);
    EXPECT_EQ(object->ScanDocument("C:\\BOOKS\\C.RTF"), 1);
    // The document leaves after its scan was accepted, so the project must be asked again when the
    // scan's turn comes.
    ASSERT_TRUE(QvDoc()->RemoveCategoryFile(doc, "C:\\BOOKS\\C.RTF"));
    // The object is released while its scans are still waiting. They must run all the same, so
    // they cannot depend on it.
    object->GetIDispatch(FALSE)->Release();
    // Proves that the scans are deferred; running the message loop below is what starts them.
    EXPECT_TRUE(scans().empty());
    qvtest::RunUntilIdle();
    EXPECT_EQ(scans(), (std::vector<std::string>{
                           "build SetScanDocument C:\\BOOKS\\A.RTF", "build Perform main",
                           "build SetScanDocument C:\\BOOKS\\B.RTF", "build Perform main"}));
    // Across processes each call's scan follows it.
    ExpectCalls({
        {"ScanDocument string C:\\BOOKS\\B.RTF", "1"},
        {"ScanDocument string C:\\BOOKS\\A.RTF", "1"},
    });
    // A client can have its answer before the scan has run, so the loop goes on until both builds
    // are recorded or two seconds have passed. The result is not checked here, since the
    // comparison that follows reports a missing scan with more detail.
    PumpUntil(
        [] {
            return std::count_if(Events().begin(), Events().end(), [](const std::string& e) {
                       return e.rfind("build Perform", 0) == 0;
                   }) >= 2;
        },
        2000);
    EXPECT_EQ(scans(), (std::vector<std::string>{
                           "build SetScanDocument C:\\BOOKS\\B.RTF", "build Perform main",
                           "build SetScanDocument C:\\BOOKS\\A.RTF", "build Perform main"}));
    // A scan whose project closed meanwhile does not run.
    View()->QueueScanDocument("C:\\BOOKS\\A.RTF");
    ASSERT_TRUE(QvDoc()->IsProjectOpen());
    QvDoc()->OnCloseDocument();
    ::SendMessage(View()->m_hWnd, WM_COMMAND, ID_BUILD_SCAN_DOCUMENT, 0);
    // The command was sent by hand after the close, so the queued path was still waiting when it
    // arrived and had to be dropped.
    EXPECT_TRUE(scans().empty());
}

TEST_F(AutomationTest, WhileABuildRunsChangesAreRefusedAndTheWindowsShowTheProblem) {
    NewProject();
    ASSERT_NE(build_.last, nullptr);
    // Sets the running flag directly, so the program takes itself for busy without a build that
    // would have to be held open.
    build_.last->m_bRunning = TRUE;
    // The text given by ErrorLastMsg has the second paragraph; the boxes are expected by the first
    // sentence, and ScanDocument has a message of its own.
    const std::string busy = Quoted(
        "The Quorvel Author is busy performing another operation.\n\nPlease close any dialogs "
        "and save the project before trying again.");
    sandbox_.User().ExpectBox("A build is already in progress.", IDOK);  // ScanDocument
    sandbox_.User().ExpectBox(kBusy, IDOK);                              // NodeBrowserDisplay
    sandbox_.User().ExpectBox(kBusy, IDOK);                              // LinkBrowserDisplay
    sandbox_.User().ExpectBox(kBusy, IDOK);                              // EditLinkDisplay
    sandbox_.User().ExpectBox(kBusy, IDOK);                              // CreateHotwordDisplay
    // What would change the project or start something is refused, and the windows answer 3 with a
    // box. The two INI saves differ only in the file: the project's is refused, the program's goes
    // through. Reading is still allowed, so NodeNum answers 0 for the empty database and not -1.
    ExpectCalls({
        {"NodeAdd string intro string \"\" short 0", "0"},
        {"ErrorLastMsg", busy},
        {"FileAdd short " + DocumentCategory() + " string C:\\BOOKS\\A.RTF", "0"},
        {"HotwordAdd string w short 1 string intro short 0", "0"},
        {"TableAddEntry string S string K string V", "0"},
        {"IniFileSaveString short 0 string S string K string V", "0"},
        {"IniFileSaveString short 1 string S string K string V", "1"},
        {"BuildSetToScanAll", "0"},
        {"BuildPerform short 0", "0"},
        {"ProjectSave string " + std::string(kPath), "0"},
        {"ProjectClose", "0"},
        {"ProjectOpen string " + std::string(kPath), "0"},
        {"OpenProjectDisplay", "0"},
        {"ScanDocument string C:\\BOOKS\\A.RTF", "0"},
        {"NodeBrowserDisplay string intro short 0", "3"},
        {"LinkBrowserDisplay short 0 string w short 0", "3"},
        {"EditLinkDisplay short 0 string w short 0", "3"},
        {"CreateHotwordDisplay string w window \"Client Window\"", Quoted("")},
        {"NodeNum", "0"},
    });
    // The answers alone do not prove that nothing happened, so the database, the open project, its
    // document list and the build's events are looked at as well.
    EXPECT_TRUE(NodeIds().empty());
    EXPECT_TRUE(QvDoc()->IsProjectOpen());
    EXPECT_EQ(QvDoc()->GetCategoryFileCount(QvDoc()->GetDocumentCategory()), 0);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "build SetToScanAll"), 0);
}

// What runs inside a modal loop of the program: a thread timer's procedure calls it once.
std::function<void()> g_inModalLoop;
void CALLBACK RunInModalLoop(HWND, UINT, UINT id, DWORD) {
    // The timer is stopped first: the function run below pumps messages itself, and a timer still
    // ticking would call this procedure again from inside it.
    KillTimer(nullptr, id);
    // Moved into a local, so the function and what it has captured do not stay in the global once
    // this call ends.
    auto run = std::move(g_inModalLoop);
    if (run) run();
}

TEST_F(AutomationTest, WhileAModalRunIsUpChangesAreRefusedAndSucceedAfterIt) {
    NewProject();
    const std::string doc = DocumentCategory();
    const std::vector<std::string> calls = {
        "NodeAdd string intro string \"\" short 0",
        "FileAdd short " + doc + " string C:\\BOOKS\\A.RTF",
        "ProjectClose",
    };
    std::vector<std::string> during;
    // Starts as true so that the check further down fails if the function never ran.
    bool mainEnabled = true;
    sandbox_.User().WhenDialog(IDD_FAKE_DIALOG, [&](HWND dialog) {
        // The person holds the box open while the client calls.
        g_inModalLoop = [&, dialog] {
            // Sampled inside the modal loop, when the main frame has to be disabled.
            mainEnabled = Frame()->IsWindowEnabled();
            // The client is started and served from within the dialog's own message loop, as a
            // real one would be while a person has a box open.
            during = Calls(calls);
            // Ends the modal run. Without it RunModalDialog below would not return.
            qvtest::ScriptedUser::Click(dialog, IDOK);
        };
        // With no window the id given is ignored and the system chooses one, which the procedure
        // receives and kills. The delay lets this callback return, so that the calls come from the
        // running modal loop and not from the dialog's start.
        SetTimer(nullptr, 0, 10, RunInModalLoop);
    });
    CQvDialog dialog(IDD_FAKE_DIALOG, Frame(), "FakeDialog");
    // Blocks until the timer's function has made the calls and clicked the button, so the results
    // below are complete when it returns.
    EXPECT_EQ(View()->RunModalDialog(&dialog, TRUE), IDOK);
    EXPECT_FALSE(mainEnabled);
    EXPECT_EQ(during, (std::vector<std::string>{"answer NodeAdd 0", "answer FileAdd 0",
                                                "answer ProjectClose 0"}));
    // The refused calls must have left no trace in the project.
    EXPECT_TRUE(NodeIds().empty());
    EXPECT_TRUE(QvDoc()->IsProjectOpen());
    QvDoc()->SetModifiedFlag(FALSE);
    // The same calls once the dialog has gone; the project is modified by the first two, so the
    // close is refused with 2020 until it is saved.
    const std::vector<std::string> after =
        Calls({calls[0], calls[1], "ProjectSave string " + std::string(kPath), calls[2]});
    // The same two changes now answer 1. The save stands between them and the close because they
    // modified the project, and a modified one is not closed.
    EXPECT_EQ(after, (std::vector<std::string>{"answer NodeAdd 1", "answer FileAdd 1",
                                               "answer ProjectSave 1", "answer ProjectClose 1"}));
    EXPECT_FALSE(QvDoc()->IsProjectOpen());
}

TEST_F(AutomationTest, ProjectCloseKeepsAModifiedOrVetoedProjectOpen) {
    NewProject();
    const std::string unsaved = Quoted(
        "There is an unsaved project open in the Quorvel Author.\n\nPlease save the "
        "project before trying again.");
    // ProjectOpen is tried along with ProjectClose because it would have to give up the open
    // project first, and so it is refused for the same reason.
    QvDoc()->SetModifiedFlag(TRUE);
    ExpectCalls({
        {"ProjectClose", "0"},
        {"ErrorLastMsg", unsaved},
        {"ProjectOpen string " + std::string(kPath), "0"},
        {"ErrorLastMsg", unsaved},
    });
    EXPECT_TRUE(QvDoc()->IsProjectOpen());
    // With the changes out of the way only the peer's veto can stop the close in the next part.
    QvDoc()->SetModifiedFlag(FALSE);
    // A peer that empties QVQueryClose's text vetoes the close.
    qvtest::FakePeer& veto =
        StartPeer("window QvPeer \"Veto Window\"\nregister-message QVQueryClose veto\n");
    // A vetoed close is reported as the program being busy. The name read back at the end shows
    // that the refused ProjectOpen did not disturb the project either.
    ExpectCalls({
        {"ProjectClose", "0"},
        {"ErrorLastMsg",
         Quoted("The Quorvel Author is busy performing another operation.\n\nPlease close any "
                "dialogs and save the project before trying again.")},
        {"ProjectOpen string " + std::string(kPath), "0"},
        {"ProjectFullName", Quoted(kPath)},
    });
    EXPECT_TRUE(QvDoc()->IsProjectOpen());
    EXPECT_GE(QVLNKNUMNODES(QvDoc()->GetLinkHandle()), 0);  // the database is still open
    // Once the peer has ended there is nobody left to object.
    veto.Stop();
    // The second close finds nothing open and still answers 1. Opening then brings the project
    // back from its file, which shows that the close did release it.
    ExpectCalls({
        {"ProjectClose", "1"},
        {"ProjectClose", "1"},
        {"ProjectOpen string " + std::string(kPath), "1"},
        {"ProjectFullName", Quoted(kPath)},
    });
}

TEST_F(AutomationTest, WindowArgumentsMustBelongToTheCallingProgram) {
    NewProject();
    // Where a window is taken, its dialog runs: the person cancels each.
    for (WORD id : {IDD_CREATE_NODE, IDD_INSERT_VIEW, IDD_INCLUDE_PICTURE, IDD_HORIZONTAL_RULE,
                    IDD_RAW_HTML, IDD_REFERENCE_EDITOR, IDD_LINK_PROPERTIES})
        sandbox_.User().WhenDialog(
            id, [](HWND dialog) { qvtest::ScriptedUser::Click(dialog, IDCANCEL); });
    // This window belongs to a process other than the one that will make the calls, so it exists
    // but is not the caller's.
    StartPeer("window QvOther \"Other Window\"\n");
    HWND dead =
        CreateWindow("STATIC", "gone", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The number is taken while the window exists; destroying it afterwards leaves a handle that
    // names no window.
    const std::string deadHandle = std::to_string(WordFromHwnd(dead));
    DestroyWindow(dead);
    const std::string refused = Quoted(kNotCallers);
    struct Handle {
        std::string arg;
        bool asOwner;  // accepted as an owner (the program's own top-level windows)
    };
    // The four kinds of handle tried: another program's window, the program's own frame, a window
    // that is gone, and none at all. Only the frame is accepted, and only as an owner.
    const Handle handles[] = {
        {"window \"Other Window\"", false},
        {"short " + std::to_string(WordFromHwnd(Frame()->m_hWnd)), true},
        {"short " + deadHandle, false},
        {"short 0", false},
    };
    std::vector<Expect> rows;
    for (const Handle& h : handles) {
        const char* refusedShort = "0";
        const std::string empty = Quoted("");
        // Refused: the failure value and 2023. Accepted as an owner: its dialog, cancelled.
        auto add = [&](const std::string& call, const std::string& answer, bool owner) {
            // Plants a known text before each call. If it is still there afterwards, the call
            // raised no problem; a refusal replaces it.
            rows.push_back({"ErrorSetLast short 1 string clear", "1"});
            rows.push_back({call, answer});
            rows.push_back({"ErrorLastMsg", owner && h.asOwner ? Quoted("clear") : refused});
        };
        // A refusal and a cancelled dialog both answer an empty string here, so only the problem
        // text tells them apart.
        add("NodeFindFile " + h.arg + " string intro", empty, true);
        // The numbers do tell them apart here: 2 for the cancelled dialog, 0 for the refused
        // window.
        add("EditLinkDisplay short 1 string intro " + h.arg, h.asOwner ? "2" : refusedShort, true);
        add("CreateNodeDisplay " + h.arg, empty, true);
        // A cancelled view answers its two separators with nothing around them, while a refusal
        // answers a truly empty string.
        add("InsertViewDisplay " + h.arg, h.asOwner ? Quoted("\1\1") : empty, true);
        add("CreateHotwordDisplay string w " + h.arg, empty, true);
        add("WebPictureDisplay " + h.arg, empty, true);
        add("RawHTMLDisplay " + h.arg, empty, true);
        add("HorizontalRuleDisplay " + h.arg, empty, true);
        // Passing false expects a refusal for every handle: even the program's own frame cannot be
        // trapped.
        add("TrapWord " + h.arg + " short 1", "0", false);
        // Zero is left out because BuildPerform takes it to mean the main frame; that case has its
        // own row below.
        if (h.arg != "short 0") {
            rows.push_back({"ErrorSetLast short 1 string clear", "1"});
            rows.push_back({"BuildPerform " + h.arg, h.asOwner ? "1" : "0"});
            rows.push_back({"ErrorLastMsg", h.asOwner ? Quoted("clear") : refused});
        }
    }
    // Window arguments the methods do not use are ignored.
    rows.push_back({"ErrorSetLast short 1 string clear", "1"});
    // For a hotword, which the first 0 asks for, the last argument is not looked at, so a number
    // that need not name a window does no harm.
    rows.push_back({"EditLinkDisplay short 0 string w short 12345", "1"});
    rows.push_back({"ErrorLastMsg", Quoted("clear")});
    // The client's own window is taken; 0 means the main frame for a build.
    rows.push_back({"BuildPerform window \"Client Window\"", "1"});
    rows.push_back({"BuildPerform short 0", "1"});
    ExpectCalls(rows);
    std::vector<std::string> performs;
    for (const auto& e : Events())
        if (e.rfind("build Perform", 0) == 0) performs.push_back(e);
    // Just three builds ran, in the order of the calls: for the frame's handle, for the client's
    // window, and for 0. The refused handles must not have reached the build at all.
    EXPECT_EQ(performs, (std::vector<std::string>{"build Perform main", "build Perform other",
                                                  "build Perform main"}));
}

TEST_F(AutomationTest, ARefusedTrapLeavesTheOtherWindowsMessagesAlone) {
    // The peer writes down the messages its window receives, which is how the end of the test
    // knows that they still arrive.
    qvtest::FakePeer& other = StartPeer("window QvOther \"Other Window\"\nrecord-messages\n");
    ExpectCalls({
        {"TrapWord window \"Other Window\" short 1", "0"},
        {"ErrorLastMsg", Quoted(kNotCallers)},
    });
    // Neither a saved window procedure nor a trapped window may be left behind by the refusal.
    EXPECT_EQ(app_->m_lSavedWordProc, 0);
    EXPECT_EQ(app_->m_hWordWindow, nullptr);
    // The other peer's window still gets its own messages first.
    ::PostMessage(FindWindow(nullptr, "Other Window"), WM_USER + 5, 1, 2);
    // WM_USER is 0x0400, so the posted message is 0x0405. The record is searched for that number,
    // and the wait is needed because the peer handles the message in its own process.
    EXPECT_TRUE(PumpUntil([&] {
        for (const auto& e : other.Record())
            if (e.find("0x0405") != std::string::npos || e.find("405") != std::string::npos)
                return true;
        return false;
    })) << Joined(other.Record());
}

TEST_F(AutomationTest, TheApplicationLockFallsBackToZeroWhenTheClientEnds) {
    EXPECT_EQ(AfxOleLockCount(), 0);
    // One call is enough. What matters is that the client goes on holding its object after the
    // answer, which keeps the lock at 1.
    ExpectCalls({{"AuthorProductName", Quoted("Quorvel Author")}});
    EXPECT_EQ(AfxOleLockCount(), 1);
    peers_.back()->Stop();
    // The loss of the client is noticed only while messages are pumped, so the count is waited for
    // and not read at once.
    EXPECT_TRUE(PumpUntil([] { return AfxOleLockCount() == 0; }));
    EXPECT_TRUE(Frame()->IsWindowEnabled());
}

TEST_F(AutomationTest, TheMarkUpDialogsRunForTheClientsWindowAndHandTheirTextsBack) {
    NewProject();
    qvtest::ScriptedUser& user = sandbox_.User();
    std::vector<std::string> clientState;  // the client's window while each dialog ran
    // Called at the start of each dialog's script. It notes whether the client's window is
    // disabled and whether it owns the dialog, as in "disabled owner".
    auto seen = [&](HWND dialog) {
        const HWND client = FindWindow(nullptr, "Client Window");
        clientState.push_back(std::string(::IsWindowEnabled(client) ? "enabled" : "disabled") +
                              (GetWindow(dialog, GW_OWNER) == client ? " owner" : " other"));
    };
    user.WhenDialog(IDD_CREATE_NODE, [&](HWND h) {
        seen(h);
        qvtest::ScriptedUser::TypeInto(h, IDC_NODE_ID, "Intro");
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    user.WhenDialog(IDD_INCLUDE_PICTURE, [&](HWND h) {
        seen(h);
        qvtest::ScriptedUser::TypeInto(h, IDC_PICTURE_FILE, "pic.gif");
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    // Nothing is typed here, so the answer shows the text the dialog makes from its starting
    // values.
    user.WhenDialog(IDD_HORIZONTAL_RULE, [&](HWND h) {
        seen(h);
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    user.WhenDialog(IDD_INSERT_VIEW, [&](HWND h) {
        seen(h);
        qvtest::ScriptedUser::TypeInto(h, IDC_NODE_ID, "Harbour");
        qvtest::ScriptedUser::Click(h, IDOK);
    });
    // Each answer is the finished text for the client to insert. The view's has its node followed
    // by two separators with nothing after either, the same two that a cancelled dialog gives
    // alone.
    ExpectCalls({
        {"CreateNodeDisplay window \"Client Window\"", Quoted("Intro")},
        {"WebPictureDisplay window \"Client Window\"",
         Quoted("<!--Web Picture--><img src=\"pic.gif\" align=left border=1>")},
        {"HorizontalRuleDisplay window \"Client Window\"",
         Quoted("<!--Horizontal Rule--><hr align=center>")},
        {"InsertViewDisplay window \"Client Window\"", Quoted("Harbour\1\1")},
    });
    // Four dialogs, four equal entries: each ran modally to the client's window and not to the
    // program's frame.
    EXPECT_EQ(clientState, std::vector<std::string>(4, "disabled owner"));
    // The disabled window belongs to another process, so leaving it that way would lock the
    // client's user out.
    EXPECT_TRUE(::IsWindowEnabled(FindWindow(nullptr, "Client Window")));
    EXPECT_TRUE(Frame()->IsWindowEnabled());
}

TEST_F(AutomationTest, AClientThatEndsWhileItsDialogIsUpHasTheDialogCancelled) {
    NewProject();
    // Filled in after the script below has been set up. That is early enough, because the dialog
    // can only run while PumpUntil is serving the client's call.
    qvtest::FakePeer* client = nullptr;
    bool ran = false;
    sandbox_.User().WhenDialog(IDD_HORIZONTAL_RULE, [&](HWND) {
        ran = true;
        client->Stop();  // the client ends; the person leaves the dialog up
    });
    // Calls cannot be used here: it waits for an answer to every call, and this client ends before
    // it gets one.
    client = &StartPeer(
        "window QvClient \"Client Window\"\nole-create P Quorvel.Project\n"
        "ole-call P HorizontalRuleDisplay window \"Client Window\"\n");
    // Both conditions are needed, since the lock count is also zero before the client has created
    // its object.
    EXPECT_TRUE(PumpUntil([&] { return ran && AfxOleLockCount() == 0; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    // The dialog has gone: nothing of the program is left owned by the client's window.
    EXPECT_EQ(FindWindow(nullptr, "Horizontal Rule"), nullptr);
}

TEST_F(AutomationTest, LinkPropertiesShowsForAHotwordUnlessItIsDisabled) {
    NewProject();
    // Node and hotword are put directly into the database, so the test does not depend on the
    // calls that would add them.
    ASSERT_TRUE(QVLNKADDNODE(QvDoc()->GetLinkHandle(), "intro", nullptr, 0));
    ASSERT_TRUE(QVLNKADDHOTWORDLINK(QvDoc()->GetLinkHandle(), 1, "Guide", "intro", 0));
    View()->RefreshBrowsers(TRUE, TRUE);  // the database was changed behind the browsers' back
    // The window stays up after the answer, so the test can look at it and use it again for the
    // next call.
    ExpectCalls({{"EditLinkDisplay short 0 string Guide short 0", "1"}});
    ASSERT_NE(View()->m_pLinkProperties, nullptr);
    EXPECT_TRUE(View()->m_pLinkProperties->IsWindowVisible());
    // A disabled window stands for one that has something modal running over it.
    View()->m_pLinkProperties->EnableWindow(FALSE);
    // The same call is refused now because the window it would reuse is disabled. The browsers are
    // separate windows and are not held up by it.
    ExpectCalls({
        {"EditLinkDisplay short 0 string Guide short 0", "0"},
        {"ErrorLastMsg",
         Quoted("The Quorvel Author is busy performing another operation.\n\nPlease close any "
                "dialogs and save the project before trying again.")},
        // The browsers are shown, each at the item asked for.
        {"NodeBrowserDisplay string intro short 0", "1"},
        {"LinkBrowserDisplay short 0 string Guide short 0", "1"},
    });
    // The view holds the browser as a base type, and the cast gives access to the current id.
    auto* nodes = dynamic_cast<CNodeBrowser*>(View()->m_pNodeBrowser);
    ASSERT_NE(nodes, nullptr);
    EXPECT_TRUE(nodes->IsWindowVisible());
    // Being visible is not enough: the browser must also have moved to the node the client named.
    EXPECT_EQ(nodes->GetCurrentId(), "intro");
    ASSERT_NE(View()->m_pLinkBrowser, nullptr);
    EXPECT_TRUE(View()->m_pLinkBrowser->IsWindowVisible());
}

}  // namespace
