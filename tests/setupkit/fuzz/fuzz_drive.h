// A private C: drive for the setup toolkit's fuzz targets, in a fresh temporary directory (with
// WINDOWS\SYSTEM and TEMP, which the toolkit looks in), removed when the fuzzer exits; and the
// input written to a file on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/kernel/dos_namespace.h"

class FuzzDrive {
public:
    FuzzDrive() {
        std::random_device random;
        dir_ = (std::filesystem::temp_directory_path() /
                ("qvfuzz-setupkit-" + std::to_string(random()) + std::to_string(random())))
                   .string();
        std::filesystem::create_directories(dir_ + "/WINDOWS/SYSTEM");
        std::filesystem::create_directories(dir_ + "/TEMP");
        std::filesystem::create_directories(dir_ + "/IN");
        dosns::ClearMappings();
        dosns::SetDriveRoot('C', dir_);
    }
    ~FuzzDrive() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Writes bytes to C:\IN\<name>.
    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(dir_ + "/IN/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Empties C:\OUT.
    void ClearOutput() const {
        std::error_code ec;
        std::filesystem::remove_all(dir_ + "/OUT", ec);
    }

private:
    std::string dir_;
};
