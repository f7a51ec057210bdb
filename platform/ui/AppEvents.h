#pragma once
// Application-events components: every one that exists hears each queued message before it is
// dispatched (and may swallow it), each hint change and each idle moment. Components are called
// from the most recently created to the oldest, whatever an earlier one decided.

#include "platform/ui/Messages.h"

#include <functional>

class TApplicationEvents {
public:
    TApplicationEvents();
    ~TApplicationEvents();
    TApplicationEvents(const TApplicationEvents&) = delete;
    TApplicationEvents& operator=(const TApplicationEvents&) = delete;

    std::function<void(TMsg& msg, bool& handled)> OnMessage;
    std::function<void()> OnHint;
    std::function<void()> OnIdle;

    // Delivery, called by the application object (and by tests that have no event loop).
    static bool DispatchMessage(TMsg& msg);
    static void DispatchHint();
    static void DispatchIdle();
};
