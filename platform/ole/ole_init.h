// Starting and ending automation in a program, and the creation of objects by class id or ProgID
// that the dispatch driver uses. A creation finds, in this order: a registered factory of this
// process (a direct object); a process of the desktop serving the class (a proxy whose calls
// travel over the bus); the class's registered LocalServer command, which is started and waited
// for; otherwise REGDB_E_CLASSNOTREG (CO_E_SERVER_EXEC_FAILURE when a started server never serves
// the class).
#pragma once

#include "platform/ole/clsid.h"
#include "platform/ole/dispatch/oleauto.h"

// Starts automation: FALSE when the layer cannot (or a test made it fail). Nothing is created or
// served before. Called again it answers TRUE. The framework's program entry ends it after
// ExitInstance unless the program ended it itself.
BOOL AfxOleInit();
// Ends it: revokes the factories, ends the connections to other processes (their clients'
// objects here are released) and disconnects the objects this process holds of others.
void AfxOleTerm();
// For tests: the next AfxOleInit calls answer FALSE while fail is TRUE.
void AfxOleSetInitFailure(BOOL fail);

// The host process of the client whose call this process's object is serving now: the innermost
// call, as calls nest in the modal loops a method runs. 0 outside a call from another process
// (a call made through a direct object of this process counts as its own).
DWORD AfxOleCallingProcess();

// A new object of the class: its IDispatch with one reference for the caller.
HRESULT OleCreateDispatch(REFCLSID clsid, IDispatch** dispatch);
