// Tests of class ids, ProgIDs and the registry entries of class factories, and of creation in
// this process through a registered factory and the dispatch driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/environment.h"
#include "platform/ole/clsid.h"
#include "platform/ole/dispatch/app_lock.h"
#include "platform/ole/dispatch_driver.h"
#include "platform/ole/factory.h"
#include "platform/ole/ole_init.h"
#include "platform/shell/registry.h"
#include "platform/testing/sandbox_drives.h"

namespace {

// Follows a class from the text of its id, through its registry keys, to a live object and its
// deletion. Counter is the served object; it counts its live instances and holds the application
// lock, which lets the tests see creation and release from outside. The fixture puts AfxOleInit
// and AfxOleTerm around each factory test. UpdateRegistry writes the keys that lead from a ProgID
// to the class id, while Register or RegisterAll makes the factory available for creation.
constexpr CLSID kTestClass{
    0x1A2B3C4D, 0x5E6F, 0x7081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};
// The same id as kTestClass: three integers, then the eight bytes split two and six, so 0x92 and
// 0xA3 form the group 92A3.
constexpr char kTestClassText[] = "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}";

std::string Value(const std::string& key) {
    char value[512] = {};
    // Goes in as the size of the buffer; RegQueryValue replaces it with the length of the text.
    LONG size = sizeof value;
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS)
        return "<missing>";
    return value;
}

TEST(Clsid, TextRoundTripsAndMalformedTextIsRefused) {
    EXPECT_EQ(StringFromCLSID(kTestClass), kTestClassText);
    CLSID back{};
    ASSERT_EQ(CLSIDFromString(kTestClassText, &back), S_OK);
    EXPECT_TRUE(IsEqualCLSID(back, kTestClass));
    ASSERT_EQ(CLSIDFromString("{1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809}", &back), S_OK);
    EXPECT_TRUE(back == kTestClass);
    // In order: empty, no braces, a digit short, the last dash missing with the length kept at 38,
    // a digit that is not hexadecimal, a space for a dash, and a character after the closing
    // brace.
    for (const char* bad :
         {"", "1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809", "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F80}",
          "{1A2B3C4D-5E6F-7081-92A3B4C5D6E7F8090}", "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F8G9}",
          "{1A2B3C4D 5E6F-7081-92A3-B4C5D6E7F809}", "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING);
    }
    EXPECT_FALSE(IsEqualCLSID(kTestClass, CLSID_NULL));
}

class Counter : public DispatchTarget {
public:
    Counter() {
        EnableAutomation();
        AfxOleLockApp();
        ++alive;
    }
    ~Counter() override {
        AfxOleUnlockApp();
        --alive;
    }
    LONG Next() { return ++count_; }
    std::string Tag(const std::string& prefix) { return prefix + "-counter"; }
    // Ids follow the position in this list, from 1: Next is 1 and Tag is 2. The tests call by
    // these numbers, so a method inserted before them would break the calls.
    const DispatchMap& GetDispatchMap() const override {
        static const DispatchMap map({
            DispMethod("Next", &Counter::Next),
            DispMethod("Tag", &Counter::Tag),
        });
        return map;
    }
    // Shared by all tests and not reset by the fixture, so a test that makes objects must end with
    // it back at 0.
    static int alive;

private:
    LONG count_ = 0;
};
int Counter::alive = 0;

class RegistrationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
    void TearDown() override { AfxOleTerm(); }
    qvtest::SandboxDrives drives_;
};

TEST_F(RegistrationTest, UpdateRegistryWritesTheFiveKeysAndFollowsAMovedProgram) {
    COleObjectFactory factory(
        kTestClass, [] { return new Counter; }, FALSE, "Test.Counter");
    const std::string id = kTestClassText;
    // A program that moved finds its old path there.
    RegSetValue(HKEY_CLASSES_ROOT, ("CLSID\\" + id + "\\LocalServer").c_str(), REG_SZ,
                "C:\\OLD\\PLACE.EXE /Automation", 0);
    // Takes no factory as argument; it finds the one above, which has only been constructed, not
    // registered.
    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll());
    char module[MAX_PATH + 1] = {};
    ASSERT_GT(GetModuleFileName(nullptr, module, sizeof module), 0);
    EXPECT_EQ(Value("Test.Counter"), "Test.Counter");  // no template: the ProgID is the type name
    EXPECT_EQ(Value("Test.Counter\\CLSID"), id);
    EXPECT_EQ(Value("CLSID\\" + id), "Test.Counter");
    EXPECT_EQ(Value("CLSID\\" + id + "\\ProgID"), "Test.Counter");
    EXPECT_EQ(Value("CLSID\\" + id + "\\LocalServer"), std::string(module) + " /Automation");

    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID("test.counter", &found), S_OK);
    EXPECT_TRUE(found == kTestClass);
    EXPECT_EQ(CLSIDFromProgID("Test.Unknown", &found), CO_E_CLASSSTRING);
    // This key exists by now, yet a nested key is not accepted as a ProgID.
    EXPECT_EQ(CLSIDFromProgID("Test.Counter\\CLSID", &found), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID("", &found), CO_E_CLASSSTRING);
    EXPECT_FALSE(factory.UpdateRegistry("Bad\\Name"));
}

