// Names inside a setup image. Every file of an image is known by a name relative to the image's
// root: its member name in the archive, its entry name in the layout and, unpacked, its path under
// the output directory. A name that could reach outside that root (absolute, with a drive or a
// colon, with an empty or ".." component, with either separator) is never written into an image
// and never used from one. Names are compared without regard to case, by the code page, as the
// DOS side would: two names that differ only in case would be one file there.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/wintypes.h"

// The longest name a member header can hold (its size byte counts 25 + the name's length).
constexpr std::size_t kTstkMaxImageName = 230;

// A path that is neither rooted (a leading \ or /) nor on a drive ("X:").
bool TstkIsRelativePath(std::string_view path);
// Relative, not empty, no colon or NUL, no empty or ".." component (\ and / both separate), at
// most maxLength characters.
bool TstkIsImageName(std::string_view name, std::size_t maxLength = kTstkMaxImageName);
// directory and name joined by one backslash (none added after a trailing separator).
std::string TstkJoinPath(const std::string& directory, const std::string& name);
// The directory part of a path (without the trailing backslash, "X:\" kept for a root), or
// empty for a bare name.
std::string TstkDirectoryOf(const std::string& path);
// The last component of a path.
std::string TstkFileNameOf(const std::string& path);

// The names of one image so far and the file each stands for, to catch two files that would get
// one name.
class CTstkNameSet {
public:
    // Adds name for file; FALSE with *other set to the earlier file when the name (without regard
    // to case) is taken.
    BOOL Insert(const std::string& name, const std::string& file, std::string* other);
    BOOL Contains(const std::string& name) const;
    void Clear() { m_names.clear(); }

private:
    std::unordered_map<std::string, std::string> m_names;  // upper-cased name -> file
};
