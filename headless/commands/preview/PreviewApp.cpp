// `ffglhost preview` on Linux: the window's loop. Each turn: events, keys and the script's
// next actions; a new frame from the plug-in when the clock has moved on (or something
// changed while paused); then the view and the panel.
//
// [SECTION] Saving pictures and recording
// [SECTION] Actions (shared by keys, buttons and the script)
// [SECTION] The panel
// [SECTION] The loop
#include "headless/commands/preview/PreviewCommand.h"

#include "headless/commands/preview/logic/ColourGroups.h"
#include "headless/commands/preview/logic/FrameClock.h"
#include "headless/commands/preview/logic/InputName.h"
#include "headless/commands/preview/ParameterPanel.h"
#include "headless/commands/preview/PreviewPlayback.h"
#include "headless/commands/preview/logic/PreviewScript.h"
#include "headless/commands/preview/PreviewWindow.h"
#include "headless/commands/preview/ViewCompositor.h"
#include "headless/core/TrimmedText.h"
#include "headless/media/FrameSink.h"
#include "headless/media/ImageIO.h"
#include "headless/media/OutputFormat.h"
#include "headless/os/InterruptFlag.h"
#include "headless/session/ExitStatus.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

namespace ffglhost {
namespace preview {
namespace {

// In window units, as ImGui counts them; drawView multiplies it by the framebuffer scale to get
// pixels.
constexpr float kPanelWidth = 400.0f;
// A 1920x1080 input would ask for a window of 2336x1096 with the panel and margins, and gets
// 1600x1000.
constexpr int kMostWindowWidth = 1600, kMostWindowHeight = 1000;
// A 320x240 input would ask for 736x256 and gets 900x560, which leaves room for the panel's
// controls.
constexpr int kLeastWindowWidth = 900, kLeastWindowHeight = 560;

enum class ViewMode { Output, Input, SideBySide };

// Writes a PNG under a name that is free, and never over a file that appeared meanwhile: the
// picture goes to a temporary name and is linked to the final one, which fails if it exists.
bool savePictureAsNewFile(const std::string& wantedPath, const headless::Image& picture, std::string& written,
                          std::string& error) {
    // Each turn looks for a free name again, because another program may take the one just found
    // before the link is made. The bound keeps this from going on for ever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::error_code ignored;
        // The wanted name is tried as it stands on the first turn only; if it is taken then or
        // turns out to be taken at the link, numbered names follow.
        const std::string path = attempt == 0 && !std::filesystem::exists(std::filesystem::u8path(wantedPath), ignored)
                                     ? wantedPath
                                     : firstFreeNumberedPath(wantedPath);
        // Beside the final path, since a hard link cannot cross file systems, and with the process
        // number in it so that two previews saving at once do not share a temporary file.
        const std::string temporary = path + ".part" + std::to_string(::getpid()) + ".png";
        if (!headless::savePng(temporary, picture, error)) return false;
        // link refuses an existing target, where rename would replace it. The temporary name is
        // removed whether or not the link was made; the picture lives on under the final name.
        const int linked = ::link(temporary.c_str(), path.c_str());
        ::unlink(temporary.c_str());
        if (linked == 0) {
            written = path;
            return true;
        }
        if (errno != EEXIST) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    error = "cannot find a free name beside " + wantedPath;
    return false;
}

// Keys, buttons and the script share one set of actions. These do not render: they move the clock,
// queue changes or set frameWanted_ and stepsLeft_, and advanceFrame turns that into at most one
// rendered frame in each pass of the loop. window_ is null until open succeeds and clock_ until
// startPlayback, so the actions that use them must not run earlier.
class PreviewApp {
public:
    explicit PreviewApp(const PreviewOptions& options) : options_(options), playback_(options) {}
    int run();

private:
    // ---------------------------------------------------------------- [SECTION] Saving pictures and recording
    void savePicture(const std::string& path);
    void startRecording();
    void recordFrame();
    void finishRecording();

    // ---------------------------------------------------------------- [SECTION] Actions
    void togglePlay();
    void play();
    void pause();
    void step(std::uint64_t frames);
    void setParameter(const std::string& setting, const std::string& where);
    void pickColour(const std::string& setting, const std::string& where);
    void pressEvent(const std::string& name, const std::string& where);
    void resetParameter(const std::string& name, const std::string& where);
    void resetAll();
    void copyCommand();
    void printPanel();
    void printValues();
    void reportFailure(const std::string& message);
    void applyPanelChanges(std::size_t plugin, const std::vector<PanelChange>& changes);

    // ---------------------------------------------------------------- [SECTION] The panel
    void drawPanel();
    void drawParameterPanels();
    void drawPanelHeading();
    void drawTransport();
    void drawViewChoices();
    void drawOutputButtons();
    void drawView();

    // ---------------------------------------------------------------- [SECTION] The loop
    bool open();
    void startPlayback();
    void runWindowFrame();
    void saveScreenshot(const std::string& path);
    void handleKeys();
    // Runs the script's actions that are due; false when it waits (for time or a frame).
    void runScript();
    void advanceFrame();

