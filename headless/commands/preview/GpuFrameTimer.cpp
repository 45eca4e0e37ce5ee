/*
 * Times frames on the GPU with a ring of query pairs: processingStarts() and processingEnds() fill
 * the pair at next_, and poll() collects from oldest_ onwards. The PreviewGl given to create() is
 * kept by address and must live until release(); without it these calls do nothing.
 */
#include "headless/commands/preview/GpuFrameTimer.h"

namespace ffglhost::preview {

void GpuFrameTimer::create(const PreviewGl& gl) {
    gl_ = &gl;
    for (Pair& pair : pairs_) {
        gl.GenQueries(1, &pair.start);
        gl.GenQueries(1, &pair.end);
    }
}

void GpuFrameTimer::release() {
    if (!gl_) return;
    for (Pair& pair : pairs_) {
        gl_->DeleteQueries(1, &pair.start);
        gl_->DeleteQueries(1, &pair.end);
        pair = Pair{};
    }
    gl_ = nullptr;
}

void GpuFrameTimer::processingStarts() {
    if (!gl_) return;
    // All in flight: the oldest result is dropped rather than waited for.
    if (pairs_[next_].pending) {
        pairs_[next_].pending = false;
        // With all four pending and next_ at 2, pair 2 is also the oldest; it is reused, so the
        // oldest is now 3.
        oldest_ = (next_ + 1) % kInFlight;
    }
    gl_->QueryCounter(pairs_[next_].start, GL_TIMESTAMP);
}

void GpuFrameTimer::processingEnds() {
    if (!gl_) return;
    gl_->QueryCounter(pairs_[next_].end, GL_TIMESTAMP);
    pairs_[next_].pending = true;
    next_ = (next_ + 1) % kInFlight;
}

void GpuFrameTimer::poll() {
    if (!gl_) return;
    for (int checked = 0; checked < kInFlight && pairs_[oldest_].pending; ++checked) {
        Pair& pair = pairs_[oldest_];
        GLint available = 0;
        // The end timestamp is issued last, so once it is available the start is too.
        gl_->GetQueryObjectiv(pair.end, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) return;
        GLuint64 start = 0, end = 0;
        gl_->GetQueryObjectui64v(pair.start, GL_QUERY_RESULT, &start);
        gl_->GetQueryObjectui64v(pair.end, GL_QUERY_RESULT, &end);
        lastMilliseconds_ = end > start ? double(end - start) / 1e6 : 0.0;
        pair.pending = false;
        oldest_ = (oldest_ + 1) % kInFlight;
    }
}

}  // namespace ffglhost::preview
