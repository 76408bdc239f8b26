// Text from an input (an instance's name, a part's name) written into XML
// attribute values or element text: the five markup characters escaped.
#pragma once

#include <string>

namespace ZEL::core {

inline std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace ZEL::core
