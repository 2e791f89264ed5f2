// The client of the optional 32-bit utility program (qvau32ut.exe): its automation object has a
// class id of its own and one method, dispatch id 1, taking and answering a string. The project
// document passes the browser path through it. Whatever else the utility does is its own.
#pragma once

#include <string>

#include "platform/ole/clsid.h"
#include "platform/ole/dispatch_driver.h"

// The class id of the utility's automation object.
extern const CLSID CLSID_QvAu32Utility;

class CQvHelper32 : public COleDispatchDriver {
public:
    // The utility's object, created by its class id; FALSE when it cannot be had.
    BOOL Connect() { return CreateDispatch(CLSID_QvAu32Utility); }
    // Method 1 with text: its answer, or an empty string when the call failed.
    std::string Call(LPCSTR text);
};
