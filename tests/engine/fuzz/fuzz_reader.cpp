// The RTF reader's fuzz target (libFuzzer with AddressSanitizer, built by scripts/fuzz.sh): each
// input is written to a file on a sandboxed drive and read through the reader to the end, every
// paragraph released and the document closed, so that crashes, out-of-bounds access and leaks
// anywhere on the reading path are found. The reader may fail on an input; it must not crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/context/rule_context.h"
#include "engine/paragraph.h"
#include "engine/source_document.h"
#include "platform/kernel/dos_namespace.h"

namespace {

// A private C: drive in a fresh temporary directory (with WINDOWS, where the reader's INI file
// is looked up), removed when the fuzzer exits.
class FuzzDrive {
public:
    FuzzDrive() {
        std::random_device random;
        dir_ = (std::filesystem::temp_directory_path() /
                ("qvfuzz-" + std::to_string(random()) + std::to_string(random())))
                   .string();
        std::filesystem::create_directories(dir_ + "/WINDOWS/SYSTEM");
        std::filesystem::create_directories(dir_ + "/TEMP");
        dosns::ClearMappings();
        dosns::SetDriveRoot('C', dir_);
    }
    ~FuzzDrive() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Input() const { return dir_ + "/INPUT.RTF"; }

private:
    std::string dir_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzDrive drive;
    {
        std::ofstream out(drive.Input(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RuleContext* context = CreateRuleContext();
    SourceDocument* document = OpenSourceDocument(context, "C:\\INPUT.RTF", nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
    if (document) {
        Paragraph* paragraph = nullptr;
        while (ReadParagraph(document, &paragraph) && paragraph) {
            // Touch every per-character array, so that a wrong length shows as a bad access.
            std::size_t sum = 0;
            for (DWORD i = 0; i < paragraph->length; ++i)
                sum += static_cast<BYTE>(paragraph->text[i]) + paragraph->formats[i] +
                       paragraph->pointSizes[i] + paragraph->fonts[i] + paragraph->colours[i] +
                       static_cast<std::size_t>(paragraph->sourceOffsets[i]) +
                       paragraph->sourceLengths[i];
            volatile std::size_t keep = sum;
            (void)keep;
            ReleaseParagraph(document, paragraph);
        }
        CloseSourceDocument(document, FALSE);
    }
    DestroyRuleContext(context);
    return 0;
}