    PreviewOptions options_;
    PreviewPlayback playback_;
    std::unique_ptr<PreviewWindow> window_;
    std::unique_ptr<FrameClock> clock_;
    // Filled in chain order by startPlayback, so a plug-in's position in the chain is its index
    // here too; empty if the plug-in did not start.
    std::vector<ParameterPanel> panels_;  // one per plug-in of the chain
    ViewCompositor compositor_;
    // While this is set no frame is rendered, and play, step and recording are refused; nothing
    // clears it, so the first failure ends playback for good.
    std::string failure_;  // shown in the window
    int failureStatus_ = kFailedExitStatus;  // the exit status when failure_ is set
    bool loop_ = true;
    bool frameWanted_ = true;  // paused: render the frame on show again
    ViewMode view_ = ViewMode::Output;
    bool fit_ = true;
    bool checkerboard_ = true;
    std::string lastCommand_;
    std::string lastMessage_;

    struct Recording {
        std::unique_ptr<FrameSink> sink;
        std::string path;
        // Frame n of the recording, counted from 0, shows position firstPosition + n.
        std::uint64_t firstPosition = 0;
        std::uint64_t frames = 0;
        std::uint64_t total = 0;
        // Sets the pace: frame n is not rendered before startWall + n / fps.
        double startWall = 0.0;
        bool wasPlaying = false;
    };
    // Non-null means a recording is running, which play, pause, step and the script all check.
    // Resetting it without finishing the sink throws the unfinished file away.
    std::unique_ptr<Recording> recording_;

