// The fixed debug settings and the names of dump files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <zel/zel.h>

#include "diagnostics/BmpFiles.h"

using namespace ZEL;

namespace {

const std::string kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// prefix, five characters of the alphabet, ".bmp".
void expectRandomName(const std::string& path, const std::string& prefix) {
    ASSERT_EQ(path.size(), prefix.size() + 5 + 4) << path;
    EXPECT_EQ(path.substr(0, prefix.size()), prefix);
    EXPECT_EQ(path.substr(prefix.size() + 5), ".bmp");
    for (char ch : path.substr(prefix.size(), 5)) EXPECT_NE(kAlphabet.find(ch), std::string::npos) << path;
}

}  // namespace

TEST(DebugSettings, EmptyCellColourIsWhite) { EXPECT_EQ(DebugSettings::getEmptyCellColour(), zeltest::kWhite); }

TEST(DebugSettings, FileNames) {
    EXPECT_EQ(DebugSettings::getFileName("a", true), "D:\\Cellmaps\\a.bmp");
    EXPECT_EQ(DebugSettings::getFileName("part", true), "D:\\Cellmaps\\part.bmp");
    // The name is appended as it stands.
    EXPECT_EQ(DebugSettings::getFileName("x.y z", true), "D:\\Cellmaps\\x.y z.bmp");
    expectRandomName(DebugSettings::getFileName("a", false), "D:\\Cellmaps\\a_");
    expectRandomName(DebugSettings::getFileName("part", false), "D:\\Cellmaps\\part_");
    // An empty name always gets the random part.
    expectRandomName(DebugSettings::getFileName("", true), "D:\\Cellmaps\\_");
    expectRandomName(DebugSettings::getFileName("", false), "D:\\Cellmaps\\_");
}

TEST(DebugSettings, RandomPartFollowsTheHostsRandSequence) {
    // The library never seeds rand: after the host seeds it, the name is the
    // next five draws, each taken modulo 62.
    std::srand(7);
    std::string expected;
    for (int i = 0; i < 5; ++i) expected += kAlphabet[static_cast<std::size_t>(std::rand() % 62)];
    std::srand(7);
    EXPECT_EQ(DebugSettings::getFileName("n", false), "D:\\Cellmaps\\n_" + expected + ".bmp");
    std::srand(7);
    EXPECT_EQ(DebugSettings::getFileName("", true), "D:\\Cellmaps\\_" + expected + ".bmp");
}

TEST(DebugSettings, NamesFromManyThreads) {
    // Hosts name dumps from their own threads; every name stays well formed
    // (and the thread sanitizer preset sees no race on the generator).
    std::vector<std::vector<std::string>> names(6);
    std::vector<std::thread> threads;
    for (auto& list : names)
        threads.emplace_back([&list] {
            for (int i = 0; i < 200; ++i) list.push_back(DebugSettings::getFileName("t", false));
        });
    for (auto& t : threads) t.join();
    for (const auto& list : names)
        for (const auto& name : list) expectRandomName(name, "D:\\Cellmaps\\t_");
}
