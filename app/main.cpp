// The program qvauthor: the application object theApp and the program entry. Arguments that are
// host paths typed at a terminal (beginning with /, other than the automation switches) become
// the DOS names the program works with; then the display driver starts when there is a display,
// the designers and the engine's style table are installed, and the framework runs the program.
#include <string>
#include <vector>

#include "app/qv_app.h"
#include "designers/designer_factories.h"
#include "engine/style_table_source.h"
#include "platform/core/codepage.h"
#include "platform/display/display.h"
#include "platform/kernel/dos_namespace.h"

CQvApp theApp;

namespace {

bool IsAutomationSwitch(const std::string& argument) {
    return AnsiEqualNoCase(argument, "/Automation") || AnsiEqualNoCase(argument, "/Embedding");
}

// A host path's DOS name, in the UTF-8 the program entry takes its arguments in; the argument as
// it was when no drive covers it.
std::string DosArgument(const std::string& argument) {
    if (argument.empty() || argument[0] != '/' || IsAutomationSwitch(argument)) return argument;
    std::string dos;
    return dosns::ToDos(argument, dos) ? AnsiToUtf8(dos) : argument;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    std::vector<char*> pointers;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) arguments[i] = DosArgument(arguments[i]);
        pointers.push_back(arguments[i].data());
    }
    if (display::StartFromEnvironment() == display::Start::Failed) return 1;
    InstallDesignerFactories();
    SetStyleTableSource(EngineStyleTableSource());
    const int code = AfxWinMain(argc, pointers.data());
    display::StopDisplay();
    return code;
}
