/*
 * Turns an output path and a codec name into an OutputFormat by looking the extension up in one
 * table of containers. chooseOutputFormat rejects unknown codec names first, handles .png apart,
 * and then checks the codec against the row the extension selects. The table also supplies the
 * extensions and the per-container codecs listed in error messages, so a new row appears there by
 * itself. A new codec, in contrast, has to be added to each switch and name list by hand.
 */
#include "headless/media/OutputFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace ffglhost {
namespace {

// defaultCodec has to be in codecs as well: "auto" takes it without looking at the list.
struct Container {
    const char* extension;
    const char* muxer;
    VideoCodec defaultCodec;
    std::vector<VideoCodec> codecs;
};

// Built on the first call and kept until the program ends, so the reference stays valid.
// Extensions may share a muxer, as .mp4 and .m4v do.
const std::vector<Container>& containers() {
    static const std::vector<Container> table = {
        {".mp4", "mp4", VideoCodec::H264, {VideoCodec::H264, VideoCodec::H264Lossless}},
        {".m4v", "mp4", VideoCodec::H264, {VideoCodec::H264, VideoCodec::H264Lossless}},
        {".mov", "mov", VideoCodec::ProRes4444,
         {VideoCodec::ProRes4444, VideoCodec::QtAnimation, VideoCodec::H264, VideoCodec::H264Lossless}},
        {".mkv", "matroska", VideoCodec::H264,
         {VideoCodec::H264, VideoCodec::H264Lossless, VideoCodec::ProRes4444, VideoCodec::Vp9}},
        {".webm", "webm", VideoCodec::Vp9, {VideoCodec::Vp9}},
    };
    return table;
}

// The reverse of videoCodecName; the two must use the same spellings. "auto" and "png" name no
// codec and give false, with codec left as it was.
bool codecFromName(const std::string& name, VideoCodec& codec) {
    if (name == "h264") codec = VideoCodec::H264;
    else if (name == "h264-lossless") codec = VideoCodec::H264Lossless;
    else if (name == "prores") codec = VideoCodec::ProRes4444;
    else if (name == "qtrle") codec = VideoCodec::QtAnimation;
    else if (name == "vp9") codec = VideoCodec::Vp9;
    else return false;
    return true;
}

std::string validExtensions() {
    std::string list = ".png (PNG sequence)";
    for (const auto& container : containers()) list += std::string(", ") + container.extension;
    return list;
}

}  // namespace

std::string fileExtension(const std::string& path) {
    std::string extension = std::filesystem::u8path(path).extension().u8string();
    // Taken as unsigned char because tolower is undefined for negative values, which UTF-8 bytes
    // above 127 are where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

const char* videoCodecName(VideoCodec codec) {
    switch (codec) {
        case VideoCodec::H264: return "h264";
        case VideoCodec::H264Lossless: return "h264-lossless";
        case VideoCodec::ProRes4444: return "prores";
        case VideoCodec::QtAnimation: return "qtrle";
        case VideoCodec::Vp9: return "vp9";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

std::string describeOutputFormat(const OutputFormat& format) {
    if (format.kind == OutputKind::PngSequence) return "PNG sequence with alpha";
    std::string text;
    switch (format.codec) {
        case VideoCodec::H264: text = "H.264 (opaque)"; break;
        case VideoCodec::H264Lossless: text = "lossless H.264 (opaque)"; break;
        case VideoCodec::ProRes4444: text = "ProRes 4444 with alpha"; break;
        case VideoCodec::QtAnimation: text = "QuickTime Animation with alpha"; break;
        case VideoCodec::Vp9: text = "VP9 with alpha"; break;
    }
    return text + " in " + format.muxer;
}

// Use format only after true: a failure past the extension match leaves the container's muxer and
// a codec in it.
bool chooseOutputFormat(const std::string& path, const std::string& codecName, OutputFormat& format,
                        std::string& error) {
    const std::string extension = fileExtension(path);
    const std::string codecs = "auto, png, h264, h264-lossless, prores, qtrle, vp9";
    if (codecName != "auto" && codecName != "png") {
        // Only the verdict matters here. Testing the name before the extension means a misspelt
        // codec is reported as such, whatever the path looks like.
        VideoCodec unused;
        if (!codecFromName(codecName, unused)) {
            error = "unknown codec \"" + codecName + "\"; valid codecs: " + codecs;
            return false;
        }
    }
    if (extension == ".png") {
        if (codecName != "auto" && codecName != "png") {
            error = "output " + path + " is a PNG sequence; --codec " + codecName + " needs a video file (" +
                    validExtensions() + ")";
            return false;
        }
        // The defaults describe a PNG sequence with alpha, so this also clears anything format
        // held before.
        format = OutputFormat{};
        return true;
    }
    for (const auto& container : containers()) {
        if (extension != container.extension) continue;
        format.kind = OutputKind::Video;
        format.muxer = container.muxer;
        format.codec = container.defaultCodec;
        if (codecName == "png") {
            error = "--codec png writes a PNG sequence: give an output ending in .png";
            return false;
        }
        if (codecName != "auto") {
            // The result can be ignored, since the name was already accepted above.
            codecFromName(codecName, format.codec);
            if (std::find(container.codecs.begin(), container.codecs.end(), format.codec) == container.codecs.end()) {
                std::string allowed;
                for (VideoCodec codec : container.codecs) allowed += (allowed.empty() ? "" : ", ") + std::string(videoCodecName(codec));
                error = "codec " + codecName + " cannot go in a " + extension + " file; valid codecs there: " + allowed;
                return false;
            }
        }
        // Follows the final codec, not the container: clip.mov keeps alpha with "auto" (ProRes
        // 4444) but not with "h264".
        format.keepsAlpha = format.codec != VideoCodec::H264 && format.codec != VideoCodec::H264Lossless;
        return true;
    }
    error = "cannot tell how to write \"" + path + "\" from its extension; valid extensions: " + validExtensions();
    return false;
}

}  // namespace ffglhost
