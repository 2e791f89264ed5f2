// DOS path names held as parts: drive, directory, name and extension, each readable and
// replaceable, with the full path rebuilt on demand. CDOSFileName knows drive letters (C:),
// CUNCFileName network shares (\\SERVER\SHARE), and CTfxFileName, which the rest of the program
// uses, accepts either by trying the drive-letter form first. The classes also give a path's
// depth and its components, from which directories are created level by level.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

class CBaseFileName {
public:
    CBaseFileName() = default;
    explicit CBaseFileName(const std::string& path);
    CBaseFileName(const CBaseFileName&) = default;
    CBaseFileName& operator=(const CBaseFileName&) = default;
    ~CBaseFileName() = default;

    // Virtual operations, in this order.
    virtual const char* GetClassName() const;
    // Drive and directory from one text (the kind of drive decides the split); name and
    // extension are kept.
    virtual void SetDirectory(const std::string& text);
    virtual void SetDrive(const std::string& text);
    // Whether the drive part is valid for the class.
    virtual BOOL HasDrive() const;
    // Splits the full path into drive and rest (directory, name and extension).
    virtual void SplitDirectory(std::string& drive, std::string& rest) const;

    void Empty();

    void SetPath(const std::string& path);
    // Splits the full path into the parts again.
    void Split();
    // The directory as given: no splitting, no trailing-backslash rule.
    void SetDir(const std::string& text);
    void SetName(const std::string& name);
    // A dot is put in front unless the text begins with one; an empty text changes nothing.
    void SetExtension(const std::string& text);
    // Name and extension of the text; any directory in it is ignored.
    void SetFileName(const std::string& text);
    // Treats the whole path as a directory and appends the text to it.
    void Append(const std::string& text);
    // Puts base in front of the current path.
    void Rebase(const std::string& base);

    std::string GetFullPath();
    std::string GetDirPath() const { return m_drive + m_dir; }
    std::string GetDrive() const { return m_drive; }
    std::string GetDir() const { return m_dir; }
    std::string GetName() const { return m_name; }
    std::string GetExtension() const { return m_ext; }
    std::string GetFileName() const { return m_name + m_ext; }
    // Directory, name and extension joined with a backslash as needed.
    std::string GetPathNoDrive() const;
    // Number of components of the path after the drive: 0 for nothing or the root.
    int GetDepth() const;
    // Component i (from 0) of the path after the drive, after any leading backslash; empty past
    // the last one.
    std::string GetComponent(int i) const;

    BOOL IsRelative() const;
    BOOL IsRoot() const;
    BOOL HasDrivePart() const { return m_drive.empty() ? FALSE : TRUE; }
    BOOL IsValid() const;

protected:
    // Brings the full path in step with the parts when a part was replaced.
    void Rebuild();

    std::string m_fullPath;  // valid only while m_changed is clear
    std::string m_drive;
    std::string m_dir;
    std::string m_name;
    std::string m_ext;
    BOOL m_changed = FALSE;
};

class CDOSFileName : public virtual CBaseFileName {
public:
    CDOSFileName() = default;
    explicit CDOSFileName(const std::string& path);

    const char* GetClassName() const override;
    void SetDrive(const std::string& text) override;
    BOOL HasDrive() const override;
    void SplitDirectory(std::string& drive, std::string& rest) const override;
};

class CUNCFileName : public virtual CBaseFileName {
public:
    CUNCFileName() = default;
    explicit CUNCFileName(const std::string& path);

    const char* GetClassName() const override;
    BOOL HasDrive() const override;
    void SplitDirectory(std::string& drive, std::string& rest) const override;

    // The drive up to its last backslash, and what follows that backslash.
    std::string GetServer() const;
    std::string GetShare() const;
};

class CTfxFileName : public CDOSFileName, public CUNCFileName {
public:
    CTfxFileName() = default;
    explicit CTfxFileName(const std::string& path);

    const char* GetClassName() const override;
    void SetDrive(const std::string& text) override;
    BOOL HasDrive() const override;
    void SplitDirectory(std::string& drive, std::string& rest) const override;
};
