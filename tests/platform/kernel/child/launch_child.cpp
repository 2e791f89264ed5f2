// A child program for the launch tests: writes its arguments after the program name, each
// followed by a NUL byte, to argv.txt in its current directory (through argv.tmp and a rename, so
// a reader never sees half a file), then exits; with the arguments "--wait-for FILE" it first
// waits until the host file FILE exists (ten seconds at most).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv) {
    {
        std::ofstream out("argv.tmp", std::ios::binary | std::ios::trunc);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
        if (!out) return 1;
    }
    if (std::rename("argv.tmp", "argv.txt") != 0) return 1;
    if (argc == 3 && std::strcmp(argv[1], "--wait-for") == 0) {
        for (int i = 0; i < 2000 && ::access(argv[2], F_OK) != 0; ++i) ::usleep(5000);
    }
    return 0;
}
