// Paths of a project relative to its directory: a stored path moved with the project from the
// old project directory to the new one, the companion INI's name, and a path's directory relative
// to the project directory. Comparisons are without case (Windows-1252), as DOS names are.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// A value lies in the old project directory when it equals that directory (with or without its
// trailing backslash) or begins with it followed by a backslash: *relocated is then newDir with
// what follows the old directory kept (old\sub\a.doc becomes new\sub\a.doc), and the answer is
// TRUE. Any other value (a sibling directory with a common prefix, a path elsewhere) is left
// alone: FALSE. Both directories may be given with or without their trailing backslash.
BOOL RelocateProjectPath(const std::string& value, const std::string& oldDir,
                         const std::string& newDir, std::string* relocated);

// The companion INI of the project file at projectPath: the project directory (with its
// backslash) + the file's title in upper case + ".INI". One name for New, Open and Save, so that
// no two files differing only by case are ever made.
std::string CompanionIniPath(const std::string& projectDir, const std::string& projectPath);

// The drive and directory part of path; when it begins with the project directory (with its
// backslash), without that beginning.
std::string RelativeDirectory(const std::string& path, const std::string& projectDir);

// The title of a path: its name without the extension.
std::string PathTitle(const std::string& path);
// The name of a path with its extension.
std::string PathFileName(const std::string& path);
