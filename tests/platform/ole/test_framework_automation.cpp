// Tests of automation on the application framework: a command target's dispatch table and final
// release, the template server's registration from the template string, the command line's
// automation switches, and the application lock of a test application whose objects a fake
// client holds: a close hides the main window and keeps the frame, view and emptied document,
// the objects go on answering, and the last release destroys the frame and ends the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afx_app.h"
#include "platform/afx/afx_doc.h"
#include "platform/afx/afx_frame.h"
#include "platform/afx/afx_view.h"
#include "platform/bus/object_channel.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/ole/dispatch_driver.h"
#include "platform/ole/ole_init.h"
#include "platform/ole/template_server.h"
#include "platform/shell/registry.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/framework_driver.h"
#include "platform/testing/sandbox.h"
#include "platform/testing/sandbox_desktop.h"
#include "platform/testing/testapp_ids.h"

namespace {

constexpr CLSID kProjectClass{
    0x6E1B0C2A, 0x0010, 0x4F00, {0x80, 0x00, 0x00, 0xAA, 0x00, 0xBB, 0x00, 0xD0}};

std::vector<std::string> g_events;

class AutoDoc : public CDocument {
public:
    BOOL OnNewDocument() override {
        const BOOL ok = CDocument::OnNewDocument();  // which deletes the contents first
        open = true;
        return ok;
    }
    void DeleteContents() override {
        if (open) g_events.push_back("doc DeleteContents");
        open = false;
    }
    ~AutoDoc() override { g_events.push_back("doc deleted"); }
    bool open = false;
};

class AutoView : public CView {
public:
    ~AutoView() override { g_events.push_back("view deleted"); }
};

class AutoFrame : public CFrameWnd {
public:
    ~AutoFrame() override { g_events.push_back("frame deleted"); }
};

// The program's automation object: bound to the main frame's document, locking the program.
class ProjectObject : public CCmdTarget {
public:
    ProjectObject() {
        EnableAutomation();
        AfxOleLockApp();
    }
    ~ProjectObject() override {
        AfxOleUnlockApp();
        g_events.push_back("object deleted");
    }
    // 1 while a project is open, 0 (as with no project open) after the close.
    SHORT ProjectOpen() {
        CFrameWnd* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        auto* doc = main ? dynamic_cast<AutoDoc*>(main->GetActiveDocument()) : nullptr;
        return doc && doc->open ? 1 : 0;
    }
    const DispatchMap& GetDispatchMap() const override {
        static const DispatchMap map({DispMethod("ProjectOpen", &ProjectObject::ProjectOpen)});
        return map;
    }
};

class AutoServer : public COleTemplateServer {
public:
    CCmdTarget* OnCreateObject() override { return new ProjectObject; }
};

class AutoApp : public CWinApp {
public:
    BOOL InitInstance() override {
        auto* tmpl = new CSingleDocTemplate(IDR_TESTAPP, RUNTIME_CLASS(AutoDoc),
                                            RUNTIME_CLASS(AutoFrame), RUNTIME_CLASS(AutoView));
        AddDocTemplate(tmpl);
        server.ConnectTemplate(kProjectClass, tmpl, FALSE);
        COleObjectFactory::RegisterAll();
        if (!RunEmbedded()) automated = RunAutomated();
        server.UpdateRegistry(OAT_DISPATCH_OBJECT);
        OnFileNew();
        return m_pMainWnd != nullptr;
    }
    AutoServer server;
    BOOL automated = FALSE;
};

class FrameworkAutomationTest : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        ASSERT_TRUE(desktop_.Joined());
        ASSERT_TRUE(AfxOleInit());
    }
    void TearDown() override {
        if (peer_) peer_->Stop();
        if (app_) {
            if (CWnd* main = AfxGetMainWnd()) main->DestroyWindow();
            CWnd::DeleteTempMap();
            AfxOleTerm();
            app_.reset();
        }
        AfxOleTerm();
    }
    void StartApp(const std::vector<std::string>& arguments) {
        app_ = std::make_unique<AutoApp>();
        app_->InitApplicationState(arguments);
        ASSERT_TRUE(app_->InitInstance());
        qvtest::RunUntilIdle();
    }
    void StartClient(const std::string& script) {
        peer_ = std::make_unique<qvtest::FakePeer>(sandbox_.Drives().Root());
        std::string error;
        ASSERT_TRUE(
            peer_->Start("window QvAutoClient \"automation client\"\n"
                         "register-message QvGoOn reply 1\n" +
                             script,
                         &error))
            << error;
    }
    // Tells the waiting fake client to go on.
    void GoOn() {
        HWND client = FindWindow("QvAutoClient", "automation client");
        ASSERT_NE(client, nullptr);
        SendMessage(client, RegisterWindowMessage("QvGoOn"), 0, 0);
    }
    // Runs the framework's loop and serves the bus, in real time, until done holds (at most 10 s).
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            qvtest::RunUntilIdle();
            bus::ServeFor(5);
        }
        return true;
    }
    bool Recorded(const std::string& line) {
        auto record = peer_->Record();
        return std::find(record.begin(), record.end(), line) != record.end();
    }
    static bool QuitPosted() {
        MSG m;
        return PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
    }

    qvtest::Sandbox sandbox_;
    qvtest::SandboxDesktop desktop_;
    std::unique_ptr<AutoApp> app_;
    std::unique_ptr<qvtest::FakePeer> peer_;
};

