// GetDriveType over the DOS namespace's drive mappings (see drive_type.h).
#include "platform/kernel/drive_type.h"

#include "platform/kernel/dos_namespace.h"

UINT GetDriveType(int drive) {
    if (drive < 0 || drive >= 26) return 0;
    const char letter = static_cast<char>('A' + drive);
    if (!dosns::IsDriveMapped(letter)) return 0;
    return drive < 2 ? DRIVE_REMOVABLE : DRIVE_FIXED;
}
