// Ctrl-C and SIGTERM during a long run: the first one sets a flag that the frame loop checks,
// so it can stop and delete its unfinished output; a second one ends the process at once.
// Also ignores SIGPIPE, so a dead ffmpeg shows up as a failed write instead of a silent exit.
#pragma once

namespace ffglhost {

void watchForInterrupts();
bool interruptRequested();

}  // namespace ffglhost
