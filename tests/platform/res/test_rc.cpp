// The resource compiler run as the build runs it, on small scripts written to a scratch folder:
// bad input is reported as FILE:LINE: error: ... with exit status 1 and no output, good input
// gives the C++ tables and a dependency file naming every file read. What the compiled tables
// hold is checked through the lookup (test_lookup.cpp, over lookup.rc).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the resource compiler as a separate process and judges it by its exit status, its stderr
// and the two files it writes. Compile puts a test's files into a scratch folder and hands the
// command line to Run, which calls the shell there and gathers everything into a Result. Rejected
// scripts are rows of kBadCases, run one by one through RcRejects; accepted scripts and
// command-line errors have tests of their own. Each test gets its own folder, but calls within one
// test share it, so files from an earlier call are still there for the next.
struct File {
    std::string name;
    std::string text;
};

struct Result {
    // Stays -1 when the shell command itself fails, which matches neither the 0 nor the 1 the
    // tests expect.
    int status = -1;
    std::string errors;
    std::string output;  // the generated .cpp, empty when none was written
    std::string depfile;
    // Tells an output file that was written empty from one that was not written, since output is
    // empty in both cases.
    bool wroteOutput = false;
};

// Gives an empty string for a file that cannot be opened, so a missing file raises no error here.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RcTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterized test holds a slash, as in
        // WithFileLineAndStatusOne/UnknownEscape, which would otherwise split the folder name into
        // two levels.
        for (auto& c : name) {
            if (c == '/') c = '_';
        }
        // The random number keeps runs of the same test at the same time, or leftovers of an
        // earlier run, out of each other's folder.
        dir_ = fs::temp_directory_path() /
               ("qv_rc_" + name + "_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw, so a folder that cannot be removed does not fail the
        // test.
        fs::remove_all(dir_, ec);
    }

    // Writes the files (the first is the script) and compiles the first with extra arguments.
    Result Compile(const std::vector<File>& files, const std::string& args = "") {
        for (const auto& f : files) {
            // Names may hold folders, such as inc/ids.h, and an ofstream does not create them.
            fs::create_directories((dir_ / f.name).parent_path());
            // The temporary stream closes at the end of the statement, so the bytes are on disk
            // before the compiler starts. Binary mode writes the text unchanged, which the cases
            // with raw bytes rely on.
            std::ofstream(dir_ / f.name, std::ios::binary) << f.text;
        }
        // The names are relative because Run first changes to dir_. out.cpp and out.d are the
        // names Run looks for afterwards, so args must not redirect them. files must not be empty.
        return Run("-o out.cpp --depfile out.d " + args + " " + files.front().name);
    }

    Result Run(const std::string& args) {
        // QV_RC_PATH is a string literal that joins its neighbours at compile time. The single
        // quotes allow spaces in both paths, but neither path may itself hold a single quote. The
        // echo after the semicolon runs even when the compiler fails and saves its exit status to
        // a file, so a rejected script still leaves std::system returning 0.
        std::string command = "cd '" + dir_.string() + "' && '" QV_RC_PATH "' " + args +
                              " >stdout.txt 2>stderr.txt; echo $? >status.txt";
        Result r;
        if (std::system(command.c_str()) != 0) return r;
        r.status = std::stoi(ReadAll(dir_ / "status.txt"));
        r.errors = ReadAll(dir_ / "stderr.txt");
        // Only existence is tested, so after a second call in the same test this can be the
        // out.cpp of the first.
        r.wroteOutput = fs::exists(dir_ / "out.cpp");
        if (r.wroteOutput) r.output = ReadAll(dir_ / "out.cpp");
        if (fs::exists(dir_ / "out.d")) r.depfile = ReadAll(dir_ / "out.d");
        return r;
    }

    fs::path dir_;
};

// One script that must be refused. what becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores; the first of files is the script, and the others are
// there for it to include.
struct BadCase {
    const char* what;
    std::vector<File> files;
    std::string message;  // the start of the diagnostic
};

// RcTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RcRejects : public RcTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RcRejects, WithFileLineAndStatusOne) {
    Result r = Compile(GetParam().files);
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the very start, so this asks whether stderr begins
    // with the message; more text may follow it.
    EXPECT_EQ(r.errors.rfind(GetParam().message, 0), 0u) << "stderr: " << r.errors;
    EXPECT_FALSE(r.wroteOutput);
}

