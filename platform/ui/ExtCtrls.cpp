/*
 * Drives the component from a QTimer it owns: every change of interval or enabled flag goes
 * through Restart, which stops the timer and starts it again only when enabled with a positive
 * interval.
 */
#include "platform/ui/ExtCtrls.h"

#include <QTimer>

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (enabled_ && OnTimer)
            OnTimer(*this);
    });
    // Started from the loop: a handler assigned right after creation is in place by then.
    QTimer::singleShot(0, timer_.get(), [this] { Restart(); });
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int milliseconds) {
    // A negative interval is held as zero, which Restart leaves stopped.
    interval_ = milliseconds < 0 ? 0 : milliseconds;
    Restart();
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Restart();
}

bool TTimer::Running() const {
    return timer_->isActive();
}

void TTimer::Restart() {
    timer_->stop();
    if (enabled_ && interval_ > 0) {
        timer_->setInterval(interval_);
        timer_->start();
    }
}