    std::vector<ScriptAction> script_;
    // Index of the next script action to run; equal to the script's size once all have been taken.
    std::size_t nextAction_ = 0;
    // Wall clock time at which a script's wait ends; negative when none is running.
    double waitUntil_ = -1.0;
    // Steps asked for and not yet rendered; advanceFrame takes one off in each pass.
    std::uint64_t stepsLeft_ = 0;
    // Path of a screenshot the script asked for, kept until the window has been drawn in the same
    // pass; empty for none.
    std::string screenshotWanted_;
};

// ---------------------------------------------------------------- [SECTION] Saving pictures and recording

void PreviewApp::savePicture(const std::string& path) {
    if (!playback_.hasFrame()) return;
    // Keys and the button pass an empty path and get a name derived from the input; a script may
    // name the file itself.
    const std::string wanted = path.empty() ? firstFreeNumberedPath(besideInput(playback_.namingInputs(), "-preview", ".png")) : path;
    std::string written, error;
    if (!savePictureAsNewFile(wanted, playback_.outputPicture(), written, error)) {
        lastMessage_ = error;
        std::cerr << "ffglhost: " << error << '\n';
        return;
    }
    lastMessage_ = "saved " + written;
    std::cout << "saved " << written << " (frame " << playback_.shownPosition() << ")" << std::endl;
}

void PreviewApp::startRecording() {
    // The R key comes here without passing through the disabled button, so the conditions are
    // checked again.
    if (recording_ || !playback_.started() || !failure_.empty()) return;
    auto recording = std::make_unique<Recording>();
    recording->path = firstFreeNumberedPath(besideInput(playback_.namingInputs(), "-preview", ".mp4"));
    SinkSettings settings;
    settings.path = recording->path;
    std::string error;
    if (!chooseOutputFormat(recording->path, "auto", settings.format, error)) {
        reportFailure(error);
        return;
    }
    settings.width = playback_.width();
    settings.height = playback_.height();
    settings.framesPerSecond = playback_.framesPerSecond();
    // 10 seconds at 29.97 fps give 299.7, rounded to 300 frames; 0.01 seconds at 30 fps would
    // round to 0 and is raised to 1.
    recording->total = std::max<std::uint64_t>(1, std::uint64_t(std::llround(options_.recordSeconds * settings.framesPerSecond)));
    settings.expectedFrames = recording->total;
    // Opened before the clock is touched, so that a sink that cannot be opened leaves playback
    // running as it was, with a message and no failure.
    recording->sink = openFrameSink(settings, error);
    if (!recording->sink) {
        lastMessage_ = "cannot record: " + error;
        std::cerr << "ffglhost: cannot record: " << error << '\n';
        return;
    }
    // Every frame of the recording is rendered, at 1/fps steps of host time, however long
    // each takes; playback goes on from where the recording ends.
    const double now = PreviewWindow::now();
    // Read before the pause below, which would make it false every time.
    recording->wasPlaying = clock_->playing();
    clock_->pause(now);
    // With the clock at position 41 the recording starts at 42; with no frame shown yet it starts
    // at 0.
    recording->firstPosition = playback_.hasFrame() ? clock_->position(now) + 1 : 0;
    recording->startWall = now;
    // Recording mode begins here. The local pointer is empty after the move, so the lines below
    // read the member.
    recording_ = std::move(recording);
    lastMessage_ = "recording " + recording_->path;
    std::cout << "recording " << recording_->path << " (" << recording_->total << " frames)" << std::endl;
}

// Renders and writes at most one frame per pass, so the window goes on answering events while it
// records. Needs recording_ to be set.
void PreviewApp::recordFrame() {
    Recording& recording = *recording_;
    // At 25 fps frame 50 is due 2 seconds after the start. A plug-in too slow for this finds its
    // frames already due and renders one in every pass; none is skipped, and the recording just
    // takes longer than its length.
    const double due = recording.startWall + double(recording.frames) / playback_.framesPerSecond();
    if (PreviewWindow::now() < due) return;
    const std::uint64_t position = recording.firstPosition + recording.frames;
    // Keeps the clock on the frame being recorded, so that playback can go on from the last one.
    clock_->holdAt(position);
    std::string error;
    // The same settings as in advanceFrame, with 120 beats per minute when no tempo was given, so
    // that a position gets the same host time in both.
    const headless::HostClockSettings settings{playback_.framesPerSecond(), options_.beatsPerMinute.value_or(120.0), 4.0};
    // The time comes from the position and not from the wall clock, so motion in the file is even
    // however unevenly the frames were rendered.
    if (!playback_.renderFrame(position, headless::hostTimeAtFrame(settings, position), error)) {
        reportFailure(error);
        recording_.reset();  // deletes what was written
        return;
    }
    // A format without alpha gets the picture laid over black; one that keeps it gets the output
    // as it is.
    headless::Image frame = recording.sink->keepsAlpha() ? playback_.outputPicture() : playback_.outputOverBlack();
    // A failed write ends the recording but is no failure of the plug-in: failure_ stays empty and
    // the preview can go on.
    if (!recording.sink->write(frame, error)) {
        lastMessage_ = "recording failed: " + error;
        std::cerr << "ffglhost: recording failed: " << error << '\n';
        recording_.reset();
        return;
    }
    // Counted after the write, so frames is the number of frames in the file.
    if (++recording.frames >= recording.total) finishRecording();
}

// Called when the last frame is written and again when the window closes, where it does nothing
// unless a recording is under way. Closing the window early therefore keeps a shorter file, while
// an interrupt discards it.
void PreviewApp::finishRecording() {
    if (!recording_) return;
    if (interruptRequested()) {
        std::cerr << "ffglhost: interrupted; the unfinished recording " << recording_->path << " was removed\n";
        recording_.reset();  // deletes what was written
        return;
    }
    std::string written, error;
    // With no frame written yet, finish is not called and error stays empty, so neither message
    // appears and the reset below drops the sink.
    if (recording_->frames > 0 && recording_->sink->finish(written, error)) {
        lastMessage_ = "recorded " + written;
        std::cout << "recorded " << written << " (" << recording_->frames << " frames)" << std::endl;
    } else if (!error.empty()) {
        lastMessage_ = "recording failed: " + error;
        std::cerr << "ffglhost: recording failed: " << error << '\n';
    }
    // Copied out first, because the reset destroys the struct that holds it.
    const bool resume = recording_->wasPlaying;
    recording_.reset();
    // The clock was last held at the final recorded position and runs on from there.
    if (resume) clock_->play(PreviewWindow::now());
}

// ---------------------------------------------------------------- [SECTION] Actions

void PreviewApp::reportFailure(const std::string& message) {
    // The first failure alone goes to stderr; the window shows the latest one.
    if (failure_.empty()) std::cerr << "ffglhost: " << message << '\n';
    failure_ = message;
    // Also reached from startPlayback and from script mistakes such as an unknown parameter name.
    // Stopping the clock lets the idle loop rest on the message.
    if (clock_) clock_->pause(PreviewWindow::now());
}

void PreviewApp::play() {
    if (recording_ || !failure_.empty() || clock_->playing()) return;
    // At the end of a clip that does not loop, play starts it again.
    const auto length = playback_.clipLength();
    // In a clip of 100 frames the last position is 99, and 99 + 1 >= 100 goes back to 0. While the
    // length is still unknown, play goes on from where it is.
    if (!loop_ && length && playback_.hasFrame() && playback_.shownPosition() + 1 >= *length) clock_->holdAt(0);
    clock_->play(PreviewWindow::now());
}

// Pausing keeps the frame on show, at its own time.
void PreviewApp::pause() {
    // During a recording the clock belongs to recordFrame, so a pause is ignored.
    if (recording_ || !clock_->playing()) return;
    // The clock may already be past the frame last rendered; holding it at the shown position
    // keeps the picture and the time in step. Before the first frame it is held at 0.
    clock_->holdAt(playback_.hasFrame() ? playback_.shownPosition() : 0);
}

void PreviewApp::togglePlay() {
    if (clock_->playing())
        pause();
    else
        play();
}

void PreviewApp::step(std::uint64_t frames) {
    if (recording_ || !failure_.empty()) return;
    // Added up rather than set, so that key presses arriving faster than frames are rendered are
    // not lost.
    stepsLeft_ += frames;
    // Stepping stops playback first, so the steps count from the frame on show.
    pause();
}

// The one way in for changes from the panel, the script and the resets. They are queued with
// playback_ and not sent here, so several changes made in one pass share one rendered frame.
void PreviewApp::applyPanelChanges(std::size_t plugin, const std::vector<PanelChange>& changes) {
    for (const auto& change : changes) {
        if (change.event)
            playback_.queueEvent(plugin, change.index);
        else
            playback_.queueChange({plugin, change.index, change.value});
        // Brings the control in line with changes made outside the panel. An event's press has no
        // lasting value to show.
        if (!change.event) panels_[plugin].show(change.index, change.value);
        frameWanted_ = true;
    }
}

// The text in where is the script's file and line, put before any error so that the message points
// at the action that failed.
void PreviewApp::setParameter(const std::string& setting, const std::string& where) {
    ParameterChange change;
    std::string error;
    if (!playback_.resolve(setting, change, error)) {
        reportFailure(where + error);
        return;
    }
    applyPanelChanges(change.plugin, {{change.index, change.value, false}});
}

// "NAME=R,G,B[,A]": the colour control that NAME is a component of, given the colour as its
// picker would give it; the same path as the control's own edits.
void PreviewApp::pickColour(const std::string& setting, const std::string& where) {
    // Splits at the first equals sign: in "Tint=1,0.5,0" the name is "Tint" and the rest goes to
    // parseColour.
    const auto equals = setting.find('=');
    const std::string name = headless::trimmed(setting.substr(0, equals));
    std::size_t plugin = 0;
    const headless::ParameterDescription* parameter = nullptr;
    std::string error;
    if (!playback_.locate(name, plugin, parameter, error)) {
        reportFailure(where + error);
        return;
    }
    // Naming any one component finds the whole group, and the colour given then sets all of its
    // components.
    const ColourGroup* group = panels_[plugin].colourGroupOf(parameter->index);
    if (!group) {
        reportFailure(where + "\"" + name + "\" is not a component of a colour control of " +
                      playback_.pluginName(plugin));
        return;
    }
    PickerColour colour;
    std::size_t count = 0;
    if (!parseColour(setting.substr(equals + 1), colour, count, error)) {
        reportFailure(where + error);
        return;
    }
    // A group with alpha given three numbers is refused, as is one without alpha given four, so
    // that no component is guessed or dropped.
    if (count != group->count) {
        reportFailure(where + "the colour control of \"" + name + "\" is " + colourGroupKind(*group) + ": it takes " +
                      std::to_string(group->count) + " numbers, not " + std::to_string(count));
        return;
    }
    std::vector<PanelChange> changes;
    // The panel turns the colour into one change per component; applying them then queues them all
    // for the same frame.
    panels_[plugin].pickColour(*group, colour, changes);
    applyPanelChanges(plugin, changes);
}

void PreviewApp::pressEvent(const std::string& name, const std::string& where) {
    std::size_t plugin = 0;
    const headless::ParameterDescription* parameter = nullptr;
    std::string error;
    const bool found = playback_.locate(name, plugin, parameter, error);
    // In a chain the error from locate is reported as it is, as no plug-in has been settled on.
    // With a single plug-in an unknown name falls through to the plainer message below.
    if (!found && playback_.pluginCount() > 1) {
        reportFailure(where + error);
        return;
    }
    // The order matters: when the name was not found, parameter is still null and must not be
    // read.
    if (!found || parameter->type != FF_TYPE_EVENT) {
        reportFailure(where + "\"" + name + "\" is not an event parameter of " + playback_.pluginName(plugin));
        return;
    }
    // The true flag sends this to queueEvent, which presses the event rather than setting a value
    // that stays.
    applyPanelChanges(plugin, {{parameter->index, {1.0f, ""}, true}});
}

void PreviewApp::resetParameter(const std::string& name, const std::string& where) {
    std::size_t plugin = 0;
    const headless::ParameterDescription* parameter = nullptr;
    std::string error;
    if (!playback_.locate(name, plugin, parameter, error)) {
        reportFailure(where + error);
        return;
    }
    // Goes out even if the parameter already has its default, unlike in resetAll.
    applyPanelChanges(plugin, {{parameter->index, defaultValueOf(*parameter), false}});
}

void PreviewApp::resetAll() {
    for (std::size_t plugin = 0; plugin < playback_.pluginCount(); ++plugin) {
        std::vector<PanelChange> changes;
        // A copy taken before any change of this plug-in is applied.
        const auto values = playback_.currentValues(plugin);
        for (const auto& parameter : playback_.parameters(plugin).parameters()) {
            if (parameter.type == FF_TYPE_EVENT || parameter.type == FF_TYPE_BUFFER) continue;
            const auto found = values.find(parameter.index);
            // Values already at their default are left out. If none differs, nothing is queued and
            // a paused frame is not rendered again.
            if (found != values.end() && found->second != defaultValueOf(parameter))
                changes.push_back({parameter.index, defaultValueOf(parameter), false});
        }
        applyPanelChanges(plugin, changes);
    }
}

void PreviewApp::copyCommand() {
    if (!playback_.hasFrame()) return;
    std::vector<std::string> notes;
    lastCommand_ = playback_.renderCommand(notes);
    window_->setClipboard(lastCommand_);
    std::cout << lastCommand_ << std::endl;
    // Notes go to stderr, so that stdout carries the command alone and can be piped.
    for (const auto& note : notes) std::cerr << "ffglhost: note: " << note << '\n';
    lastMessage_ = "render command copied to the clipboard";
}

// Prints the controls as they were last drawn, so the panel must have been drawn at least once.
// The script makes sure of this by waiting for a frame first.
void PreviewApp::printPanel() {
    for (std::size_t plugin = 0; plugin < panels_.size(); ++plugin) {
        if (panels_.size() > 1) std::cout << "panel: plug-in " << plugin + 1 << " " << playback_.pluginName(plugin) << '\n';
        for (const auto& line : panels_[plugin].drawnControls()) std::cout << "panel: " << line << '\n';
    }
    std::cout.flush();
}

// "value: NAME = VALUE" for each parameter, as the plug-in answers function 9 now.
void PreviewApp::printValues() {
    for (std::size_t plugin = 0; plugin < playback_.pluginCount(); ++plugin) {
        if (playback_.pluginCount() > 1)
            std::cout << "value: plug-in " << plugin + 1 << " " << playback_.pluginName(plugin) << '\n';
        for (const auto& parameter : playback_.parameters(plugin).parameters()) {
            std::string shown = "(buffer)";  // a buffer has no single value
            if (parameter.type != FF_TYPE_BUFFER) {
                // Asked of the plug-in itself, so a value it has altered shows here even where the
                // panel still shows what was set.
                const ParameterValue value = playback_.valueInPlugin(plugin, parameter);
                shown = headless::takesText(parameter.type) ? "\"" + value.text + "\""
                                                            : formatSettingValue(parameter, value);
            }
            std::cout << "value: " << parameter.name << " = " << shown << '\n';
        }
    }
    std::cout.flush();
}

// ---------------------------------------------------------------- [SECTION] The panel

void PreviewApp::drawPanel() {
    const ImGuiIO& io = ImGui::GetIO();
    // Set again for every frame, so the panel keeps to the right edge and to full height when the
    // window is resized.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - kPanelWidth, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, io.DisplaySize.y));
    ImGui::Begin("Controls", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoTitleBar);
    drawPanelHeading();
    // If the plug-in failed to start, the heading with its message is all there is to draw.
    if (playback_.started()) {
        ImGui::Separator();
        drawTransport();
        ImGui::Separator();
        drawViewChoices();
        ImGui::Separator();
        drawOutputButtons();
        ImGui::Separator();
        // A child window scrolls by itself, so the transport and the buttons stay in view above a
        // long list of parameters.
        ImGui::BeginChild("parameters");
        drawParameterPanels();
        ImGui::EndChild();
    }
    ImGui::End();
}

// Each plug-in's controls; in a chain under the plug-in's place and name, each in a group of its own.
void PreviewApp::drawParameterPanels() {
    for (std::size_t plugin = 0; plugin < panels_.size(); ++plugin) {
        // ImGui tells controls apart by their ids. Without this, two plug-ins in the chain with
        // controls of the same name would share them.
        ImGui::PushID(int(plugin));
        if (panels_.size() > 1) {
            if (plugin > 0) ImGui::Spacing();
            ImGui::TextUnformatted((std::to_string(plugin + 1) + "  " + playback_.pluginName(plugin)).c_str());
            ImGui::Separator();
        }
        std::vector<PanelChange> changes;
        panels_[plugin].draw(changes);
        ImGui::PopID();
        // Applied after draw has returned, since this calls back into the same panel through show.
        applyPanelChanges(plugin, changes);
    }
}

// The plug-in, its input, and what went wrong if anything did.
void PreviewApp::drawPanelHeading() {
    ImGui::TextUnformatted(playback_.pluginName().c_str());
    // Passed as an argument and not as the format, so that a percent sign in a file name is
    // printed as it is.
    ImGui::TextDisabled("%s", playback_.inputDescription().c_str());
    if (!failure_.empty()) {
        ImGui::Separator();
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
        ImGui::TextWrapped("%s", failure_.c_str());
        ImGui::PopStyleColor();
        ImGui::TextDisabled("Esc closes the window.");
    }
}

// Play, step and loop; where the clip is, and how fast the plug-in renders.
void PreviewApp::drawTransport() {
    // Read once before the buttons, so the label shows the state before the click; the new one
    // appears in the next pass.
    const bool playing = clock_->playing();
    ImGui::BeginDisabled(recording_ != nullptr || !failure_.empty());
    if (ImGui::Button(playing ? "Pause" : "Play", ImVec2(70, 0))) togglePlay();
    ImGui::SameLine();
    if (ImGui::Button("Step >", ImVec2(70, 0))) step(1);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::Checkbox("Loop", &loop_);
    const std::uint64_t shown = playback_.shownPosition();
    const auto length = playback_.clipLength();
    // Positions count from 0, so the last frame of a 100-frame clip reads "frame 99 of 100".
    // Position 50 at 25 fps is shown as 2.000 s.
    ImGui::Text("frame %llu%s  %.3f s", static_cast<unsigned long long>(shown),
                length ? (" of " + std::to_string(*length)).c_str() : "", double(shown) / playback_.framesPerSecond());
    const double gpu = playback_.gpuTimer().lastMilliseconds();
    // Negative until the timer has its first result, shown as a dash instead of a false 0.
    if (gpu >= 0.0)
        ImGui::Text("plug-in %.1f frames/s   GPU %.1f ms", playback_.framesPerSecondRendered(), gpu);
    else
        ImGui::Text("plug-in %.1f frames/s   GPU -", playback_.framesPerSecondRendered());
    ImGui::TextDisabled("%ux%u at %.4g fps", playback_.width(), playback_.height(), playback_.framesPerSecond());
}

// Output, input or both; checkerboard; fit or 1:1.
void PreviewApp::drawViewChoices() {
    // ImGui's radio buttons write to an int, so the mode goes through one and back. The numbers
    // offered are those of the enumerators, which keeps the cast back in range.
    int view = int(view_);
    ImGui::RadioButton("Output", &view, int(ViewMode::Output));
    ImGui::SameLine();
    ImGui::RadioButton("Input", &view, int(ViewMode::Input));
    ImGui::SameLine();
    ImGui::RadioButton("Side by side", &view, int(ViewMode::SideBySide));
    view_ = ViewMode(view);
    ImGui::Checkbox("Checkerboard", &checkerboard_);
    ImGui::SameLine();
    int zoom = fit_ ? 0 : 1;
    ImGui::RadioButton("Fit", &zoom, 0);
    ImGui::SameLine();
    ImGui::RadioButton("1:1", &zoom, 1);
    fit_ = zoom == 0;
}

// Save, record, reset all and the render command; the recording's progress and the last
// message; the keys.
void PreviewApp::drawOutputButtons() {
    // Outside the disabled part on purpose: the frame on show can be saved during a recording and
    // after a failure.
    if (ImGui::Button("Save PNG (S)")) savePicture("");
    ImGui::SameLine();
    ImGui::BeginDisabled(recording_ != nullptr || !failure_.empty());
    if (ImGui::Button("Record (R)")) startRecording();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Reset all")) resetAll();
    if (ImGui::Button("Copy as render command", ImVec2(-1.0f, 0.0f))) copyCommand();
    if (recording_) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.3f, 0.3f, 1.0f));
        // 45 frames written of 300 at 30 fps read "REC 1.5 / 10.0 s": the length in the file, not
        // the time spent.
        ImGui::Text("REC %.1f / %.1f s", double(recording_->frames) / playback_.framesPerSecond(),
                    double(recording_->total) / playback_.framesPerSecond());
        ImGui::PopStyleColor();
    }
    if (!lastMessage_.empty()) ImGui::TextWrapped("%s", lastMessage_.c_str());
    // TextDisabled does not wrap, so its colour is borrowed for wrapped text.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("Space play/pause, Right step, S save, R record, Esc quit");
    ImGui::PopStyleColor();
}

