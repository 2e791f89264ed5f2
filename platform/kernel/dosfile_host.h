// The host side of the DOS file services that their two files share: dosfile.cpp (handles, opens,
// attributes and path calls) and dos_find.cpp (directory searches). Failing with a DOS error
// code, and the DOS attributes and packed time of a host entry.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

namespace dosfile_internal {

// Sets the DOS error and the run time's errno for code; answers code.
unsigned Fail(unsigned code);
// The DOS attributes of a host entry: directory and read-only from its mode, hidden, system and
// archive from its extended attribute.
unsigned AttribOf(const std::string& host, const struct stat& st);
// stat that falls back to the link itself for a dangling symbolic link.
int StatEntry(const std::string& host, struct stat& st);
// A host time as DOS packed date and time in local time; 1980-01-01 00:00 before 1980, the last
// DOS time after 2107.
void PackTime(time_t t, unsigned* date, unsigned* time);

}  // namespace dosfile_internal