TEST_F(FrameworkAutomationTest, ACommandTargetServesItsTableAndDeletesItselfOnTheLastRelease) {
    auto* object = new ProjectObject;
    IDispatch* d = object->GetIDispatch(FALSE);
    ASSERT_NE(d, nullptr);
    LPCOLESTR names[] = {"projectopen"};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, 1);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(d->Invoke(1, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I2);
    EXPECT_EQ(AfxOleLockCount(), 1);
    d->Release();
    EXPECT_EQ(g_events, std::vector<std::string>{"object deleted"});
    EXPECT_TRUE(AfxOleCanExitApp());
}

TEST_F(FrameworkAutomationTest, TheTemplateServerRegistersFromTheTemplateString) {
    StartApp({});
    const std::string id = StringFromCLSID(kProjectClass);
    auto value = [](const std::string& key) {
        char text[512] = {};
        LONG size = sizeof text;
        return RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), text, &size) == ERROR_SUCCESS
                   ? std::string(text)
                   : std::string("<missing>");
    };
    EXPECT_EQ(value("QvTest.Document"), "QvTest Document");
    EXPECT_EQ(value("QvTest.Document\\CLSID"), id);
    EXPECT_EQ(value("CLSID\\" + id), "QvTest Document");
    EXPECT_EQ(value("CLSID\\" + id + "\\ProgID"), "QvTest.Document");
    EXPECT_NE(value("CLSID\\" + id + "\\LocalServer").find(" /Automation"), std::string::npos);
    EXPECT_FALSE(app_->server.UpdateRegistry(OAT_INPLACE_SERVER));
    // In this process the class gives the override's object, not a document.
    COleDispatchDriver driver;
    ASSERT_TRUE(driver.CreateDispatch("QvTest.Document"));
    SHORT open = 0;
    EXPECT_EQ(driver.Invoke(1, VT_I2, &open), S_OK);
    EXPECT_EQ(open, 1);
}

TEST_F(FrameworkAutomationTest, TheSwitchesAreTakenFromTheCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        BOOL embedded, automated;
        const char* rest;
    };
    const Case cases[] = {
        {{"/Automation"}, FALSE, TRUE, ""},
        {{"-automation", "x.qvj"}, FALSE, TRUE, "x.qvj"},
        {{"/Embedding", "/Automation"}, TRUE, TRUE, ""},
        {{"x.qvj", "/EMBEDDING", "y.qvj"}, TRUE, FALSE, "x.qvj y.qvj"},
        {{"C:\\P\\Automation.qvj"}, FALSE, FALSE, "C:\\P\\Automation.qvj"},
        {{"/Automations"}, FALSE, FALSE, "/Automations"},
        {{}, FALSE, FALSE, ""},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.arguments) label += a + " ";
        SCOPED_TRACE(label);
        CWinApp app;
        app.InitApplicationState(c.arguments);
        EXPECT_EQ(app.RunEmbedded(), c.embedded);
        EXPECT_EQ(app.RunAutomated(), c.automated);
        EXPECT_STREQ(app.m_lpCmdLine, c.rest);
    }
}