TEST_F(RegistrationTest, ARegisteredFactoryOfThisProcessGivesADirectObject) {
    COleObjectFactory factory(
        kTestClass, [] { return new Counter; }, FALSE, "Test.Counter");
    ASSERT_TRUE(factory.UpdateRegistry());
    COleDispatchDriver early;
    EXPECT_FALSE(early.CreateDispatch("Test.Counter"));  // not registered yet; no server to start
    EXPECT_TRUE(FAILED(early.GetLastSCode()));
    ASSERT_TRUE(COleObjectFactory::RegisterAll());
    {
        COleDispatchDriver driver;
        SCODE sc = E_FAIL;
        ASSERT_TRUE(driver.CreateDispatch("Test.Counter", &sc));
        EXPECT_EQ(sc, S_OK);
        EXPECT_EQ(Counter::alive, 1);
        EXPECT_FALSE(AfxOleCanExitApp());
        std::vector<DISPID> ids;
        ASSERT_EQ(driver.GetIDsOfNames({"tag"}, &ids), S_OK);
        EXPECT_EQ(ids, std::vector<DISPID>{2});
        // Both calls reach the same object, whose count goes to 1 and then 2.
        LONG n = 0;
        EXPECT_EQ(driver.Invoke(1, VT_I4, &n), S_OK);
        EXPECT_EQ(driver.Invoke(1, VT_I4, &n), S_OK);
        EXPECT_EQ(n, 2);
        std::string tag = "stale";
        EXPECT_EQ(driver.Invoke(2, VT_BSTR, &tag, std::string("x")), S_OK);
        EXPECT_EQ(tag, "x-counter");
        SHORT asShort = 0;
        EXPECT_EQ(driver.Invoke(1, VT_I2, &asShort), S_OK);  // the answer converts
        EXPECT_EQ(asShort, 3);
        // Tag answers "x-counter", which has no short value; the 3 from the call before must not
        // survive.
        EXPECT_EQ(driver.Invoke(2, VT_I2, &asShort, "x"), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(asShort, 0);  // left empty on failure
        EXPECT_EQ(driver.Invoke(9, VT_BSTR, &tag), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(tag, "");
    }
    EXPECT_EQ(Counter::alive, 0);  // the driver released it, the object deleted itself
    EXPECT_TRUE(AfxOleCanExitApp());

    COleDispatchDriver byId;
    ASSERT_TRUE(byId.CreateDispatch(kTestClass));
    // Detaching hands the driver's reference to the caller. Attaching it again with FALSE only
    // lends it, so the Release on kept is the one that deletes the object.
    IDispatch* kept = byId.DetachDispatch();
    EXPECT_EQ(byId.m_lpDispatch, nullptr);
    EXPECT_EQ(Counter::alive, 1);
    byId.AttachDispatch(kept, FALSE);
    byId.ReleaseDispatch();  // no auto-release: still alive
    EXPECT_EQ(Counter::alive, 1);
    kept->Release();
    EXPECT_EQ(Counter::alive, 0);
}

TEST_F(RegistrationTest, CreationFailuresGiveTheirCodes) {
    COleDispatchDriver driver;
    EXPECT_FALSE(driver.CreateDispatch(kTestClass));
    EXPECT_EQ(driver.GetLastSCode(), REGDB_E_CLASSNOTREG);
    // A registered factory whose function returns null is reported as E_OUTOFMEMORY, which tells
    // it apart from a class with no factory.
    COleObjectFactory none(
        kTestClass, [] { return nullptr; }, FALSE, "Test.Counter");
    ASSERT_TRUE(none.Register());
    EXPECT_FALSE(driver.CreateDispatch(kTestClass));
    EXPECT_EQ(driver.GetLastSCode(), E_OUTOFMEMORY);
    none.Revoke();
    AfxOleTerm();
    EXPECT_FALSE(driver.CreateDispatch(kTestClass));
    EXPECT_EQ(driver.GetLastSCode(), CO_E_NOTINITIALIZED);
    // The forced failure stays set until it is cleared, so it is cleared before the last
    // AfxOleInit, which leaves automation started for TearDown to end.
    AfxOleSetInitFailure(TRUE);
    EXPECT_FALSE(AfxOleInit());
    AfxOleSetInitFailure(FALSE);
    EXPECT_TRUE(AfxOleInit());
}

}  // namespace
