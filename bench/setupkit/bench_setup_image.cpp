// The setup image against the outside archivers, in one run on one generated tree of prose,
// binaries, incompressible data and many small files: packing with CTstkArchive::AddFiles against
// `jlha a1` (wall time and archive size), extracting that archive with CTstkArchive::ExtractTo
// against `lha x` and `jlha x` (the 62-byte prefix cut off for them), and splitting it into
// floppy volumes. Prints one line per figure and the ratios (theirs / ours: above 1 means ours is
// faster or smaller). Each timing is the median of its rounds, ours and theirs in turn, so that
// a busy machine weighs on both alike.
//   bench_setup_image [--megabytes N] [--rounds N] [--work DIR]
// The default is a 50 MB tree and 3 rounds under a fresh directory in /tmp; CI runs it once on a
// small tree.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/dos_namespace.h"
#include "platform/user/lparam_ptr.h"
#include "setupkit/tstk_archive.h"
#include "setupkit/tstk_file_list.h"
#include "tfx/tfx_error.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Creates the parent directories first, so callers can name files in folders that do not exist
// yet. Binary mode keeps the bytes as given, and the temporary stream is closed at the end of the
// statement.
void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Draws from the caller's generator, so each file gets different text while the tree as a whole
// stays repeatable.
std::string Prose(std::size_t size, std::mt19937& rng) {
    static const char* const kWords[] = {
        "the",    "library", "node",    "of",        "a",         "and",       "text",
        "viewer", "setup",   "archive", "window",    "publish",   "document",  "to",
        "in",     "is",      "with",    "file",      "index",     "hyperlink", "topic",
        "screen", "rule",    "style",   "paragraph", "structure", "compiled",  "for"};
    std::string s;
    s.reserve(size + 16);
    while (s.size() < size) {
        s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        if (rng() % 13 == 0) s += " " + std::to_string(rng() % 100000);
        s += rng() % 11 == 0 ? ".\r\n" : " ";
    }
    s.resize(size);
    return s;
}

// Record-structured data like a program's tables: fields that repeat with small changes.
std::string Binary(std::size_t size, std::mt19937& rng) {
    std::string s;
    s.reserve(size + 64);
    // Starts at a random value and rises by one per record, giving neighbouring records fields
    // that differ only slightly.
    std::uint32_t counter = static_cast<std::uint32_t>(rng());
    while (s.size() < size) {
        char record[32];
        // The first 16 bytes of a record: the counter, a multiple of 16 from 0x00400000 to
        // 0x0040FFF0, a small number from 0 to 6, and a constant.
        const std::uint32_t fields[] = {
            counter++, static_cast<std::uint32_t>(0x00400000u + (rng() % 4096) * 16),
            static_cast<std::uint32_t>(rng() % 7), 0xFFFFFFFFu};
        std::memcpy(record, fields, sizeof fields);
        // The other 16 bytes are zero about two times in three and otherwise random.
        for (int i = 16; i < 32; ++i) record[i] = static_cast<char>(rng() % 3 ? 0 : rng());
        s.append(record, sizeof record);
    }
    s.resize(size);
    return s;
}

// Takes the top eight bits of each draw, so the bytes have no pattern for a compressor to use.
std::string Noise(std::size_t size, std::mt19937& rng) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() >> 24);
    return s;
}

// About megabytes MB: a quarter each of prose, binaries, noise and small files of prose.
void MakeTree(const fs::path& root, std::size_t megabytes) {
    // One generator with a fixed seed runs through all four loops. A change to the draws in one
    // loop therefore changes each file made after it, and sizes from before and after such a
    // change no longer compare.
    std::mt19937 rng(2025);
    // Counted in units of 2^20 bytes: 50 gives quarters of 13107200 bytes.
    const std::size_t quarter = megabytes * (1u << 20) / 4;
    // A loop stops only once its quarter is reached, so it can overshoot by nearly one file. With
    // a small tree this matters: at 1 MB the quarter is 262144 bytes, yet a single chapter can be
    // as large as 2199999.
    for (std::size_t done = 0, i = 0; done < quarter; ++i) {
        const std::size_t n = 200000 + rng() % 2000000;
        WriteFile(root / "docs" / ("chapter" + std::to_string(i) + ".txt"), Prose(n, rng));
        done += n;
    }
    for (std::size_t done = 0, i = 0; done < quarter; ++i) {
        const std::size_t n = 100000 + rng() % 1500000;
        WriteFile(root / "bin" / ("module" + std::to_string(i) + ".dll"), Binary(n, rng));
        done += n;
    }
    for (std::size_t done = 0, i = 0; done < quarter; ++i) {
        const std::size_t n = 100000 + rng() % 1000000;
        WriteFile(root / "media" / ("clip" + std::to_string(i) + ".avi"), Noise(n, rng));
        done += n;
    }
    for (std::size_t done = 0, i = 0; done < quarter; ++i) {
        // Files of 200 to 8199 bytes, so this quarter holds far more files than the others and
        // weighs the cost per file.
        const std::size_t n = 200 + rng() % 8000;
        // Spread over twenty folders by the remainder: file 23 becomes nodes/3/n23.htm.
        WriteFile(root / "nodes" / std::to_string(i % 20) / ("n" + std::to_string(i) + ".htm"),
                  Prose(n, rng));
        done += n;
    }
}

