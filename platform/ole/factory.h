// Class factories: static objects, one per class a program serves, made with the program's
// modules. RegisterAll publishes every factory as served by this process, which serves every
// object of its classes (one process for all; single-use factories are not offered);
// UpdateRegistryAll writes each class's keys in the registry, including the command that starts
// the program to serve it, at every start so that a program that moved registers its new path.
// A client's creation (OleCreateDispatch) reaches OnCreateObject, whose default makes the
// factory's object and hands out its IDispatch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/afx/afx_cmdtarget.h"
#include "platform/ole/clsid.h"
#include "platform/ole/dispatch/dispatch_map.h"

constexpr SCODE E_NOINTERFACE = static_cast<SCODE>(0x80004002);

class COleObjectFactory {
public:
    // Makes the object of the class (null when memory is short).
    using Creator = std::function<DispatchTarget*()>;
    // progID may be null for a class known by its class id only. multiInstance is kept for the
    // caller; every factory serves all its objects from this process.
    COleObjectFactory(REFCLSID clsid, Creator create, BOOL multiInstance, LPCSTR progID);
    // The object is made from the class record, a command target of the framework.
    COleObjectFactory(REFCLSID clsid, const CRuntimeClass* runtimeClass, BOOL multiInstance,
                      LPCSTR progID);
    // Revokes the factory and takes it out of the program's list.
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    REFCLSID GetClassID() const { return clsid_; }
    // Null when the factory has none.
    LPCSTR GetProgID() const { return progID_.empty() ? nullptr : progID_.c_str(); }
    BOOL IsRegistered() const { return registered_; }

    // This factory, or every factory of the program, is served (or no longer) by this process.
    BOOL Register();
    void Revoke();
    static BOOL RegisterAll();
    static void RevokeAll();

    // Writes <ProgID> = type name, <ProgID>\CLSID = the class id, CLSID\{id} = type name,
    // CLSID\{id}\ProgID = the ProgID and CLSID\{id}\LocalServer = the program's DOS path +
    // " /Automation". progID (null: the factory's) must be a valid ProgID; FALSE otherwise or when
    // the registry cannot be written.
    BOOL UpdateRegistry(LPCSTR progID = nullptr);
    static BOOL UpdateRegistryAll();

    // Makes the object a client asked for; the default uses the factory's creator.
    virtual DispatchTarget* OnCreateObject();
    // A new object's IDispatch, holding the object's first reference: E_OUTOFMEMORY when no object
    // was made (or memory ran out), E_NOINTERFACE when it has no automation, E_FAIL when the
    // creation threw anything else.
    HRESULT CreateInstance(IDispatch** dispatch);

    // The registered factory of this process for a class id, or null.
    static COleObjectFactory* FindRegistered(REFCLSID clsid);
    // Every factory of the program, in the order they were made.
    static const std::vector<COleObjectFactory*>& All();

protected:
    // The type name UpdateRegistry writes; the ProgID unless a derived factory knows better.
    virtual std::string GetTypeName(const std::string& progID) const;
    // For a factory that learns its class later (the template server).
    void SetClass(REFCLSID clsid, LPCSTR progID, BOOL multiInstance);

private:
    CLSID clsid_;
    Creator create_;
    BOOL multiInstance_;
    std::string progID_;
    BOOL registered_ = FALSE;
};
