// The first input's sound through a render: a crafted clip (25 fps, 48 kHz) whose sound is a
// click at the start of every frame, a 10 ms burst of 1 kHz whose amplitude grows with the
// frame's number, goes through the pass-through plug-in. The output's sound must last as long
// as the frames rendered (within one frame), each click must start where its frame starts and
// be the click of that frame (its amplitude), also when -n cuts the clip; --no-audio and a
// changed --fps leave it out; WebM and QuickTime get a codec their container takes. Pictures
// and sequences say nothing about sound.
#include "RenderToolSupport.h"

#include <cmath>
#include <cstring>

using namespace headless_tests;

namespace {

constexpr int kRate = 48000;
constexpr int kSamplesPerFrame = kRate / 25;
constexpr int kClipFrames = 10;
constexpr int kClickSamples = 480;

float clickAmplitude(int frame) { return 0.2f + 0.07f * float(frame); }

// The first audio stream as mono 48 kHz samples (none when there is no audio stream).
std::vector<float> decodeSound(const std::string& path) {
    std::string error;
    auto ffmpeg = ffglhost::ChildProcess::start({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:a:0",
                                                 "-ac", "1", "-ar", std::to_string(kRate), "-f", "f32le", "-"},
                                                ffglhost::readingItsOutput(), error);
    if (!ffmpeg) return {};
    const std::string bytes = ffmpeg->readAll();
    ffmpeg->wait();
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

std::string soundCodec(const std::string& path) {
    std::string error;
    auto ffprobe = ffglhost::ChildProcess::start({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                                  "stream=codec_name", "-of", "default=nw=1:nk=1", path},
                                                 ffglhost::readingItsOutput(), error);
    if (!ffprobe) return "";
    std::string codec = ffprobe->readAll();
    ffprobe->wait();
    while (!codec.empty() && (codec.back() == '\n' || codec.back() == '\r')) codec.pop_back();
    return codec;
}

class AudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!ffglhost::programAvailable("ffmpeg")) return;
        folder_ = new ScratchFolder;
        const std::string clicks = "if(lt(mod(n\\," + std::to_string(kSamplesPerFrame) + ")\\," +
                                   std::to_string(kClickSamples) + ")\\,(0.2+0.07*floor(n/" +
                                   std::to_string(kSamplesPerFrame) + "))*sin(2*PI*1000*t)\\,0)";
        const std::string seconds = std::to_string(double(kClipFrames) / 25.0);
        std::string error;
        auto ffmpeg = ffglhost::ChildProcess::start(
            {"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", "testsrc=size=32x18:rate=25:duration=" + seconds,
             "-f", "lavfi", "-i", "aevalsrc=" + clicks + ":s=" + std::to_string(kRate) + ":d=" + seconds, "-c:v",
             "ffv1", "-c:a", "pcm_s16le", clip()},
            ffglhost::feedingItsInput(), error);
        if (ffmpeg) ffmpeg->wait();
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        std::string reason;
        if (!headless::GlContext::createEgl(reason)) GTEST_SKIP() << "no OpenGL 4.1 context available: " << reason;
        if (!folder_) GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(std::filesystem::exists(clip()));
    }

    static std::string clip() { return folder_->file("clicks.mkv"); }
    static std::string output(const std::string& name) { return folder_->file(name); }

    static ToolRun render(const std::string& out, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {"--gl", "egl", "render", passthroughPluginPath(), "-i", clip(), "-o", out};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runFfglhost(arguments);
    }

    // Every one of `frames` clicks starts where its frame starts and has its frame's amplitude;
    // between clicks it is quiet.
    static void expectClicks(const std::vector<float>& sound, int frames) {
        ASSERT_GE(int(sound.size()), (frames - 1) * kSamplesPerFrame + kClickSamples);
        for (int frame = 0; frame < frames; ++frame) {
            const int start = frame * kSamplesPerFrame;
            const float amplitude = clickAmplitude(frame);
            int onset = -1;
            float peak = 0.0f;
            for (int i = std::max(0, start - kSamplesPerFrame / 4); i < start + kClickSamples; ++i) {
                if (onset < 0 && std::fabs(sound[i]) > amplitude / 2) onset = i;
                if (i >= start) peak = std::max(peak, std::fabs(sound[i]));
            }
            // The burst's sine first passes half its height 4 samples in.
            EXPECT_NEAR(onset, start + 4, 48) << "click of frame " << frame;
            EXPECT_NEAR(peak, amplitude, 0.03) << "click of frame " << frame;
            float quiet = 0.0f;
            for (int i = start + 3 * kClickSamples / 2; i < std::min<int>(start + kSamplesPerFrame - 240, int(sound.size())); ++i)
                quiet = std::max(quiet, std::fabs(sound[i]));
            EXPECT_LT(quiet, 0.05f) << "after the click of frame " << frame;
        }
    }

    static ScratchFolder* folder_;
};

