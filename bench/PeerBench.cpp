// The peers of the goal rows: the same work done by OpenCV on the same
// sheets, single threaded (cv::setNumThreads(1)) and on four threads where
// OpenCV threads the operation. Grids of 64-bit cells become CV_64F images
// of the same bytes; the binary operations (labelling, erosion, dilation)
// take the 8-bit image OpenCV wants, which moves an eighth of the bytes.
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchCommon.h"

namespace zelbench {
namespace {

constexpr std::uint32_t kSide = 4096;

cv::Mat wideImage(Sheet s) {
    const ZEL::Cellmap& g = sheet(s, kSide);
    cv::Mat m(static_cast<int>(g.rows()), static_cast<int>(g.cols()), CV_64FC1);
    std::memcpy(m.data, &*g.cellBegin(), std::size_t{g.rows()} * g.cols() * sizeof(std::uint64_t));
    return m;
}

cv::Mat binaryImage(Sheet s) {
    const ZEL::Cellmap& g = sheet(s, kSide);
    cv::Mat m(static_cast<int>(g.rows()), static_cast<int>(g.cols()), CV_8UC1);
    auto it = g.cellBegin();
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c, ++it) m.at<std::uint8_t>(r, c) = it->any() ? 255 : 0;
    return m;
}

// Registers name/input/4096 for the peer body; threads = OpenCV's thread count.
template <class Make, class Op>
void peer(const std::string& op, Sheet s, int threads, Make make, Op fn) {
    const std::string name = op + (threads > 1 ? "_threads" + std::to_string(threads) : "");
    add(benchName(name, sheetName(s), kSide), std::uint64_t{kSide} * kSide, false,
        [s, threads, make, fn](benchmark::State& st) {
            const int before = cv::getNumThreads();
            cv::setNumThreads(threads);
            const cv::Mat in = make(s);
            for (auto _ : st) fn(in);
            cv::setNumThreads(before);
        });
}

void keep(const cv::Mat& m) { benchmark::DoNotOptimize(m.data); }

const bool registered = [] {
    for (int t : {1, 4}) {
        peer("cv_copyMakeBorder_8", Sheet::Random30, t, wideImage, [](const cv::Mat& in) {
            cv::Mat out;
            cv::copyMakeBorder(in, out, 8, 8, 8, 8, cv::BORDER_CONSTANT, cv::Scalar(0));
            keep(out);
        });
        peer("cv_roi_copyTo", Sheet::Random30, t, wideImage, [](const cv::Mat& in) {
            cv::Mat out;
            in(cv::Rect(1, 1, in.cols - 2, in.rows - 2)).copyTo(out);
            keep(out);
        });
        peer("cv_transpose", Sheet::Random30, t, wideImage, [](const cv::Mat& in) {
            cv::Mat out;
            cv::transpose(in, out);
            keep(out);
        });
        peer("cv_flip_cols", Sheet::Random30, t, wideImage, [](const cv::Mat& in) {
            cv::Mat out;
            cv::flip(in, out, 1);
            keep(out);
        });
        peer("cv_warpAffine_30deg", Sheet::Random30, t, wideImage, [](const cv::Mat& in) {
            const cv::Point2f centre(static_cast<float>(in.cols) / 2, static_cast<float>(in.rows) / 2);
            const cv::Mat turn = cv::getRotationMatrix2D(centre, 30.0, 1.0);
            cv::Mat out;
            cv::warpAffine(in, out, turn, in.size(), cv::INTER_NEAREST);
            keep(out);
        });
        peer("cv_erode_1x15_15x1", Sheet::Random30, t, binaryImage, [](const cv::Mat& in) {
            cv::Mat across, out;
            cv::erode(in, across, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(15, 1)));
            cv::erode(across, out, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, 15)));
            keep(out);
        });
        peer("cv_dilate_3x3", Sheet::Random30, t, binaryImage, [](const cv::Mat& in) {
            cv::Mat out;
            cv::dilate(in, out, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
            keep(out);
        });
        for (Sheet s : {Sheet::Noise30, Sheet::Noise60, Sheet::Sparse})
            peer("cv_connectedComponents", s, t, binaryImage, [](const cv::Mat& in) {
                cv::Mat labels;
                benchmark::DoNotOptimize(cv::connectedComponents(in, labels, 8, CV_32S));
                keep(labels);
            });
    }
    // The plain loop a caller would write for a selection, as a floor.
    for (Sheet s : {Sheet::Noise30, Sheet::Noise60})
        restored("naive_selectMask", s, kSide, [](ZEL::CellmapPtr& g) {
            const std::uint64_t m = 0x00FF00FF00FF00FFu;
            for (auto it = g->cellBegin(); it != g->cellEnd(); ++it)
                if ((it->val() & m) == 0) *it = ZEL::Cell();
        });
    return true;
}();

}  // namespace
}  // namespace zelbench
