#pragma once
// Keeps a dataset's controls from following its cursor for a scope; they catch up at its end,
// also when the scope ends by an exception.

#include "platform/data/DBClient.h"

class TControlsDisabled {
public:
    explicit TControlsDisabled(TClientDataSet& ds) : ds_(ds) { ds_.DisableControls(); }
    ~TControlsDisabled() { ds_.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TClientDataSet& ds_;
};