// Returns the wall time and leaves the outcome in ok. Each call overwrites ok, so the caller must
// look at it before timing the next piece of work.
double Seconds(const std::function<bool()>& work, bool* ok) {
    const auto start = Clock::now();
    *ok = work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's rounds in order. The vector must not be empty. An
// even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Gives the command's exit status, or -1 when system() itself could not run it. Callers treat 0 as
// success.
int Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}

// Makes one shell word of a path. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The archive classes are given DOS names here, while the outside tools get host paths. The path
// is made absolute and normalised before it is mapped.
std::string Dos(const fs::path& host) {
    std::string dos;
    dosns::ToDos(fs::absolute(host).lexically_normal().string(), dos);
    return dos;
}

std::uintmax_t TreeSize(const fs::path& root) {
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) total += e.file_size();
    return total;
}

// The high word of event says what is asked and the low word carries its argument, here the volume
// number. For a new volume the callback writes the path into the request and returns the volume's
// size in bytes; other events get 1. data must point to the std::string with the first volume's
// name.
DWORD FloppyOwner(void* data, DWORD event, DWORD parameter) {
    if ((event & 0xFFFF0000) != TSTK_ARC_NEWVOLUME) return 1;
    auto* request = LParamToPtr<TstkVolumeRequest>(static_cast<LPARAM>(parameter));
    const std::string path = CTstkArchive::VolumeName(*static_cast<std::string*>(data),
                                                      static_cast<WORD>(event & 0xFFFF));
    std::snprintf(request->path, kTstkPathBuffer, "%s", path.c_str());
    return 1457664;
}

// Asks for each member to be extracted and answers 1 to the other events.
DWORD Extracting(void*, DWORD event, DWORD) {
    return (event & 0xFFFF0000) == TSTK_ARC_MEMBER ? TSTK_MEMBER_EXTRACT : 1;
}

