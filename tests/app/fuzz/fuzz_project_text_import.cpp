// The fuzz target of the project-text import: each input is read as all four kinds of file into a
// project seeded from the golden project text of the test data. A node list or link rule file
// that failed before storing anything must leave the project's export as it was; after a project
// text file read without errors, its export read into an empty project and exported (T2), then
// once more (T3), must give T3 equal to T2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/project_text_export.h"
#include "app/project_text_import.h"
#include "app/qv_doc.h"

namespace {

class FuzzDoc : public CQvDoc {
public:
    FuzzDoc() { m_bProjectOpen = TRUE; }
    ~FuzzDoc() override { m_bProjectOpen = FALSE; }
};

const std::string& Seed() {
    static const std::string seed = [] {
        std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/project_text/fixture.pjt",
                         std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return seed;
}

std::string Export(FuzzDoc& d) {
    ProjectTextFile out;
    WriteProjectText(out, &d, FALSE);
    return out.Text();
}

BOOL ReadProject(FuzzDoc& d, const std::string& text, std::string* log = nullptr) {
    ImportSession s(d.GetLinkHandle());
    s.OpenText(text, "f.pjt");
    const BOOL ok = s.ReadProjectFile(&d, TRUE);
    if (log) *log = s.ImportLog();
    return ok;
}

void Fail(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "import: %s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind < 3; ++kind) {
        FuzzDoc d;
        ReadProject(d, Seed());
        const std::string before = Export(d);
        ImportSession s(d.GetLinkHandle());
        s.OpenText(input, "f");
        const BOOL ok = kind == 0   ? s.ReadNodeLines(FALSE)
                        : kind == 1 ? s.ReadLinkStatements(FALSE, FALSE)
                                    : s.ReadLinkStatements(FALSE, TRUE);
        if (!ok && !s.Applied() && Export(d) != before)
            Fail("a failed import changed the project", before, Export(d));
    }
    FuzzDoc d;
    ReadProject(d, Seed());
    if (!ReadProject(d, input)) return 0;
    const std::string t1 = Export(d);
    FuzzDoc e;
    std::string log;
    if (!ReadProject(e, t1, &log)) Fail("an export did not read back", t1, log);
    const std::string t2 = Export(e);
    FuzzDoc f;
    ReadProject(f, t2);
    const std::string t3 = Export(f);
    if (t3 != t2) Fail("a second cycle changed the text", t2, t3);
    return 0;
}