const BadCase kBadCases[] = {
    {"UnterminatedString",
     {{"a.rc", "STRINGTABLE\nBEGIN\n  1, \"open\nEND\n"}},
     "a.rc:3: error: unterminated string"},
    {"UnknownEscape",
     {{"a.rc", "STRINGTABLE BEGIN\n1 \"a\\qb\"\nEND\n"}},
     "a.rc:2: error: unknown escape \\q"},
    {"HexEscapeWithoutDigits",
     {{"a.rc", "X RCDATA BEGIN \"\\xg\" END\n"}},
     "a.rc:1: error: \\x needs one or two hexadecimal digits"},
    {"UndefinedId",
     {{"a.rc", "STRINGTABLE\nBEGIN\n  IDS_NONE, \"x\"\nEND\n"}},
     "a.rc:3: error: 'IDS_NONE' is not defined"},
    {"DuplicateStringId",
     {{"a.rc", "#define ONE 1\nSTRINGTABLE BEGIN\n1 \"a\"\nONE \"b\"\nEND\n"}},
     "a.rc:4: error: string 1 already defined at a.rc:3"},
    {"DuplicateNameWithoutCase",
     {{"a.rc", "abc RCDATA { \"1\" }\n\nABC RCDATA { \"2\" }\n"}},
     "a.rc:3: error: resource ABC already defined at a.rc:1"},
    {"UnknownType",
     {{"a.rc", "// comment\nX FOO BEGIN END\n"}},
     "a.rc:2: error: unknown resource type 'FOO'"},
    {"MissingEnd", {{"a.rc", "STRINGTABLE\nBEGIN\n1 \"a\"\n"}}, "a.rc:4: error: missing END"},
    {"MissingBegin", {{"a.rc", "STRINGTABLE\n1 \"a\"\nEND\n"}}, "a.rc:2: error: expected BEGIN"},
    {"MissingText",
     {{"a.rc", "STRINGTABLE\nBEGIN\n1,\nEND\n"}},
     "a.rc:4: error: expected a string"},
    {"NotInWindows1252",
     {{"a.rc", "STRINGTABLE\nBEGIN\n1 \"\xE6\x97\xA5\"\nEND\n"}},
     "a.rc:3: error: the string holds a character that Windows-1252 cannot hold"},
    {"InvalidUtf8",
     {{"a.rc", "STRINGTABLE\nBEGIN\n1 \"\xE9t\xE9\"\nEND\n"}},
     "a.rc:3: error: the string holds a character that Windows-1252 cannot hold"},
    {"StringIdOutOfRange",
     {{"a.rc", "STRINGTABLE\nBEGIN\n70000 \"a\"\nEND\n"}},
     "a.rc:3: error: string id 70000 is not in 0..65535"},
    {"ResourceIdZero",
     {{"a.rc", "0 RCDATA { \"a\" }\n"}},
     "a.rc:1: error: resource id 0 is not in 1..65535"},
    {"WordTooWide",
     {{"a.rc", "X RCDATA\nBEGIN\n  1, 70000\nEND\n"}},
     "a.rc:3: error: value 70000 does not fit in 16 bits"},
    {"BadNumber", {{"a.rc", "STRINGTABLE { 12x \"a\" }\n"}}, "a.rc:1: error: bad number '12x'"},
    {"UnexpectedCharacter",
     {{"a.rc", "STRINGTABLE { 1 \"a\" ; }\n"}},
     "a.rc:1: error: unexpected character ';'"},
    {"UnterminatedComment", {{"a.rc", "\n/* open\n\n"}}, "a.rc:2: error: unterminated comment"},
    {"MissingInclude",
     {{"a.rc", "\n#include \"none.h\"\n"}},
     "a.rc:2: error: cannot find include file 'none.h'"},
    {"ErrorInsideAnInclude",
     {{"a.rc", "#include \"part.rc\"\n"}, {"part.rc", "\n\nX RCDATA { \"a\\q\" }\n"}},
     "part.rc:3: error: unknown escape \\q"},
    {"UnsupportedDirective",
     {{"a.rc", "#if 1\n#endif\n"}},
     "a.rc:1: error: unsupported directive #if"},
    {"Redefinition",
     {{"a.rc", "#include \"ids.h\"\n#define ONE 2\n"}, {"ids.h", "#define ONE 1\n"}},
     "a.rc:2: error: 'ONE' redefined (first defined at ids.h:1)"},
    {"DefineNotANumber",
     {{"a.rc", "#define NAME \"text\"\nSTRINGTABLE { NAME \"a\" }\n"}},
     "a.rc:2: error: 'NAME' is not a number"},
    {"DefineOfItself",
     {{"a.rc", "#define A (B + 1)\n#define B A\nSTRINGTABLE { A \"a\" }\n"}},
     "a.rc:3: error: 'A' is not a number"},
    {"StatementStartsWithAString",
     {{"a.rc", "\"x\" RCDATA { }\n"}},
     "a.rc:1: error: expected a resource statement, found a string"},
    {"DialogMissingSize",
     {{"a.rc", "1 DIALOG 0, 0, 10\nBEGIN END\n"}},
     "a.rc:2: error: expected ',' after width"},
    {"DialogUnknownOption",
     {{"a.rc", "1 DIALOG 0, 0, 10, 10\nTITLE \"x\"\nBEGIN END\n"}},
     "a.rc:2: error: expected a DIALOG option or BEGIN"},
    {"DialogUnknownControl",
     {{"a.rc", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  KNOB 1, 2, 3, 4, 5\nEND\n"}},
     "a.rc:3: error: expected a control statement or END"},
    {"ControlMissingText",
     {{"a.rc", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON 1, 2, 3, 4, 5\nEND\n"}},
     "a.rc:3: error: expected a string"},
    {"ControlMissingComma",
     {{"a.rc", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  EDITTEXT 1, 2 3, 4, 5\nEND\n"}},
     "a.rc:3: error: expected ',' after x"},
    {"StringsOnAButton",
     {{"a.rc",
       "1 DIALOG 0,0,10,10\nBEGIN\n PUSHBUTTON \"a\", 1, 2, 3, 4, 5\n BEGIN \"x\" END\nEND\n"}},
     "a.rc:4: error: only a list box or combo box has initial strings"},
    {"DialogMissingEnd",
     {{"a.rc", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  EDITTEXT 1, 2, 3, 4, 5\n"}},
     "a.rc:4: error: missing END"},
    {"MenuUnknownFlag",
     {{"a.rc", "1 MENU\nBEGIN\n  MENUITEM \"&Open\", 100, BOLD\nEND\n"}},
     "a.rc:3: error: unknown menu flag"},
    {"MenuUnknownStatement",
     {{"a.rc", "1 MENU\nBEGIN\n  ITEM \"x\", 1\nEND\n"}},
     "a.rc:3: error: expected MENUITEM, POPUP or END"},
    {"MenuItemWithoutId",
     {{"a.rc", "1 MENU\nBEGIN\n  MENUITEM \"x\"\nEND\n"}},
     "a.rc:4: error: expected ',' after the item text"},
    {"PopupWithoutBegin",
     {{"a.rc", "1 MENU\nBEGIN\n  POPUP \"&File\"\n  MENUITEM \"x\", 1\nEND\n"}},
     "a.rc:4: error: expected BEGIN after POPUP"},
    {"AccelShiftWithoutVirtkey",
     {{"a.rc", "1 ACCELERATORS\nBEGIN\n  \"a\", 1, SHIFT\nEND\n"}},
     "a.rc:3: error: SHIFT and CONTROL need VIRTKEY"},
    {"AccelLongKey",
     {{"a.rc", "1 ACCELERATORS\nBEGIN\n  \"ab\", 1\nEND\n"}},
     "a.rc:3: error: an accelerator's key is one character"},
    {"AccelBadCaret",
     {{"a.rc", "1 ACCELERATORS\nBEGIN\n  \"^1\", 1\nEND\n"}},
     "a.rc:3: error: \"^1\" is no control character"},
    {"AccelUnknownOption",
     {{"a.rc", "1 ACCELERATORS\nBEGIN\n  \"a\", 1, META\nEND\n"}},
     "a.rc:3: error: unknown accelerator option"},
    {"VersionUnknownStatement",
     {{"a.rc", "1 VERSIONINFO\nBEGIN\n  ENTRY \"x\", 1\nEND\n"}},
     "a.rc:3: error: expected BLOCK, VALUE or END"},
    {"VersionTooManyNumbers",
     {{"a.rc", "1 VERSIONINFO\nFILEVERSION 1, 2, 3, 4, 5\nBEGIN\nEND\n"}},
     "a.rc:2: error: a version has at most four numbers"},
    {"VersionValueWithoutComma",
     {{"a.rc", "1 VERSIONINFO\nBEGIN\n  VALUE \"a\" 1\nEND\n"}},
     "a.rc:3: error: expected ',' after the value's key"},
    {"VersionBlocksTooDeep",
     {{"a.rc",
       "1 VERSIONINFO\nBEGIN\n"
       "BLOCK \"1\" BEGIN\nBLOCK \"2\" BEGIN\nBLOCK \"3\" BEGIN\nBLOCK \"4\" BEGIN\n"
       "BLOCK \"5\" BEGIN\nBLOCK \"6\" BEGIN\nBLOCK \"7\" BEGIN\nBLOCK \"8\" BEGIN\n"}},
     "a.rc:10: error: blocks nested too deeply"},
    {"BitmapFileMissing",
     {{"a.rc", "\n1 BITMAP \"none.bmp\"\n"}},
     "a.rc:2: error: cannot find include file 'none.bmp'"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, RcRejects, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(RcTest, CompilesAScriptWithAHeaderAndListsBothAsDependencies) {
    Result r = Compile(
        {{"app.rc",
          "#include \"inc/ids.h\"\nSTRINGTABLE { IDS_A, \"alpha\" }\nNAMED RCDATA { \"n\\0\" }\n"},
         {"inc/ids.h",
          "#pragma once\n#include <cstdint>\n#define IDS_A 5\nint f(int x) { return x * 2; }\n"}},
        "--name res_app");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_NE(r.output.find("\"res_app\""), std::string::npos);
    // The first 5 is IDS_A, resolved through the header; the last is the length of "alpha",
    // without a NUL.
    EXPECT_NE(r.output.find("{5, \"alpha\", 5}"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"NAMED\""), std::string::npos) << r.output;
    // The generated source holds the call that registers its own table.
    EXPECT_NE(r.output.find("qvres::RegisterResourceTable(&kTable)"), std::string::npos);
    // The dependency file is a make rule whose target is the name given to -o.
    EXPECT_EQ(r.depfile.rfind("out.cpp:", 0), 0u) << r.depfile;
    // The script was passed as plain app.rc, yet the rule must hold its full path, so that it
    // still points at the file when read from another folder.
    EXPECT_NE(r.depfile.find((dir_ / "app.rc").string()), std::string::npos) << r.depfile;
    EXPECT_NE(r.depfile.find((dir_ / "inc" / "ids.h").string()), std::string::npos) << r.depfile;
}

// A bitmap's bytes are copied into the generated source, so a changed image has to trigger a
// rebuild just as a changed script does. Four bytes starting with BM are enough of a file for
// this.
TEST_F(RcTest, ListsABitmapFileAsADependency) {
    Result r = Compile({{"a.rc", "1 BITMAP \"art/logo.bmp\"\n"}, {"art/logo.bmp", "BM\x01\x02"}});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.depfile.find("logo.bmp"), std::string::npos) << r.depfile;
    EXPECT_NE(r.output.find("\"BM\\001\\002\""), std::string::npos) << r.output;
}

// ids.h exists only under shared, and the relative -I is resolved in the scratch folder, where Run
// starts the compiler.
TEST_F(RcTest, SearchesTheIncludeDirectoriesAfterTheScriptsFolder) {
    Result r = Compile({{"a.rc", "#include \"ids.h\"\nSTRINGTABLE { ID \"a\" }\n"},
                        {"shared/ids.h", "#define ID 3\n"}},
                       "-I shared");
    EXPECT_EQ(r.status, 0) << r.errors;
    // shared/ids.h is still on disk from the first call, so the failure shows that -I was what
    // found it. Only the status is checked, because the first call's out.cpp is still there as
    // well.
    Result missing = Compile({{"b.rc", "#include \"ids.h\"\n"}});
    EXPECT_EQ(missing.status, 1);
}

// The script gives é as the UTF-8 bytes C3 A9, which become the one Windows-1252 byte E9, octal
// 351. Its \0 takes no further digits, so the 7 after it is a character of its own.
TEST_F(RcTest, WritesBytesOutsidePrintableAsciiAsOctalEscapes) {
    Result r = Compile({{"a.rc",
                         "X RCDATA { \"caf\xC3\xA9\\0"
                         "7\\x01?\" }\n"}});
    ASSERT_EQ(r.status, 0) << r.errors;
    // Each escape has three octal digits, so the NUL followed by 7 comes out as \0007; a bare \0
    // would merge with the 7 into one byte. The question mark is escaped as well, which keeps a
    // pair of them from starting a trigraph. The 8 counts c, a, f, E9, NUL, 7, 01 and the question
    // mark.
    EXPECT_NE(r.output.find("\"caf\\351\\0007\\001\\077\", 8"), std::string::npos) << r.output;
}

TEST_F(RcTest, RejectsBadCommandLines) {
    // In turn: no output named, no script named, -o without its value, and an unknown option. None
    // of these scripts exists, so the "rc: " prefix also shows that the arguments are checked
    // before a script is opened.
    for (const char* args : {"a.rc", "-o out.cpp", "-o", "--bogus -o out.cpp a.rc"}) {
        Result r = Run(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.errors.rfind("rc: ", 0), 0u) << args << ": " << r.errors;
    }
    Result r = Run("-o out.cpp none.rc");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors.rfind("none.rc:0: error: cannot read the script", 0), 0u) << r.errors;
}

}  // namespace
