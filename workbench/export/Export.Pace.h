#pragma once
// The rate at which a progress box redraws: the work may report every step, while what reaches the
// window system is bounded by the clock. The first state shows at once, then at most one per
// interval; a state that came too soon is pending until the interval has passed, and then the
// latest one shows. No display here: the box holds the timer that asks again when DueIn says.

#include <chrono>
#include <functional>

class TProgressPace {
public:
    using TClock = std::chrono::steady_clock;
    using TNow = std::function<TClock::time_point()>;

    // Ten redraws a second at most.
    static constexpr std::chrono::milliseconds DefaultInterval{100};

    explicit TProgressPace(TNow now = &TClock::now, std::chrono::milliseconds interval = DefaultInterval);

    // A new state came. True: draw it now (counted as drawn). False: it is pending; ask Due once
    // DueIn has passed.
    [[nodiscard]] bool Offer();
    // True when a pending state is to be drawn now (counted as drawn).
    [[nodiscard]] bool Due();
    // The state was drawn outside the pace, as when its box is shown: nothing is pending.
    void Drawn();
    // Nothing pending any more (the box was hidden); the interval since the last drawing still holds.
    void Drop() { pending_ = false; }

    bool Pending() const { return pending_; }
    // How long until a pending state may be drawn; zero when it may be now.
    std::chrono::milliseconds DueIn() const;

private:
    bool MayDraw() const;

    TNow now_;
    std::chrono::milliseconds interval_;
    bool drawnOnce_ = false;
    TClock::time_point lastDrawn_{};
    bool pending_ = false;
};
