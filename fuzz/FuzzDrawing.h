// The shared body of the drawing readers' fuzz targets: any text read as a
// drawing named file. Every refusal must be a ShopInputError of one line
// starting with the file's name; an accepted drawing's parts must have
// outlines of positive area, and their entities must survive a mirrored
// placement and the DXF and cut SVG writers.
#pragma once

#include <zel/Shop.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"

namespace zelfuzz {

template <class Read>
int fuzzDrawing(const std::uint8_t* data, std::size_t size, const char* file, Read read) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZEL::ShopDrawing drawing;
    try {
        drawing = read(text, file, ZEL::ShopReadOptions{});
    } catch (const ZEL::ShopInputError& e) {
        const std::string what = e.what();
        ZELFUZZ_CHECK(what.rfind(file, 0) == 0 && what.find('\n') == std::string::npos);
        return 0;
    }
    ZEL::ShopJob job;
    ZEL::NestSolution solution;
    for (std::size_t i = 0; i < drawing.parts.size(); ++i) {
        const ZEL::ShopPart& part = drawing.parts[i];
        ZELFUZZ_CHECK(part.outline.outer.size() >= 3 && ZEL::area(part.outline) > 0);
        for (const ZEL::ShopEntity& e : part.entities) (void)ZEL::transformed(e, {211.0, 3.0, -4.0, true});
        ZEL::NestItem item;
        item.id = static_cast<std::uint32_t>(i);
        item.shape = part.outline;
        job.problem.items.push_back(item);
        solution.placements.push_back({item.id, 90.0, 0.0, 0.0, 0});
        job.parts.push_back(part);
    }
    job.problem.stripHeight = 1;
    (void)ZEL::nestDxf(job, solution);
    (void)ZEL::nestCutSvg(job, solution);
    return 0;
}

}  // namespace zelfuzz
