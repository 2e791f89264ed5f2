// What the shell needs of the target settings, publishing and setup toolkit: the Target Viewers
// dialog, the three settings sheets, the Publish sheet, the Viewer Frames page and the size
// estimates of a published library. The classes are made only by that subsystem, which derives the
// real ones and installs a PublishServices at program start that makes them (as the desktop bus
// installs RemoteWindows), so that the shell never depends on it. Until one is installed nothing
// can be made and every command that needs one of these is greyed by its update handler. The New...
// functions below answer null then, and also when the installed services run out of memory.
#pragma once

#include <string>

#include "foundation/qv_dialog.h"
#include "foundation/qv_property_sheet.h"

class CQvDoc;
class CWnd;

// The modal Target Viewers dialog (command 32917).
class CTargetViewersDlg : public CQvDialog {
protected:
    CTargetViewersDlg(UINT templateId, CWnd* parent, LPCSTR key)
        : CQvDialog(templateId, parent, key) {}
};

// The modal settings sheets of commands 32918, 32919 and 32920; the main view runs them with the
// Node Browser left enabled, since their pages take nodes from it.
class CGeneralSettingsSheet : public CQvPropertySheet {
protected:
    CGeneralSettingsSheet(LPCSTR key, LPCSTR caption, CWnd* parent)
        : CQvPropertySheet(key, caption, parent) {}
};
class CQvSettingsSheet : public CQvPropertySheet {
protected:
    CQvSettingsSheet(LPCSTR key, LPCSTR caption, CWnd* parent)
        : CQvPropertySheet(key, caption, parent) {}
};
class CWebSettingsSheet : public CQvPropertySheet {
protected:
    CWebSettingsSheet(LPCSTR key, LPCSTR caption, CWnd* parent)
        : CQvPropertySheet(key, caption, parent) {}
};

// The Publish property sheet.
class CPublishSheet : public CQvPropertySheet {
public:
    // FALSE, after its own message, when the project has no library title while Windows or
    // Macintosh output is on: the sheet is then not run.
    virtual BOOL CheckLibraryTitle() = 0;

protected:
    CPublishSheet(LPCSTR key, LPCSTR caption, CWnd* parent)
        : CQvPropertySheet(key, caption, parent) {}
};

// The Viewer Frames page of the target settings. The View Frames sheet makes it in view-marker
// mode (library flag clear): it starts from the project's default view frames, stores nothing,
// and its Apply builds a view marker's frames text instead.
class CViewerFramesPage : public CQvPropertyPage {
public:
    virtual BOOL Apply() = 0;
    // The frames text the last Apply in view-marker mode built (empty before).
    virtual std::string GetFramesText() = 0;

protected:
    CViewerFramesPage(LPCSTR key, UINT templateId) : CQvPropertyPage(key, templateId) {}
};

class PublishServices {
public:
    virtual ~PublishServices() = default;
    virtual CTargetViewersDlg* NewTargetViewersDlg(CQvDoc* document, CWnd* owner) = 0;
    virtual CGeneralSettingsSheet* NewGeneralSettingsSheet(CQvDoc* document, CWnd* owner) = 0;
    virtual CQvSettingsSheet* NewQvSettingsSheet(CQvDoc* document, CWnd* owner) = 0;
    virtual CWebSettingsSheet* NewWebSettingsSheet(CQvDoc* document, CWnd* owner) = 0;
    virtual CPublishSheet* NewPublishSheet(CQvDoc* document, CWnd* mainFrame) = 0;
    virtual CViewerFramesPage* NewViewerFramesPage(CQvDoc* document, BOOL library,
                                                   BOOL viewMarker) = 0;
    // Estimates in KB of the Windows library and of the full-text files (0 when they do not
    // exist), and in MB of a published library: (concordance + library + 2250) / 1024.
    virtual DWORD GetLibrarySize(CQvDoc* document) = 0;
    virtual DWORD GetConcordanceSize(CQvDoc* document) = 0;
    virtual WORD GetPublishedSize(CQvDoc* document) = 0;
};

// Installs the services (null: none); returns the previous ones.
PublishServices* SetPublishServices(PublishServices* services);
PublishServices* GetPublishServices();

CTargetViewersDlg* NewTargetViewersDlg(CQvDoc* document, CWnd* owner);
CGeneralSettingsSheet* NewGeneralSettingsSheet(CQvDoc* document, CWnd* owner);
CQvSettingsSheet* NewQvSettingsSheet(CQvDoc* document, CWnd* owner);
CWebSettingsSheet* NewWebSettingsSheet(CQvDoc* document, CWnd* owner);
CPublishSheet* NewPublishSheet(CQvDoc* document, CWnd* mainFrame);
CViewerFramesPage* NewViewerFramesPage(CQvDoc* document, BOOL library, BOOL viewMarker);
// 0 without services.
DWORD GetLibrarySize(CQvDoc* document);
DWORD GetConcordanceSize(CQvDoc* document);
WORD GetPublishedSize(CQvDoc* document);
