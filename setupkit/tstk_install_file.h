// Putting an installed file in place. A file that the install side writes (extracted from the
// archive or copied from the source) goes first into a unique work file "~STKxxxx.tmp", made
// exclusively beside its target, and replaces the target in one step only when it is complete:
// any failure leaves the target as it was and deletes the work file.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

// Makes the target's directory (with its parents) and the work file beside the target. FALSE,
// with the error raised, when either cannot be made or an existing target is held open by a
// handle that denies writing.
BOOL TstkMakeWorkFile(const std::string& target, std::string* work);
// Gives the complete work file the time, replaces the target with it (a read-only target
// included) and gives it the attributes; on failure the work file is deleted and the target
// left as it was.
BOOL TstkPutInPlace(const std::string& work, const std::string& target, DWORD time, BYTE attribute);
// Copies source into target through a work file, with the time and attributes given.
BOOL TstkInstallCopy(const std::string& source, const std::string& target, DWORD time,
                     BYTE attribute);