// A program that starts automation in InitInstance and ends without ending it: the program
// entry ends it after ExitInstance, so its factories are no longer served.
TEST_F(FrameworkAutomationTest, TheProgramEntryEndsAutomationTheProgramStarted) {
    AfxOleTerm();
    struct Starter : CWinApp {
        BOOL InitInstance() override {
            factory = std::make_unique<COleObjectFactory>(
                kProjectClass, [] { return new ProjectObject; }, FALSE, "QvTest.Project");
            started = AfxOleInit() && factory->Register();
            return FALSE;  // no loop
        }
        std::unique_ptr<COleObjectFactory> factory;
        bool started = false;
    };
    auto app = std::make_unique<Starter>();
    char program[] = "test";
    char* argv[] = {program};
    AfxWinMain(1, argv);
    EXPECT_TRUE(app->started);
    EXPECT_FALSE(app->factory->IsRegistered());
    IDispatch* d = nullptr;
    EXPECT_EQ(OleCreateDispatch(kProjectClass, &d), CO_E_NOTINITIALIZED);
    app.reset();
    ASSERT_TRUE(AfxOleInit());  // for the fixture's end
}

TEST_F(FrameworkAutomationTest, ACloseWhileAClientHoldsAnObjectHidesTheProgramUntilTheRelease) {
    StartApp({});
    CWnd* main = AfxGetMainWnd();
    ASSERT_NE(main, nullptr);
    const HWND frame = main->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(frame));
    StartClient(
        "ole-create P QvTest.Document\n"
        "ole-call P ProjectOpen\n"
        "ole-wait-message QvGoOn\n"
        "ole-call P ProjectOpen\n"
        "ole-wait-message QvGoOn\n"
        "ole-release P\n");
    ASSERT_TRUE(PumpUntil([&] { return Recorded("answer ProjectOpen 1"); }));
    EXPECT_EQ(AfxOleLockCount(), 1);

    // The close closes the project but keeps the frame, the view and the document, hidden.
    main->PostMessage(WM_CLOSE);
    qvtest::RunUntilIdle();
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_FALSE(IsWindowVisible(frame));
    EXPECT_EQ(AfxGetMainWnd(), main);
    EXPECT_EQ(g_events, std::vector<std::string>{"doc DeleteContents"});
    EXPECT_FALSE(QuitPosted());

    // The client's object still answers, as with no project open.
    GoOn();
    ASSERT_TRUE(PumpUntil([&] { return Recorded("answer ProjectOpen 0"); }));

    // Its release destroys the frame and ends the program.
    GoOn();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(frame); }));
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"doc DeleteContents", "object deleted",
                                                  "view deleted", "frame deleted", "doc deleted"}));
}

TEST_F(FrameworkAutomationTest, AProgramStartedForAutomationStaysWithTheUserAfterTheLastRelease) {
    StartApp({"/Automation"});
    EXPECT_TRUE(app_->automated);
    EXPECT_STREQ(app_->m_lpCmdLine, "");
    const HWND frame = AfxGetMainWnd()->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(frame));  // start-up goes on and shows the main window
    StartClient("ole-create P QvTest.Document\nole-call P ProjectOpen\nole-release P\n");
    ASSERT_TRUE(PumpUntil([&] { return Recorded("released P"); }));
    ASSERT_TRUE(PumpUntil([] { return AfxOleCanExitApp(); }));
    qvtest::RunUntilIdle();
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_FALSE(QuitPosted());
    // Without clients a close ends the program as it always does.
    AfxGetMainWnd()->PostMessage(WM_CLOSE);
    qvtest::RunUntilIdle();
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_TRUE(QuitPosted());
}

}  // namespace
