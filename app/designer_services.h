// What the main view needs of the designers folder (designers/): the windows and wizards of the
// rule editors, which the view makes and runs but whose classes live above the shell. The
// designers folder derives them and installs a DesignerServices at program start that makes them
// (InstallDesignerFactories, designers/designer_factories.h), as the build installs its
// BuildServices, so that the shell never depends on it. Until one is installed nothing can be
// made: the commands that need one are greyed by their update handlers.
#pragma once

class CQvDoc;
class CWnd;

// A wizard the view runs modally: 1 finished, 2 cancelled, 3 failure (shown).
class CDesignerWizard {
public:
    virtual ~CDesignerWizard() = default;
    virtual int DoModal() = 0;
};

class DesignerServices {
public:
    virtual ~DesignerServices() = default;
    // The Structure Wizard over the open project, owned by parent.
    virtual CDesignerWizard* NewStructureWizard(CQvDoc* document, CWnd* parent) = 0;
};

// Installs the services (null: none); returns the previous ones.
DesignerServices* SetDesignerServices(DesignerServices* services);
DesignerServices* GetDesignerServices();

// The view's calls: null without services, and when they run out of memory.
CDesignerWizard* NewStructureWizard(CQvDoc* document, CWnd* parent);
