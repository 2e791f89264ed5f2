// The marked-document writer's fuzz target (libFuzzer with AddressSanitizer and
// UndefinedBehaviorSanitizer, built by scripts/fuzz.sh): each input is a document run through the
// reader and both rule passes in this one process with the read-back property's rules
// (tests/data/rules/readback.qvh and .qvd, many hotwords and a node for nearly every paragraph),
// and every marked copy a pass answers success for must read back to the source's paragraphs
// (tests/engine/read_back.h). A breach aborts with what broke.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/hotword_rules.h"
#include "engine/structure_rules.h"
#include "tests/engine/read_back.h"
#include "tests/support/scratch_drive.h"

namespace {

struct Rules {
    explicit Rules(const ScratchDrive& drive) {
        for (const char* name : {"readback.qvh", "readback.qvd"})
            std::filesystem::copy_file(std::string(QV_TEST_DATA_DIR) + "/rules/" + name,
                                       drive.Host(name),
                                       std::filesystem::copy_options::overwrite_existing);
        context = CreateRuleContext();
        if (!ReadHotwordRules(context, "C:\\READBACK.QVH", &definitions) ||
            !ReadStructureRules(context, "C:\\READBACK.QVD", &levels)) {
            std::fprintf(stderr, "the read-back rules cannot be read\n");
            std::abort();
        }
    }
    RuleContext* context = nullptr;
    HotwordDefinition* definitions = nullptr;
    StructureLevel* levels = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchDrive drive;
    static Rules rules(drive);
    drive.PutInput(data, size);
    const std::string breach =
        qvreadback::CheckReadBack(rules.context, rules.definitions, rules.levels);
    if (!breach.empty()) {
        std::fprintf(stderr, "read-back property broken: %s\n", breach.c_str());
        std::abort();
    }
    return 0;
}