void PreviewApp::drawView() {
    int width = 0, height = 0;
    window_->framebufferSize(width, height);
    const PreviewGl& gl = window_->gl();
    // Rendering the plug-in's frame can leave another framebuffer or viewport set, so both are set
    // here before anything is drawn to the window.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, width, height);
    gl.ClearColor(0.09f, 0.09f, 0.1f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    if (!playback_.hasFrame()) return;
    // Framebuffer pixels per window unit. At a scale of 2 the panel covers 800 pixels, and a
    // framebuffer 2400 wide leaves 1600 for the view.
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
    // Kept from going negative when the window is made narrower than the panel.
    const ViewRectangle area{0.0f, 0.0f, std::max(0.0f, float(width) - kPanelWidth * scale), float(height)};
    const headless::HostFramebuffer* output = playback_.output();
    const headless::InputTexture* input = playback_.firstInput();
    auto drawOutput = [&](const ViewRectangle& part) {
        compositor_.draw(output->colourTexture(), 1.0f, 1.0f, placePicture(part, output->width(), output->height(), fit_),
                         part, width, height, checkerboard_);
    };
    auto drawInput = [&](const ViewRectangle& part) {
        // Without an input texture the area keeps the clear colour.
        if (!input) return;
        // The texture may be larger than the picture in it: a width of 333 in a texture of 336
        // draws the first 0.991 of it and leaves the padding out.
        compositor_.draw(input->handle(), float(input->width()) / float(input->hardwareWidth()),
                         float(input->height()) / float(input->hardwareHeight()),
                         placePicture(part, input->width(), input->height(), fit_), part, width, height, checkerboard_);
    };
    switch (view_) {
        case ViewMode::Output: drawOutput(area); break;
        case ViewMode::Input: drawInput(area); break;
        case ViewMode::SideBySide: {
            // Rounded down to a whole pixel, with the odd one going to the output: 1001 becomes
            // 500 and 501.
            const float half = std::floor(area.width / 2.0f);
            drawInput({area.x, area.y, half, area.height});
            drawOutput({area.x + half, area.y, area.width - half, area.height});
            break;
        }
    }
}

// ---------------------------------------------------------------- [SECTION] The loop

void PreviewApp::handleKeys() {
    // While a text field has the keyboard, typing an "s" must not save a picture, nor a space
    // start playback.
    if (ImGui::GetIO().WantCaptureKeyboard) return;
    if (ImGui::IsKeyPressed(GLFW_KEY_ESCAPE, false)) window_->requestClose();
    // Escape comes before this check, so the window can be closed by key even if the plug-in did
    // not start.
    if (!playback_.started()) return;
    if (ImGui::IsKeyPressed(GLFW_KEY_SPACE, false)) togglePlay();
    // The one key that repeats while held down, for running through frames.
    if (ImGui::IsKeyPressed(GLFW_KEY_RIGHT, true)) step(1);
    if (ImGui::IsKeyPressed(GLFW_KEY_S, false)) savePicture("");
    if (ImGui::IsKeyPressed(GLFW_KEY_R, false)) startRecording();
}

// Takes as many actions as it can in one pass and returns as soon as one needs the loop to go on.
// An action that must wait is not taken, so the next pass looks at it again.
void PreviewApp::runScript() {
    while (nextAction_ < script_.size()) {
        const double now = PreviewWindow::now();
        if (waitUntil_ >= 0.0) {
            if (now < waitUntil_) return;
            waitUntil_ = -1.0;
        }
        // Steps, recordings and a frame drawn again after a change finish before the next
        // action. Before the first frame only settings are made, so that it goes out with them.
        if (stepsLeft_ > 0 || recording_ || (playback_.hasFrame() && frameWanted_)) return;
        const ScriptAction& action = script_[nextAction_];
        const std::string where = options_.scriptPath + ":" + std::to_string(action.line) + ": ";
        // The verbs listed touch just the window and the script itself, so a script can still take
        // a screenshot of a failed start and quit.
        const bool needsSession = action.verb != ScriptVerb::Wait && action.verb != ScriptVerb::Quit &&
                                  action.verb != ScriptVerb::Screenshot && action.verb != ScriptVerb::View &&
                                  action.verb != ScriptVerb::Zoom && action.verb != ScriptVerb::Checkerboard;
        const bool needsFrame = action.verb == ScriptVerb::Step || action.verb == ScriptVerb::Save ||
                                action.verb == ScriptVerb::Record || action.verb == ScriptVerb::CopyCommand ||
                                action.verb == ScriptVerb::PrintPanel || action.verb == ScriptVerb::PrintValues ||
                                action.verb == ScriptVerb::Screenshot;
        // Returns without moving on, so the action is tried again once a frame is there. After a
        // failure no frame will come, and waiting for one would hang the script.
        if (needsFrame && playback_.started() && failure_.empty() && !playback_.hasFrame()) return;
        // Moved on before the action runs, because several cases below return and would otherwise
        // be run again.
        ++nextAction_;
        if (needsSession && !playback_.started()) {
            std::cerr << "ffglhost: " << where << "skipped: the plug-in is not running\n";
            continue;
        }
        switch (action.verb) {
            case ScriptVerb::Play: play(); break;
            case ScriptVerb::Pause: pause(); break;
            // Returns so that advanceFrame can render the first step in this same pass; the count
            // left holds back the next action until all are done.
            case ScriptVerb::Step: step(action.count); return;
            case ScriptVerb::Loop: loop_ = action.argument == "on"; break;
            case ScriptVerb::Set: setParameter(action.argument, where); break;
            case ScriptVerb::PickColour: pickColour(action.argument, where); break;
            case ScriptVerb::Press: pressEvent(action.argument, where); break;
            case ScriptVerb::Reset: resetParameter(action.argument, where); break;
            case ScriptVerb::ResetAll: resetAll(); break;
            case ScriptVerb::View:
                view_ = action.argument == "input" ? ViewMode::Input
                        : action.argument == "side" ? ViewMode::SideBySide
                                                     : ViewMode::Output;
                break;
            case ScriptVerb::Zoom: fit_ = action.argument == "fit"; break;
            case ScriptVerb::Checkerboard: checkerboard_ = action.argument == "on"; break;
            case ScriptVerb::Save: savePicture(action.argument); break;
            // The picture is taken at the end of this pass, so later actions must not change the
            // view before then.
            case ScriptVerb::Screenshot: screenshotWanted_ = action.argument; return;
            // From the next pass on, recording_ holds the script until the recording ends. If the
            // recording was refused, the script simply goes on.
            case ScriptVerb::Record: startRecording(); return;
            case ScriptVerb::CopyCommand: copyCommand(); break;
            case ScriptVerb::PrintPanel: printPanel(); break;
            case ScriptVerb::PrintValues: printValues(); break;
            // Counted from the time read at the top of this turn of the loop.
            case ScriptVerb::Wait: waitUntil_ = now + action.seconds; return;
            case ScriptVerb::Quit: window_->requestClose(); return;
        }
        // Parameters set while paused go out with the frame on show, drawn again.
        if (playback_.hasFrame() && frameWanted_) return;
    }
}

void PreviewApp::advanceFrame() {
    if (!playback_.started() || !failure_.empty()) return;
    // A recording sets its own pace and positions, so the clock is not consulted.
    if (recording_) {
        recordFrame();
        return;
    }
    const double now = PreviewWindow::now();
    // True on every pass while playing; when paused, just for a change to show or for the first
    // frame.
    bool render = clock_->playing() || frameWanted_ || !playback_.hasFrame();
    // Steps wait until a first frame is on show, so one step from the start ends at position 1 and
    // not at 0.
    if (stepsLeft_ > 0 && playback_.hasFrame()) {
        clock_->step(now);
        --stepsLeft_;
        render = true;
    }
    // Read after the step above, so that it includes it.
    std::uint64_t position = clock_->position(now);
    const auto length = playback_.clipLength();
    // With 100 frames and the clock at 104, the position becomes 99, the clock stops there and
    // steps left over are dropped, as there is nowhere to go. Frame 99 is then rendered if it is
    // not yet on show or a change asks for it.
    if (!loop_ && length && position > *length - 1) {
        // The end of the clip: stay on its last frame.
        position = *length - 1;
        clock_->holdAt(position);
        stepsLeft_ = 0;
        render = frameWanted_ || !playback_.hasFrame() || playback_.shownPosition() != position;
    }
    if (!render) return;
    const headless::HostClockSettings settings{playback_.framesPerSecond(), options_.beatsPerMinute.value_or(120.0), 4.0};
    // Playing gives the plug-in the running clock's time. When held, the time comes from the
    // position, so drawing a paused frame again after a change gives it the same time as before.
    const headless::HostTime time = clock_->playing() ? headless::hostTimeAtSeconds(settings, clock_->hostSeconds(now))
                                                      : headless::hostTimeAtFrame(settings, position);
    std::string error;
    frameWanted_ = false;
    if (!playback_.renderFrame(position, time, error)) reportFailure(error);
}

// The script, the inputs, the window and its compositor; false (and a message) if any fails.
bool PreviewApp::open() {
    std::string error;
    // The script and the inputs come first: their errors need no window, and the window's size
    // depends on the inputs.
    if (!options_.scriptPath.empty() && !loadScript(options_.scriptPath, script_, error)) {
        std::cerr << "ffglhost: " << error << '\n';
        return false;
    }
    if (!playback_.openInputs(error)) {
        std::cerr << "ffglhost: " << error << '\n';
        return false;
    }
    const int windowWidth =
        std::clamp(int(playback_.width()) + int(kPanelWidth) + 16, kLeastWindowWidth, kMostWindowWidth);
    const int windowHeight = std::clamp(int(playback_.height()) + 16, kLeastWindowHeight, kMostWindowHeight);
    window_ = PreviewWindow::open(windowWidth, windowHeight, "ffglhost preview", error);
    if (!window_) {
        std::cerr << "ffglhost: " << error << '\n';
        return false;
    }
    if (!compositor_.create(window_->gl(), error)) {
        std::cerr << "ffglhost: " << error << '\n';
        // Releases whatever was made before the failure, while the window's context still exists.
        compositor_.release();
        window_->close();
        return false;
    }
    return true;
}

// The plug-in in the window's context; a failure stays on show until the window closes.
void PreviewApp::startPlayback() {
    std::string error;
    // Needed even if the start below fails: the loop and reportFailure both use the clock.
    clock_ = std::make_unique<FrameClock>(playback_.framesPerSecond());
    RunError kind = RunError::Run;
    if (!playback_.start(window_->sessionContext(), window_->gl(), kind, error)) {
        reportFailure(error);
        // The exit status follows the kind of failure that start reported, in place of the general
        // one.
        failureStatus_ = exitStatusOf(kind);
        return;
    }
    // Made again with the frame rate as it stands once the plug-in runs.
    clock_ = std::make_unique<FrameClock>(playback_.framesPerSecond());
    for (std::size_t plugin = 0; plugin < playback_.pluginCount(); ++plugin)
        panels_.emplace_back(playback_.parameters(plugin).parameters(), playback_.currentValues(plugin));
    window_->setTitle(playback_.pluginName() + " - ffglhost preview");
    // With a script the preview starts paused and the script decides when to play.
    if (!options_.startPaused && options_.scriptPath.empty()) clock_->play(PreviewWindow::now());
}

// One pass of the window's loop: events, keys, the script, the next frame, and the window drawn.
void PreviewApp::runWindowFrame() {
    // Nothing to render and no script action due: the pass may then wait briefly for events
    // instead of spinning.
    const bool idle = !clock_->playing() && !frameWanted_ && stepsLeft_ == 0 && !recording_ &&
                      (nextAction_ >= script_.size() || waitUntil_ > PreviewWindow::now());
    window_->pollEvents(idle ? 0.05 : 0.0);
    // The order counts. Keys are read inside the ImGui frame, and the script runs before
    // advanceFrame so that its settings reach the frame rendered in this pass; the view and the
    // panel then show that frame.
    window_->beginFrame();
    handleKeys();
    runScript();
    advanceFrame();
    playback_.gpuTimer().poll();
    drawView();
    drawPanel();
    window_->endFrame();
    // Taken when the view and the panel are drawn but before present, as the back buffer's
    // contents are undefined after a swap.
    if (!screenshotWanted_.empty()) {
        saveScreenshot(screenshotWanted_);
        screenshotWanted_.clear();
    }
    // The loop ends after the pass that sees the close request, so this is the last picture the
    // window shows.
    if (window_->closeRequested() && !options_.screenshotPath.empty()) saveScreenshot(options_.screenshotPath);
    window_->present();
}

void PreviewApp::saveScreenshot(const std::string& path) {
    std::string written, error;
    // An existing file is never replaced; the picture gets a numbered name. A failure is printed
    // but leaves the exit status alone.
    if (savePictureAsNewFile(path, window_->screenshot(), written, error))
        std::cout << "screenshot " << written << std::endl;
    else
        std::cerr << "ffglhost: " << error << '\n';
}

int PreviewApp::run() {
    if (!open()) return exitStatusOf(RunError::Input);  // the script, an input or the window
    startPlayback();
    // An interrupt closes the window as its close button does.
    while (!window_->closeRequested() && !interruptRequested()) runWindowFrame();
    // During a recording finishRecording prints its own message about the interrupt, so this one
    // is left out.
    if (interruptRequested() && !recording_) std::cerr << "ffglhost: interrupted\n";
    // Before the releases below, as it still uses the clock and the sink.
    finishRecording();
    // Playback and compositor hold GL objects, so they are released while the window's context is
    // still there, and the window closes last.
    playback_.release();
    compositor_.release();
    window_->close();
    // An interrupt decides the exit code even if a failure was on show.
    if (interruptRequested()) return interruptedExitCode();
    return failure_.empty() ? kDoneExitStatus : failureStatus_;
}

}  // namespace
}  // namespace preview

int runPreview(const PreviewOptions& options) {
    preview::PreviewApp app(options);
    return app.run();
}

}  // namespace ffglhost
