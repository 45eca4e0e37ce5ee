// How a video's pixels are stored when they are not RGBA: the planar YUV layouts the render
// tool moves through its pipes as they are (converting colour in GL rather than in ffmpeg), and
// the colour description (matrix, range, tags) that turns their samples into RGB and back.
//
// Samples are what ffmpeg's rawvideo carries: planes one after another (Y, Cb, Cr, then alpha),
// rows top-down, tightly packed; 8-bit samples in bytes, 10- and 12-bit ones in little-endian
// 16-bit words holding 0..1023 or 0..4095.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ffglhost {

// How colour goes between the pipes and the plug-in: Planar moves a video's own YUV planes and
// converts in GL where the format allows; Rgba has ffmpeg convert to and from RGBA; Auto (the
// default) is Planar on a GPU and Rgba on a software rasterizer, where a GL pass costs more
// than ffmpeg's converters (docs/ffglhost.md, "Colour"; measured in docs/benchmarks.md).
enum class ColourPath { Auto, Planar, Rgba };

struct PlanarLayout {
    std::string pixelFormat;     // ffmpeg's name: "yuv420p", "yuva444p10le"...
    int bitsPerSample = 8;       // 8, 10 or 12
    int chromaShiftX = 1;        // chroma width = luma width >> shift (rounded up)
    int chromaShiftY = 1;
    bool hasAlpha = false;

    std::size_t bytesPerSample() const { return bitsPerSample > 8 ? 2 : 1; }
    std::uint32_t chromaWidth(std::uint32_t width) const { return (width + (1u << chromaShiftX) - 1) >> chromaShiftX; }
    std::uint32_t chromaHeight(std::uint32_t height) const {
        return (height + (1u << chromaShiftY) - 1) >> chromaShiftY;
    }
    // Byte offsets of the Y, Cb, Cr and alpha planes in one frame, and the frame's size.
    std::array<std::size_t, 4> planeOffsets(std::uint32_t width, std::uint32_t height) const;
    std::size_t frameBytes(std::uint32_t width, std::uint32_t height) const;
    // Whether every plane's rows divide into texels of four samples, as the GL conversion
    // takes them.
    bool fitsFourSampleTexels(std::uint32_t width) const { return width % 4 == 0 && chromaWidth(width) % 4 == 0; }
};

// The layouts converted in GL; none for every other pixel format (RGB, packed YUV, 12-bit,
// Bayer...), which keep the RGBA path. "yuvj…" formats are their "yuv…" layout at full range.
std::optional<PlanarLayout> planarLayoutFor(const std::string& pixelFormat);

enum class ColourMatrix { Bt601, Bt709, Bt2020 };
enum class ColourRange { Limited, Full };

struct VideoColour {
    ColourMatrix matrix = ColourMatrix::Bt601;
    ColourRange range = ColourRange::Limited;
    std::string primaries;   // ffmpeg's tag names as ffprobe gives them; empty when unknown
    std::string transfer;
};

// The colour ffmpeg itself uses to decode a stream with these ffprobe fields: the tagged
// matrix (BT.601 when untagged) and range (full for "pc" or a yuvj format, else limited).
// None for matrices converted here in no way ffmpeg would (constant-luminance BT.2020,
// SMPTE 240M, YCgCo...): those keep the RGBA path.
std::optional<VideoColour> decodingColour(const std::string& colourSpace, const std::string& colourRange,
                                          const std::string& primaries, const std::string& transfer,
                                          const std::string& pixelFormat);

// ffmpeg's names for a matrix as a stream tag ("smpte170m", "bt709", "bt2020nc") and as the
// scale filter's out_color_matrix ("bt601", "bt709", "bt2020"); a range as a tag ("tv", "pc").
const char* matrixTag(ColourMatrix matrix);
const char* matrixScaleName(ColourMatrix matrix);
const char* rangeTag(ColourRange range);

// Column-major 4x4 matrices for GL. yuvToRgb takes (Y, Cb, Cr, 1) as a texture returns them
// (sample / 255 for 8 bits; sample / 65535 for 10 or 12 bits in 16-bit words) to RGB in 0..1
// (unclamped). rgbToYuv takes (R, G, B, 1) in 0..1 to 8-bit sample values (Y, Cb, Cr, 0) in
// 0..255 units, unrounded.
std::array<float, 16> yuvToRgbMatrix(const VideoColour& colour, int bitsPerSample);
std::array<float, 16> rgbToYuvMatrix(const VideoColour& colour);

// The weights ffmpeg's default (bicubic) scaler gives the eight picture rows around each
// chroma row when it halves chroma vertically: rows 2k-3 .. 2k+4 for chroma row k, whose centre
// lies between picture rows 2k and 2k+1. They sum to 1.
std::array<float, 8> chromaHalvingWeights();

}  // namespace ffglhost
