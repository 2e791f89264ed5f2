// The parts of automation shared by its files: the state kept between AfxOleInit and its end,
// and the transport of objects across processes (remote_objects.cpp) as the rest sees it. Never
// included outside platform/ole.
#pragma once

#include <string>

#include "platform/ole/clsid.h"
#include "platform/ole/dispatch/oleauto.h"

namespace ole_internal {

// Whether AfxOleInit succeeded and AfxOleTerm has not run since.
bool Initialized();

// The set of registered factories changed: the desktop's table is told (when on a desktop).
void RegisteredClassesChanged();

// Objects across processes, over the desktop bus. Start installs the server side (false when the
// process is on a desktop and it cannot); Stop ends every connection, releases what clients held
// here and disconnects the proxies this process holds.
bool StartTransport();
void StopTransport();
// The live process of the desktop, other than this one, that serves the class; 0 when none.
DWORD RunningServer(REFCLSID clsid);
// Asks that process to make an object of the class: a proxy on success.
HRESULT CreateRemote(DWORD process, REFCLSID clsid, IDispatch** dispatch);
// Starts the class's LocalServer command and waits (in real time, at most the scaled 30 s) until
// the class appears in the desktop's table or the server ends; one start per class at a time on
// the desktop: a start under way is waited for instead. The process then serving it, or 0.
DWORD StartLocalServer(REFCLSID clsid, const std::string& command);
bool OnDesktop();

}  // namespace ole_internal
