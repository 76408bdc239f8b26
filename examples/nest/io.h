// The demo's checks at its edges: reading an input file under a size cap,
// checking an output path before the job runs, and making outside text safe
// to echo in a message.
#pragma once

#include <cstddef>
#include <string>

namespace nest {

/// text with every byte outside printable ASCII (0x20 to 0x7e) written as
/// \xNN, so that a file name or a token from the command line or a file
/// cannot send control sequences to the terminal that shows the message.
std::string printable(const std::string& text);

/// Reads the whole file at path into text, refusing a file of more than
/// maxBytes without reading further (a device such as /dev/zero never ends).
/// Returns an empty string, or what is wrong: path is a directory, cannot be
/// opened, is larger than maxBytes, or could not be read; text is then left
/// as it was.
std::string readFileCapped(const std::string& path, std::size_t maxBytes, std::string& text);

/// Checks, before a long job, that its output can later be written to path:
/// it is not a directory, and it can be opened for writing (its folder
/// exists and permits it). An existing file keeps its contents; a file the
/// check had to create is removed again. Returns an empty string, or what is
/// wrong.
std::string checkWritable(const std::string& path);

/// True when a and b name the same file, as far as can be told before either
/// is written (the paths are compared after resolving links and "..").
bool sameFile(const std::string& a, const std::string& b);

}  // namespace nest
