/*
 * Works out the numbers behind the colour passes in plain arithmetic, without GL. Format names
 * become plane layouts and stream tags become a VideoColour, from which the two matrix functions
 * derive opposite conversions out of the same luma weights. They differ in units: yuvToRgbMatrix()
 * takes normalized texture values and gives RGB from 0 to 1, while rgbToYuvMatrix() takes such RGB
 * and gives 8-bit sample values. Sums are done in double and narrowed to float at the end.
 */
#include "headless/media/VideoColour.h"

#include <cmath>

namespace ffglhost {
namespace {

struct LumaWeights {
    double red, blue;
    // Derived so that the three weights sum to 1 and white gets full luma; for BT.709 it is 1 -
    // 0.2126 - 0.0722 = 0.7152.
    double green() const { return 1.0 - red - blue; }
};

LumaWeights lumaWeights(ColourMatrix matrix) {
    switch (matrix) {
        case ColourMatrix::Bt709: return {0.2126, 0.0722};
        case ColourMatrix::Bt2020: return {0.2627, 0.0593};
        case ColourMatrix::Bt601: break;
    }
    // BT.601's weights, reached through the break above; placed after the switch, the return also
    // covers a value outside the enumerators.
    return {0.299, 0.114};
}

// Searching backwards from position 0 can only match at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Rows of an affine map as a column-major 4x4 matrix; the last row is (0, 0, 0, 1) when
// `affine`, else zero.
std::array<float, 16> columnMajor(const double rows[3][4], bool affine) {
    std::array<float, 16> m{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) m[column * 4 + row] = float(rows[row][column]);
    if (affine) m[15] = 1.0f;
    return m;
}

}  // namespace

// Planes lie in the order Y, Cb, Cr, alpha with no padding between rows or planes. With one byte a
// sample, 1920x1080 luma and 960x540 chroma give 0, 2073600, 2592000 and 3110400. The fourth
// offset is computed even without alpha.
std::array<std::size_t, 4> PlanarLayout::planeOffsets(std::uint32_t width, std::uint32_t height) const {
    const std::size_t luma = std::size_t(width) * height * bytesPerSample();
    const std::size_t chroma = std::size_t(chromaWidth(width)) * chromaHeight(height) * bytesPerSample();
    return {0, luma, luma + chroma, luma + 2 * chroma};
}

std::size_t PlanarLayout::frameBytes(std::uint32_t width, std::uint32_t height) const {
    const auto offsets = planeOffsets(width, height);
    // The alpha offset is also the end of Cr, so it is the whole size when there is no alpha; an
    // alpha plane adds as much as Y.
    return offsets[3] + (hasAlpha ? std::size_t(width) * height * bytesPerSample() : 0);
}

// Names must match the table exactly, and any other gives nullopt. A shift of 1 means chroma is
// halved in that direction. The yuvj names share their yuv twins' layouts; their full range is
// dealt with in decodingColour().
std::optional<PlanarLayout> planarLayoutFor(const std::string& pixelFormat) {
    struct Known {
        const char* name;
        int bits, shiftX, shiftY;
        bool alpha;
    };
    static const Known known[] = {
        {"yuv420p", 8, 1, 1, false},      {"yuvj420p", 8, 1, 1, false},    {"yuv422p", 8, 1, 0, false},
        {"yuvj422p", 8, 1, 0, false},     {"yuv444p", 8, 0, 0, false},     {"yuvj444p", 8, 0, 0, false},
        {"yuv420p10le", 10, 1, 1, false}, {"yuv422p10le", 10, 1, 0, false}, {"yuv444p10le", 10, 0, 0, false},
        {"yuva420p", 8, 1, 1, true},      {"yuva422p", 8, 1, 0, true},     {"yuva444p", 8, 0, 0, true},
        {"yuva420p10le", 10, 1, 1, true}, {"yuva422p10le", 10, 1, 0, true}, {"yuva444p10le", 10, 0, 0, true},
        {"yuv420p12le", 12, 1, 1, false}, {"yuv422p12le", 12, 1, 0, false}, {"yuv444p12le", 12, 0, 0, false},
        {"yuva422p12le", 12, 1, 0, true}, {"yuva444p12le", 12, 0, 0, true},
    };
    for (const auto& format : known)
        if (pixelFormat == format.name)
            return PlanarLayout{pixelFormat, format.bits, format.shiftX, format.shiftY, format.alpha};
    return std::nullopt;
}

// A missing or unknown matrix tag is taken as BT.601, but a tag that names some other matrix gives
// nullopt rather than wrong colours.
std::optional<VideoColour> decodingColour(const std::string& colourSpace, const std::string& colourRange,
                                          const std::string& primaries, const std::string& transfer,
                                          const std::string& pixelFormat) {
    VideoColour colour;
    if (colourSpace == "bt709")
        colour.matrix = ColourMatrix::Bt709;
    else if (colourSpace == "bt2020nc")
        colour.matrix = ColourMatrix::Bt2020;
    else if (colourSpace.empty() || colourSpace == "unknown" || colourSpace == "smpte170m" || colourSpace == "bt470bg")
        colour.matrix = ColourMatrix::Bt601;
    else
        return std::nullopt;
    // An explicit tag wins over the format's name: yuvj420p with no range is full, yuvj420p tagged
    // tv is limited, and yuv420p is full only when tagged pc.
    colour.range = colourRange == "pc" || (colourRange != "tv" && startsWith(pixelFormat, "yuvj")) ? ColourRange::Full
                                                                                                 : ColourRange::Limited;
    // An unknown tag and an absent one both end up as an empty string.
    const auto known = [](const std::string& tag) { return tag == "unknown" ? std::string() : tag; };
    colour.primaries = known(primaries);
    colour.transfer = known(transfer);
    return colour;
}

// decodingColour() maps each of these tags back to the same matrix.
const char* matrixTag(ColourMatrix matrix) {
    switch (matrix) {
        case ColourMatrix::Bt709: return "bt709";
        case ColourMatrix::Bt2020: return "bt2020nc";
        case ColourMatrix::Bt601: break;
    }
    return "smpte170m";
}

// Differs from matrixTag() for BT.2020 and BT.601, so the two are not interchangeable.
const char* matrixScaleName(ColourMatrix matrix) {
    switch (matrix) {
        case ColourMatrix::Bt709: return "bt709";
        case ColourMatrix::Bt2020: return "bt2020";
        case ColourMatrix::Bt601: break;
    }
    return "bt601";
}

const char* rangeTag(ColourRange range) { return range == ColourRange::Full ? "pc" : "tv"; }

std::array<float, 16> yuvToRgbMatrix(const VideoColour& colour, int bitsPerSample) {
    const LumaWeights k = lumaWeights(colour.matrix);
    const double textureScale = bitsPerSample > 8 ? 65535.0 : 255.0;  // texture value -> sample
    const double step = std::ldexp(1.0, bitsPerSample - 8);           // one 8-bit step in samples
    double lumaGain, lumaOffset, chromaGain, chromaOffset;            // sample -> Y' and Pb/Pr
    if (colour.range == ColourRange::Full) {
        // For full range, 8-bit samples are divided by 255 and 10-bit ones by 1023; neutral chroma
        // is the sample 128 or 512.
        const double top = std::ldexp(1.0, bitsPerSample) - 1.0;
        lumaGain = chromaGain = textureScale / top;
        lumaOffset = 0.0;
        chromaOffset = -std::ldexp(1.0, bitsPerSample - 1) / top;
    } else {
        // Limited-range 10-bit has a step of 4, so white is sample 940: 940 / 876 - 16 / 219 = 1,
        // and black, 64, gives 0. The step cancels out of the offsets, which are therefore the
        // same at each depth.
        lumaGain = textureScale / (219.0 * step);
        lumaOffset = -16.0 / 219.0;
        chromaGain = textureScale / (224.0 * step);
        chromaOffset = -128.0 / 224.0;
    }
    // R = Y' + a Pr, G = Y' - b Pb - c Pr, B = Y' + d Pb.
    const double a = 2.0 * (1.0 - k.red), d = 2.0 * (1.0 - k.blue);
    const double b = d * k.blue / k.green(), c = a * k.red / k.green();
    // The chroma offsets are multiplied through into the fourth column, so one matrix product does
    // the whole conversion. At neutral chroma, gain and offset cancel and R = G = B = Y'.
    const double rows[3][4] = {
        {lumaGain, 0.0, a * chromaGain, lumaOffset + a * chromaOffset},
        {lumaGain, -b * chromaGain, -c * chromaGain, lumaOffset - (b + c) * chromaOffset},
        {lumaGain, d * chromaGain, 0.0, lumaOffset + d * chromaOffset},
    };
    return columnMajor(rows, true);
}

// In limited range white gives Y = 219 + 16 = 235. The weights in each chroma row sum to zero, so
// greys give exactly 128, and pure blue gives Cb = 224 / 2 + 128 = 240.
std::array<float, 16> rgbToYuvMatrix(const VideoColour& colour) {
    const LumaWeights k = lumaWeights(colour.matrix);
    const bool full = colour.range == ColourRange::Full;
    const double lumaScale = full ? 255.0 : 219.0, lumaOffset = full ? 0.0 : 16.0;
    const double chromaScale = full ? 255.0 : 224.0;
    // Pb = (B - Y') / (2 (1 - Kb)), Pr = (R - Y') / (2 (1 - Kr)).
    const double pb = 1.0 / (2.0 * (1.0 - k.blue)), pr = 1.0 / (2.0 * (1.0 - k.red));
    const double rows[3][4] = {
        {lumaScale * k.red, lumaScale * k.green(), lumaScale * k.blue, lumaOffset},
        {-chromaScale * pb * k.red, -chromaScale * pb * k.green(), chromaScale * pb * (1.0 - k.blue), 128.0},
        {chromaScale * pr * (1.0 - k.red), -chromaScale * pr * k.green(), -chromaScale * pr * k.blue, 128.0},
    };
    return columnMajor(rows, false);
}

std::array<float, 8> chromaHalvingWeights() {
    // ffmpeg's bicubic is the Keys cubic with a = -0.6 (its default C parameter), stretched by
    // two when halving. Tap i lies |i - 3.5| picture rows from the chroma row's centre.
    const auto cubic = [](double t) {
        const double c = 0.6;
        t = std::fabs(t);
        if (t < 1.0) return (2.0 - c) * t * t * t - (3.0 - c) * t * t + 1.0;
        if (t < 2.0) return -c * t * t * t + 5.0 * c * t * t - 8.0 * c * t + 4.0 * c;
        return 0.0;
    };
    std::array<double, 8> raw{};
    double sum = 0.0;
    for (int i = 0; i < 8; ++i) sum += raw[i] = cubic((i - 3.5) / 2.0);
    std::array<float, 8> weights{};
    // Dividing by the sum makes the weights add up to 1, so an area of flat colour keeps its
    // value.
    for (int i = 0; i < 8; ++i) weights[i] = float(raw[i] / sum);
    return weights;
}

}  // namespace ffglhost
