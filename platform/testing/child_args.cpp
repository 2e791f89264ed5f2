// Reading the launch child's argument file.
#include "platform/testing/child_args.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace qvtest {

// Polls for the file every 10 ms, at most 1000 times, then cuts its bytes at each NUL and deletes
// it.
bool ReadChildArgs(const std::string& hostDir, std::vector<std::string>& args) {
    const std::string file = hostDir + "/argv.txt";
    for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    args.clear();
    std::size_t start = 0;
    // Each NUL ends one argument, so empty arguments are kept ("a", NUL, NUL gives "a" and ""),
    // and bytes after the last NUL are dropped.
    for (std::size_t nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1)
        args.push_back(all.substr(start, nul - start));
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return true;
}

}  // namespace qvtest
