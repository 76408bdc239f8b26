// zel-nest run as a user runs it: a fresh folder per test, files written
// into it, the command run through the shell with its status and output.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NestFixtures.h"

namespace zeltest {

struct Outcome {
    int status = -1;
    std::string out, err;
};

class CommandFixture : public ::testing::Test {
protected:
    explicit CommandFixture(std::string prefix) : m_prefix(std::move(prefix)) {}
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / (m_prefix + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // Arguments are test-made paths and numbers, quoted for the shell; the
    // command runs in the test's folder, where it writes its default outputs.
    Outcome run(const std::vector<std::string>& args) const {
        std::string command = "cd '" + m_dir.string() + "' && '" + std::string(ZEL_NEST_COMMAND) + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " > '" + path("stdout") + "' 2> '" + path("stderr") + "'";
        const int raw = std::system(command.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readText(path("stdout"));
        r.err = readText(path("stderr"));
        return r;
    }

    std::filesystem::path m_dir;

private:
    std::string m_prefix;
};

}  // namespace zeltest
