// Input and output checks of the demo.
#include "io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace nest {

namespace {

namespace fs = std::filesystem;

// ": <reason>" from errno after a failed open, or nothing when the stream
// library left errno unset.
std::string reasonFromErrno() {
    // Copied first, since building the strings may itself change errno.
    const int code = errno;
    return code ? std::string(": ") + std::strerror(code) : std::string();
}

// The error_code overload does not throw; a path that cannot be examined counts as no directory,
// and the open that follows reports the reason.
bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte <= 0x7e) {
            out += ch;
        } else {
            // Room for a backslash, an x, two hex digits and the terminator: byte 0x1b becomes
            // \x1b.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte));
            out += escaped;
        }
    }
    return out;
}

std::string readFileCapped(const std::string& path, std::size_t maxBytes, std::string& text) {
    if (isDirectory(path)) return path + " is a directory, not a file";
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path + reasonFromErrno();
    std::string content;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so at most 64 KiB beyond the cap is ever held.
        if (content.size() > maxBytes)
            return path + " is larger than " + std::to_string(maxBytes) + " bytes";
    }
    // Reaching the end also sets failbit, so only badbit marks a real read error.
    if (in.bad()) return "cannot read " + path;
    text = std::move(content);
    return {};
}

std::string checkWritable(const std::string& path) {
    if (isDirectory(path)) return path + " is a directory, not a file";
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing and is not
    // removed below.
    const bool existed = fs::exists(fs::symlink_status(path, ec));
    errno = 0;
    {
        // Appending opens without truncating, so an existing file is kept.
        std::ofstream probe(path, std::ios::binary | std::ios::app);
        if (!probe) return "cannot write " + path + reasonFromErrno();
    }
    // The probe's scope has ended, so the file is closed before it is removed.
    if (!existed) fs::remove(path, ec);
    return {};
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(a, ea), pb = fs::weakly_canonical(b, eb);
    // If either path cannot be resolved, only identical spelling counts as the same file.
    if (ea || eb) return a == b;
    return pa == pb;
}

}  // namespace nest
