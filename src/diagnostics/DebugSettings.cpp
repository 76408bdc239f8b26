// The fixed debug settings and the rule that names dump files.
#include <zel/DebugSettings.h>

#include <cstdlib>
#include <mutex>

namespace ZEL {

const std::string DebugSettings::m_cellmapDumpPath = "D:\\Cellmaps\\";
const RGB DebugSettings::m_emptyCellColour = {255, 255, 255};

RGB DebugSettings::getEmptyCellColour() noexcept { return m_emptyCellColour; }

std::string DebugSettings::getFileName(const std::string& name, bool exactName) {
    std::string path = m_cellmapDumpPath + name;
    // An empty name would give a bare ".bmp"; the random part keeps such
    // dumps apart.
    if (name.empty() || !exactName) path += "_" + random_string(5);
    path += ".bmp";
    return path;
}

std::string DebugSettings::random_string(std::size_t length) {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static constexpr int kAlphabetSize = sizeof(kAlphabet) - 1;
    // std::rand need not be safe to call from several threads, and hosts
    // dump from their own threads: library callers draw under one lock, and
    // a name's characters come from consecutive draws. The lock cannot cover
    // calls the host makes to std::rand itself.
    static std::mutex randLock;
    std::string s(length, '0');
    {
        const std::lock_guard<std::mutex> hold(randLock);
        // std::rand is the host's generator: we never seed it, so a host
        // that seeds it controls the names.
        for (char& ch : s) ch = kAlphabet[std::rand() % kAlphabetSize];
    }
    return s;
}

}  // namespace ZEL
