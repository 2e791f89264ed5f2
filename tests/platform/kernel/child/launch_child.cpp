// A child program for the launch tests: writes its arguments after the program name, each
// followed by a NUL byte, to argv.txt in its current directory (through argv.tmp and a rename, so
// a reader never sees half a file), then exits.
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    {
        std::ofstream out("argv.tmp", std::ios::binary | std::ios::trunc);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
        if (!out) return 1;
    }
    return std::rename("argv.tmp", "argv.txt") == 0 ? 0 : 1;
}
