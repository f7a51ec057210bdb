#pragma once
// The timer component: OnTimer every Interval milliseconds while Enabled (and an interval and a
// handler are set), delivered by the message loop. Tag comes from TComponent.

#include "platform/rtl/Classes.h"

#include <functional>
#include <memory>

class QTimer;

class TTimer : public TComponent {
    QX_CLASS(TTimer, TComponent)
public:
    explicit TTimer(TComponent* owner = nullptr);
    ~TTimer() override;

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    std::function<void(TTimer& sender)> OnTimer;
    // Whether the underlying timer runs now.
    bool Running() const;

private:
    void Restart();
    int interval_ = 1000;
    bool enabled_ = true;
    std::unique_ptr<QTimer> timer_;
};
