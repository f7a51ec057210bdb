#pragma once
// Dropping the user's input while the program makes the user wait.

// While one lives, what the user clicks, types or turns the wheel on is dropped before any hook or
// window sees it, so that nothing given during a wait runs once the wait is over; paint and timers
// go on. A modal dialog shown meanwhile still takes its input.
class TUserInputDrop {
public:
    TUserInputDrop();
    ~TUserInputDrop();
    TUserInputDrop(const TUserInputDrop&) = delete;
    TUserInputDrop& operator=(const TUserInputDrop&) = delete;
};
