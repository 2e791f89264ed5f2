// The resource compiler: reads resource scripts (UTF-8 text) and writes a C++ file holding their
// tables in Windows-1252, which the build compiles into each program that carries them.
//   rc -o OUT.cpp [--depfile OUT.d] [--name TABLE] [-I DIR]... SCRIPT.rc...
// Errors go to stderr as FILE:LINE: error: MESSAGE, and the exit status is 1; nothing is written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/rc/model.h"
#include "tools/rc/parser.h"
#include "tools/rc/preprocessor.h"
#include "tools/rc/writer.h"

namespace {

int Usage(const std::string& problem) {
    std::cerr << "rc: " << problem << "\n"
              << "usage: rc -o OUT.cpp [--depfile OUT.d] [--name TABLE] [-I DIR]... SCRIPT.rc...\n";
    return 1;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "rc: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, depfile, name = "resources";
    std::vector<std::string> includeDirs, scripts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" || arg == "--depfile" || arg == "--name" || arg == "-I") {
            if (i + 1 >= argc) return Usage(arg + " needs a value");
            const char* v = argv[++i];
            if (arg == "-o")
                output = v;
            else if (arg == "--depfile")
                depfile = v;
            else if (arg == "--name")
                name = v;
            else
                includeDirs.push_back(v);
        } else if (arg.size() > 2 && arg.compare(0, 2, "-I") == 0) {
            includeDirs.push_back(arg.substr(2));
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else {
            scripts.push_back(arg);
        }
    }
    if (output.empty()) return Usage("no output file (-o)");
    if (scripts.empty()) return Usage("no script");

    rc::Model model;
    std::vector<std::string> inputs;
    try {
        // Each script is its own compilation (its own #defines); their resources share one table.
        for (const auto& script : scripts) {
            rc::Preprocessor source(includeDirs);
            source.Open(script);
            rc::Parser(source, model).ParseAll();
            inputs.insert(inputs.end(), source.FilesRead().begin(), source.FilesRead().end());
        }
    } catch (const rc::Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    if (!WriteFile(output, rc::WriteTables(model, name, scripts))) return 1;
    if (!depfile.empty() && !WriteFile(depfile, rc::WriteDepfile(output, inputs))) return 1;
    return 0;
}
