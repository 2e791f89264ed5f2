// Temporary drive and temporary file names (see tempname.h).
#include "platform/kernel/tempname.h"

#include <cstdio>
#include <string>

#include "platform/core/codepage.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/dosfile.h"
#include "platform/kernel/environment.h"

namespace {

// An unset or empty TEMP gives C:\TEMP. One trailing backslash is dropped because NameFor adds its
// own: "D:\" becomes "D:", and the name starts "D:\~".
std::string TempDirectory() {
    const char* temp = crt::getenv("TEMP");
    std::string dir = temp && *temp ? temp : "C:\\TEMP";
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
}

// Prefix "abcd" with number 0x1F in C:\TEMP gives C:\TEMP\~ABC001F.TMP; a null prefix leaves just
// the digits after the tilde.
std::string NameFor(const std::string& dir, LPCSTR prefix, UINT unique) {
    std::string stem = prefix ? std::string(prefix).substr(0, 3) : std::string();
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unique));
    return dir + "\\~" + AnsiUpperString(stem) + digits + ".TMP";
}

}  // namespace

BYTE GetTempDrive(char) {
    const std::string dir = TempDirectory();
    if (dir.size() >= 2 && dir[1] == ':') return AnsiUpperChar(static_cast<BYTE>(dir[0]));
    return 'C';
}

UINT GetTempFileName(BYTE driveLetter, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (!tempFileName) return 0;
    std::string dir;
    // 0x80 | 'd' (0xE4) gives "D:"; without the flag the letter is ignored.
    if (driveLetter & TF_FORCEDRIVE)
        dir = std::string(1, static_cast<char>(AnsiUpperChar(driveLetter & ~TF_FORCEDRIVE))) + ":";
    else
        dir = TempDirectory();
    UINT number = unique;
    if (unique == 0) {
        const UINT start = static_cast<UINT>(GetTickCount() & 0xFFFF);
        bool made = false;
        // Tries each 16-bit number at most once, wrapping past the top: from 0xFFFE come 0xFFFF,
        // then 1.
        for (DWORD i = 0; i < 0x10000 && !made; ++i) {
            number = static_cast<UINT>((start + i) & 0xFFFF);
            // Zero is the failure result, so it can't name a file.
            if (number == 0) continue;
            const std::string name = NameFor(dir, prefix, number);
            int handle = -1;
            // Creating the file is itself the test for a free name, so no other program can take
            // it in between.
            const unsigned err = _dos_creatnew(name.c_str(), _A_NORMAL, &handle);
            if (err == 0) {
                _dos_close(handle);
                made = true;
            } else if (err != 80) {
                return 0;  // not a name clash: another number will not help
            }
        }
        if (!made) return 0;
    }
    lstrcpyn(tempFileName, NameFor(dir, prefix, number).c_str(), MAX_PATH);
    return number;
}
