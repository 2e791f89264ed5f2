// The setup program: its one application object, run by the framework's entry.
#include "setupstub/setup_stub.h"

static CSetupStubApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
