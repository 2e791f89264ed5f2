// Tests of the fake peer's automation lines inside the test process: the lines it refuses, and a
// class it serves here, with a method at a given id, called through the layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ole/dispatch_driver.h"
#include "platform/ole/ole_init.h"
#include "platform/testing/fake_peer.h"
#include "platform/testing/sandbox_drives.h"
#include "platform/user/window.h"

namespace {

// Both tests hand script text to FakePeerScript::Start. The first runs a table of scripts that
// must fail and compares the whole error text: the number of the line at fault, the form or rule
// it breaks, then the line itself. The second starts a script that must succeed, creates its class
// through COleDispatchDriver, and checks the answers against the calls listed by Events.
TEST(FakePeerOleLines, RefusesLinesItDoesNotUnderstand) {
    struct Case {
        const char* script;
        const char* reason;
    };
    // Cases of two script lines open with a valid ole-class, so the expected number is 2 and only
    // the ole-method is at fault: an unusable type, an answer taken from argument 2 when one is
    // declared, or id 0.
    const Case cases[] = {
        {"ole-class Bad\\Name {00000000-0000-0000-0000-000000000001}",
         "line 1: ole-class PROGID {CLSID}: ole-class Bad\\Name "
         "{00000000-0000-0000-0000-000000000001}"},
        {"ole-class A.B nothex", "line 1: ole-class PROGID {CLSID}: ole-class A.B nothex"},
        {"ole-method M - - void -",
         "line 1: ole-method needs an ole-class before it: ole-method M - - void -"},
        {"ole-class A.B {00000000-0000-0000-0000-000000000001}\nole-method M - float void -",
         "line 2: ole-method NAME ID ARGS RESULT ANSWER: ole-method M - float void -"},
        {"ole-class A.B {00000000-0000-0000-0000-000000000001}\nole-method M - short short arg 2",
         "line 2: ole-method NAME ID ARGS RESULT ANSWER: ole-method M - short short arg 2"},
        {"ole-class A.B {00000000-0000-0000-0000-000000000001}\nole-method M 0 - short value 1",
         "line 2: ole-method NAME ID ARGS RESULT ANSWER: ole-method M 0 - short value 1"},
        {"ole-call X M short",
         "line 1: ole-call NAME METHOD|#ID [TYPE VALUE]...: ole-call X M short"},
        {"ole-create X", "line 1: ole-create takes 2 words: ole-create X"},
        {"ole-register-delay soon", "line 1: ole-register-delay MS: ole-register-delay soon"},
        {"ole-frobnicate", "line 1: unknown command: ole-frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        qvtest::FakePeerScript peer;
        std::string error;
        EXPECT_FALSE(peer.Start(c.script, &error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(FakePeerOleLines, AClassServedInThisProcessAnswersAtItsIds) {
    ResetWindowManager();
    qvtest::SandboxDrives drives;
    {
        // This block ends before the last ResetWindowManager, and the driver, declared later, goes
        // before the peer whose class it uses.
        qvtest::FakePeerScript peer;
        std::string error;
        ASSERT_TRUE(
            peer.Start("ole-class Fake.Util {00000000-0000-0000-0000-0000000000A1}\n"
                       "ole-method Convert 1 string string arg 1\n"
                       "ole-method Flag 11 string,short short value -2\n",
                       &error))
            << error;
        COleDispatchDriver driver;
        CLSID clsid;
        ASSERT_EQ(CLSIDFromString("{00000000-0000-0000-0000-0000000000A1}", &clsid), S_OK);
        ASSERT_TRUE(driver.CreateDispatch(clsid));
        std::string text;
        EXPECT_EQ(driver.Invoke(1, VT_BSTR, &text, "C:\\A\\B.DOC"), S_OK);
        EXPECT_EQ(text, "C:\\A\\B.DOC");
        SHORT flag = 0;
        // The cast passes the 3 as a short, the type the script declares for the second argument.
        EXPECT_EQ(driver.Invoke(11, VT_I2, &flag, "x", static_cast<SHORT>(3)), S_OK);
        EXPECT_EQ(flag, -2);
        EXPECT_EQ(driver.Invoke(5, VT_I2, &flag), DISP_E_MEMBERNOTFOUND);
        // The call to id 5 matched no method and leaves no event. Recorded strings are quoted with
        // backslashes doubled, so C:\A\B.DOC appears with two at each place.
        EXPECT_EQ(peer.Events(), (std::vector<std::string>{"call Convert \"C:\\\\A\\\\B.DOC\"",
                                                           "call Flag \"x\" 3"}));
    }
    ResetWindowManager();
}

}  // namespace
