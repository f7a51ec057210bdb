#pragma once
// Marking grid rows through the checked flag: the one-character string field "CHECKED" holding "T"
// or "F". Kept apart from the display-free helpers because it works on a grid view.

#include "platform/data/DB.h"

#include <string>

class TGridTableView;

// Sets "CHECKED" to value on the rows selected in view, in selection order, and returns the dataset
// to the record it was on, which is set too when it is the view's focused row. An error of the
// dataset passes on after the pending change is dropped and the cursor is back.
void SetCheckedOnSelection(const std::string& value, TDataSource& dataSource, TGridTableView& view);

// Sets "CHECKED" to value on every record, with the dataset's controls disabled; nothing happens
// when the dataset is not open. Errors pass on as above.
void SetCheckedOnAll(const std::string& value, TDataSource& dataSource);
