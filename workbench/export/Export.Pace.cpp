/*
 * The pace reads an injected clock to decide whether a progress state may be drawn. MayDraw allows
 * the first draw, then one per interval. Offer and Due record each draw through Drawn, and DueIn
 * tells the timer what remains.
 */
#include "workbench/export/Export.Pace.h"

#include <utility>

TProgressPace::TProgressPace(TNow now, std::chrono::milliseconds interval)
    : now_(std::move(now)), interval_(interval) {}

bool TProgressPace::MayDraw() const {
    return !drawnOnce_ || now_() - lastDrawn_ >= interval_;
}

bool TProgressPace::Offer() {
    if (MayDraw()) {
        Drawn();
        return true;
    }
    pending_ = true;
    return false;
}

bool TProgressPace::Due() {
    if (!pending_ || !MayDraw())
        return false;
    Drawn();
    return true;
}

void TProgressPace::Drawn() {
    drawnOnce_ = true;
    lastDrawn_ = now_();
    pending_ = false;
}

std::chrono::milliseconds TProgressPace::DueIn() const {
    if (!drawnOnce_)
        return std::chrono::milliseconds(0);
    const auto left = interval_ - (now_() - lastDrawn_);
    // Rounded up, so that a timer set to it does not fire a moment too soon.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
    // Once the interval has passed, left is negative, so the result is clamped to zero. For
    // example, with 100 ms and 40.3 ms elapsed, it gives 60 ms.
    return ms.count() > 0 ? ms : std::chrono::milliseconds(0);
}
