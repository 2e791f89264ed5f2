// Prints the help context id of each key given on the command line, one a line, as
// GetDialogHelpId finds it beside this program: the help-context test copies the program into a
// sandbox directory with a qvacntxt.ini of its own and runs it there.
#include <cstdio>

#include "foundation/dialog_help.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        std::printf("%u\n", static_cast<unsigned>(GetDialogHelpId(argv[i])));
    return 0;
}