ScratchFolder* AudioTest::folder_ = nullptr;

TEST_F(AudioTest, AnMp4KeepsTheSoundWithEveryClickOnItsFrame) {
    const ToolRun run = render(output("whole.mp4"));
    ASSERT_EQ(run.exitCode, 0) << run.all();
    EXPECT_NE(run.output.find("sound re-encoded from pcm_s16le to aac"), std::string::npos) << run.output;
    EXPECT_EQ(soundCodec(output("whole.mp4")), "aac");
    const std::vector<float> sound = decodeSound(output("whole.mp4"));
    EXPECT_NEAR(double(sound.size()) / kRate, kClipFrames / 25.0, 1.0 / 25.0);
    expectClicks(sound, kClipFrames);
}

TEST_F(AudioTest, FramesCutTheSoundToThem) {
    const ToolRun run = render(output("cut.mp4"), {"-n", "6"});
    ASSERT_EQ(run.exitCode, 0) << run.all();
    const std::vector<float> sound = decodeSound(output("cut.mp4"));
    EXPECT_NEAR(double(sound.size()) / kRate, 6 / 25.0, 1.0 / 25.0);
    expectClicks(sound, 6);
    float after = 0.0f;  // frame 6's click is gone
    for (std::size_t i = 6 * kSamplesPerFrame; i < sound.size(); ++i) after = std::max(after, std::fabs(sound[i]));
    EXPECT_LT(after, 0.05f);
}

struct ContainerCase {
    const char* output;
    std::vector<std::string> codecs;  // what the container may get
};

TEST_F(AudioTest, WebmAndQuickTimeGetACodecTheyTake) {
    const ContainerCase cases[] = {{"clip.webm", {"opus", "vorbis"}}, {"clip.mov", {"pcm_s16le", "aac"}}};
    for (const auto& container : cases) {
        const ToolRun run = render(output(container.output), {"-n", "4"});
        ASSERT_EQ(run.exitCode, 0) << run.all();
        const std::string codec = soundCodec(output(container.output));
        EXPECT_NE(std::find(container.codecs.begin(), container.codecs.end(), codec), container.codecs.end())
            << container.output << " got " << codec;
        EXPECT_NEAR(double(decodeSound(output(container.output)).size()) / kRate, 4 / 25.0, 1.0 / 25.0);
    }
}

TEST_F(AudioTest, NoAudioAndAnotherRateLeaveItOutAndSaySo) {
    const ToolRun silent = render(output("silent.mp4"), {"-n", "3", "--no-audio"});
    ASSERT_EQ(silent.exitCode, 0) << silent.all();
    EXPECT_EQ(soundCodec(output("silent.mp4")), "");
    EXPECT_NE(silent.output.find("no sound (--no-audio)"), std::string::npos) << silent.output;

    const ToolRun faster = render(output("faster.mp4"), {"-n", "3", "--fps", "30"});
    ASSERT_EQ(faster.exitCode, 0) << faster.all();
    EXPECT_EQ(soundCodec(output("faster.mp4")), "");
    EXPECT_NE(faster.errors.find("sound dropped: --fps 30 differs from the input's 25 fps"), std::string::npos)
        << faster.errors;
}

TEST_F(AudioTest, SequencesAndPicturesSayNothingAboutSound) {
    const ToolRun sequence = render(output("frame_%04d.png"), {"-n", "2"});
    ASSERT_EQ(sequence.exitCode, 0) << sequence.all();
    EXPECT_EQ(sequence.all().find("sound"), std::string::npos) << sequence.all();
    std::string error;
    ASSERT_TRUE(headless::savePng(output("still.png"), gradientImage(32, 18), error)) << error;
    const ToolRun still = runFfglhost({"--gl", "egl", "render", passthroughPluginPath(), "-i", output("still.png"), "-o",
                                       output("still.mp4"), "-n", "2"});
    ASSERT_EQ(still.exitCode, 0) << still.all();
    EXPECT_EQ(still.all().find("sound"), std::string::npos) << still.all();
    EXPECT_EQ(soundCodec(output("still.mp4")), "");
}

}  // namespace
