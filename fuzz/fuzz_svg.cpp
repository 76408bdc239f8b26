// Fuzz target: the SVG reader of zel::io as zel-nest meets it, on any text
// (see FuzzDrawing.h for the properties). A crash, a hang or memory beyond
// the fuzzer's cap is a finding.
#include "FuzzDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return zelfuzz::fuzzDrawing(data, size, "fuzz.svg", ZEL::readSvg);
}
