// Test helper: a fresh directory under the system's temporary path that is the
// working directory while the object lives; afterwards the old working directory
// is back and the directory is removed with everything the test wrote into it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class ScopedWorkDir {
public:
    explicit ScopedWorkDir(const char* prefix = "kestravo") : old_(std::filesystem::current_path()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary directory");
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    ~ScopedWorkDir() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
    const std::string& path() const { return dir_; }

private:
    std::filesystem::path old_;
    std::string dir_;
};
