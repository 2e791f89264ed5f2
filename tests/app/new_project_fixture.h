// The shell tests' fixture with a real project document: the program started with CQvDoc as its
// document class and a new project made at C:\BOOKS\GUIDE.QVJ through the File New dialog, so
// that the project's lists, keys and companion INI behave as in the program.
#pragma once

#include <memory>

#include "app/qv_doc.h"
#include "foundation/problem.h"
#include "platform/kernel/crt.h"
#include "tests/app/shell_fixture.h"

namespace shelltest {

class NewProjectTest : public ShellTest {
protected:
    class ProjectApp : public TestQvApp {
    protected:
        const CRuntimeClass* GetDocumentClass() const override { return RUNTIME_CLASS(CQvDoc); }
    };

    void SetUp() override {
        ShellTest::SetUp();
        app_.reset();
        app_ = std::make_unique<ProjectApp>();
        crt::_mkdir("C:\\BOOKS");
        Start();
        sandbox_.User().PickFile("C:\\BOOKS\\GUIDE.QVJ");
        app_->OnFileNew();
        ASSERT_TRUE(Doc()->IsProjectOpen()) << GetProblemText();
    }
    CQvDoc* Doc() const { return app_->GetProjectDocument(); }
};

}  // namespace shelltest