// The rate is based on the megabytes passed in. main passes the size of the unpacked tree for
// packing and extraction alike, so those rates share one base.
void Line(const char* what, double seconds, double megabytes) {
    std::printf("%-34s %8.3f s %9.1f MB/s\n", what, seconds, megabytes / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = 50;
    int rounds = 3;
    fs::path work;
    // Options are read in pairs of name and value. A last name without a value is left out, and
    // unknown names are skipped together with their value.
    for (int i = 1; i + 1 < argc; i += 2) {
        // atoi gives 0 for text that is no number; raising it to 1 ensures that Median gets at
        // least one timing.
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--megabytes")
            megabytes = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::string(argv[i]) == "--work") work = argv[i + 1];
    }
    // Remembers who made the directory: only one created here is deleted at the end, while one
    // given with --work stays.
    const bool ownWork = work.empty();
    if (ownWork) {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qv_bench_setup_XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        work = pattern;
    }
    // The failure messages further down take their text from this object, so it is set up before
    // the first archive call and lives until main ends.
    CTfxError errors;
    CTfxErrorScope scope(&errors);
    const fs::path tree = work / "tree";
    MakeTree(tree, megabytes);
    // Megabytes of 10^6 bytes, unlike the option's 2^20, so a 50 MB request shows as at least
    // 52.4.
    const double treeMb = static_cast<double>(TreeSize(tree)) / 1e6;
    std::printf("tree: %.1f MB in %zu files\n", treeMb,
                static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(tree),
                                                       fs::recursive_directory_iterator())));
    // The environment can name the tools to use; otherwise they are looked up on the path by their
    // plain names.
    const char* jlha = std::getenv("QV_JLHA_TOOL") ? std::getenv("QV_JLHA_TOOL") : "jlha";
    const char* lha = std::getenv("QV_LHASA_TOOL") ? std::getenv("QV_LHASA_TOOL") : "lha";
    bool ok = false;
    int failures = 0;

    // Packing, ours and jlha's in turn.
    CTstkFileList list;
    list.SetBase(Dos(tree).c_str());
    list.AddDirectory(Dos(tree).c_str());
    const std::string ours = Dos(work / "setup.stk");
    std::vector<double> oursPacks, theirsPacks;
    for (int round = 0; round < rounds; ++round) {
        // Both archives are deleted before timing starts, so each round packs into a new file.
        fs::remove(work / "setup.stk");
        fs::remove(work / "jlha.lzh");
        oursPacks.push_back(Seconds(
            [&] {
                // The archive object is made and destroyed inside the timed work, so opening and
                // closing count towards our time, as process start does for the tool.
                CTstkArchive archive(ours.c_str(), nullptr, nullptr, FALSE);
                return archive.AddFiles(&list) != FALSE;
            },
            &ok));
        if (!ok) std::printf("our packing failed: %s\n", errors.GetText().c_str()), ++failures;
        theirsPacks.push_back(Seconds(
            [&] {
                // Runs from inside the tree so that member names are relative. The four folders
                // are those MakeTree creates; a folder added there must be added here too, or the
                // two sides pack different data.
                return Run("cd " + Quote(tree.string()) + " && " + jlha + " a1q " +
                           Quote((work / "jlha.lzh").string()) +
                           " docs bin media nodes >/dev/null 2>&1") == 0;
            },
            &ok));
        if (!ok) std::printf("jlha a1 failed\n"), ++failures;
    }
    const double oursPack = Median(oursPacks), theirsPack = Median(theirsPacks);
    // The 62-byte prefix is taken off so that the sizes compare archive data with archive data.
    const double oursSize = static_cast<double>(fs::file_size(work / "setup.stk")) - 62;
    const double theirsSize = static_cast<double>(fs::file_size(work / "jlha.lzh"));
    Line("pack: CTstkArchive::AddFiles", oursPack, treeMb);
    Line("pack: jlha a1", theirsPack, treeMb);
    std::printf("%-34s %12.0f bytes (%.2f%% of the tree)\n", "size: ours, prefix cut off", oursSize,
                100.0 * oursSize / (treeMb * 1e6));
    std::printf("%-34s %12.0f bytes (%.2f%% of the tree)\n", "size: jlha a1", theirsSize,
                100.0 * theirsSize / (treeMb * 1e6));

    // Extracting the same archive.
    {
        // The block closes both streams before the tools open plain.lzh, so the copy is complete
        // on disk by then.
        std::ifstream in(work / "setup.stk", std::ios::binary);
        in.seekg(62);
        std::ofstream((work / "plain.lzh"), std::ios::binary) << in.rdbuf();
    }
    // The order fixes the meaning of the index below: 0 is lha and 1 is jlha, in the timings, the
    // directories and the printed lines.
    const char* tools[2] = {lha, jlha};
    std::vector<double> oursExtracts, theirsExtracts[2];
    for (int round = 0; round < rounds; ++round) {
        // Clearing the last round's output is left out of the timing, and each round then writes
        // new files instead of replacing old ones.
        fs::remove_all(work / "out-ours");
        const std::string out = Dos(work / "out-ours");
        oursExtracts.push_back(Seconds(
            [&] {
                CTstkArchive archive(ours.c_str(), Extracting, nullptr, FALSE);
                return archive.ExtractTo(out.c_str()) != FALSE;
            },
            &ok));
        if (!ok) std::printf("our extraction failed: %s\n", errors.GetText().c_str()), ++failures;
        for (int t = 0; t < 2; ++t) {
            const fs::path dir = work / (t ? "out-jlha" : "out-lha");
            fs::remove_all(dir);
            // The command changes into this directory first, so it must exist before the tool
            // starts.
            fs::create_directories(dir);
            theirsExtracts[t].push_back(Seconds(
                [&] {
                    return Run("cd " + Quote(dir.string()) + " && " + tools[t] + " xq " +
                               Quote((work / "plain.lzh").string()) + " >/dev/null 2>&1") == 0;
                },
                &ok));
            if (!ok) std::printf("%s x failed\n", tools[t]), ++failures;
        }
    }
    const double oursExtract = Median(oursExtracts);
    const double theirsExtract[2] = {Median(theirsExtracts[0]), Median(theirsExtracts[1])};
    Line("extract: CTstkArchive::ExtractTo", oursExtract, treeMb);
    Line("extract: lha x", theirsExtract[0], treeMb);
    Line("extract: jlha x", theirsExtract[1], treeMb);

    // The floppy split.
    std::string volume0 = Dos(work / "floppy" / "setup.000");
    fs::create_directories(work / "floppy");
    // Timed once and not as a median, since there is no outside figure to set against it.
    const double split = Seconds(
        [&] {
            CTstkArchive archive(ours.c_str(), FloppyOwner, &volume0, FALSE);
            return archive.SplitIntoVolumes() != FALSE;
        },
        &ok);
    if (!ok) std::printf("the split failed: %s\n", errors.GetText().c_str()), ++failures;
    std::size_t volumes = 0;
    for (const auto& e : fs::directory_iterator(work / "floppy")) volumes += e.is_regular_file();
    std::printf("%-34s %8.3f s  %zu volumes of 1457664 bytes\n", "split into floppy volumes", split,
                volumes);

    std::printf("ratio pack time, jlha a1 / ours:      %.2f\n", theirsPack / oursPack);
    std::printf("ratio size, jlha a1 / ours:           %.4f\n", theirsSize / oursSize);
    std::printf("ratio extract time, lha x / ours:     %.2f\n", theirsExtract[0] / oursExtract);
    std::printf("ratio extract time, jlha x / ours:    %.2f\n", theirsExtract[1] / oursExtract);
    if (ownWork) fs::remove_all(work);
    // A failed step is reported and counted but does not stop the run; the exit status tells CI
    // about it at the end.
    return failures ? 1 : 0;
}
