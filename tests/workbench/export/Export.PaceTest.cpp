// The progress pace on a clock the test moves by hand.

#include "workbench/export/Export.Pace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;

class ProgressPaceTest : public ::testing::Test {
protected:
    // Far from the clock's zero, so that no rule can lean on an untouched time point.
    TProgressPace::TClock::time_point now_ = TProgressPace::TClock::time_point() + 1000h;
    TProgressPace pace_{[this] { return now_; }};
};

// A burst of states as fast as a loop gives them, then the timer falling due: the first state is
// drawn at once, then at most one per 100 ms, and the one drawn when the timer falls due is the
// latest; nothing stays pending once it has been drawn.
TEST_F(ProgressPaceTest, FirstAtOnceThenOnePerIntervalAndTheLatestWhenDue) {
    struct {
        std::chrono::microseconds after; // since the step before
        bool offer;                      // a new state, else the timer asking
        bool draws;
        bool pendingAfter;
    } steps[] = {
        {0us, true, true, false},      // the first state shows at once
        {1us, true, false, true},      // too soon
        {50ms, true, false, true},     // still too soon: the latest replaces it
        {49998us, false, false, true}, // the timer a moment early: not yet
        {1us, false, true, false},     // 100 ms after the first: the pending one shows
        {0us, false, false, false},    // nothing pending: the timer draws nothing
        {99ms, true, false, true},     // 99 ms after the last drawing
        {1ms, true, true, false},      // a state just as the interval ends goes at once
        {10s, true, true, false},      // after a pause at once again
        {0us, true, false, true},
        {10s, false, true, false}, // a timer long late still draws the pending one
    };
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        now_ += s.after;
        EXPECT_EQ(s.offer ? pace_.Offer() : pace_.Due(), s.draws);
        EXPECT_EQ(pace_.Pending(), s.pendingAfter);
    }
}

// However many states come, the drawings are bounded by the clock: a state every millisecond for
// two seconds, with the timer asking when DueIn says, draws 1 + 20, and the last state is drawn.
TEST_F(ProgressPaceTest, ManyStatesDrawnAtTenASecondAndTheLastNotLost) {
    int drawn = 0;
    int drawnState = -1;
    int state = 0;
    std::optional<TProgressPace::TClock::time_point> timerAt;
    const auto end = now_ + 2s;
    auto timer = [&] {
        if (timerAt && now_ >= *timerAt) {
            timerAt.reset();
            if (pace_.Due()) {
                ++drawn;
                drawnState = state;
            } else if (pace_.Pending()) {
                timerAt = now_ + pace_.DueIn();
            }
        }
    };
    for (; now_ < end; now_ += 1ms) {
        timer();
        ++state;
        if (pace_.Offer()) {
            ++drawn;
            drawnState = state;
        } else if (!timerAt) {
            EXPECT_GT(pace_.DueIn(), 0ms);
            EXPECT_LE(pace_.DueIn(), 100ms);
            timerAt = now_ + pace_.DueIn();
        }
    }
    // The loop has ended; the box stays up and its timer falls due.
    ASSERT_TRUE(timerAt);
    now_ = *timerAt;
    timer();
    EXPECT_EQ(drawn, 21);
    EXPECT_EQ(drawnState, state);
    EXPECT_FALSE(pace_.Pending());
}

// A drawing outside the pace (a box being shown) counts: the next state waits its interval, and
// DueIn tells how long, rounded up so that a timer never comes a moment early.
TEST_F(ProgressPaceTest, ADrawingOutsideThePaceCountsAndDueInRoundsUp) {
    EXPECT_EQ(pace_.DueIn(), 0ms);
    pace_.Drawn();
    now_ += 30500us;
    EXPECT_FALSE(pace_.Offer());
    EXPECT_EQ(pace_.DueIn(), 70ms);
    now_ += 69ms;
    EXPECT_EQ(pace_.DueIn(), 1ms); // half a millisecond left
    EXPECT_FALSE(pace_.Due());
    now_ += 500us;
    EXPECT_EQ(pace_.DueIn(), 0ms);
    pace_.Drop(); // the box was hidden: nothing is drawn for it
    EXPECT_FALSE(pace_.Due());
    EXPECT_TRUE(pace_.Offer());
}

} // namespace
