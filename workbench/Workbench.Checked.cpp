#include "workbench/Workbench.Checked.h"

#include "platform/data/DBClient.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"

#include <exception>

namespace {

void MarkCurrent(TClientDataSet& ds, const std::string& value) {
    ds.Edit();
    ds.FieldByName("CHECKED")->SetAsString(value);
    ds.Post();
}

// Drops a change that failed, then goes back to the remembered record.
void Restore(TClientDataSet& ds, int recNo) {
    if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
        ds.Cancel();
    if (ds.Active() && recNo > 0)
        ds.SetRecNo(recNo);
}

} // namespace

void SetCheckedOnSelection(const std::string& value, TDataSource& dataSource, TGridTableView& view) {
    TClientDataSet* ds = dataSource.DataSet();
    if (!ds || !ds->Active())
        return;
    view.BeginUpdate();
    int recNo = ds->RecNo();
    Screen().SetCursor(crHourGlass);
    std::exception_ptr failure;
    try {
        for (int row : view.SelectedRows()) {
            view.SetFocusedRow(row);
            MarkCurrent(*ds, value);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Also after a failure: back to the record the user was on, which counts as highlighted when
    // it is the grid's focused row, selected or not. The first error is the one passed on.
    try {
        Restore(*ds, recNo);
        if (recNo > 0 && view.FocusedRow() + 1 == recNo)
            MarkCurrent(*ds, value);
    } catch (...) {
        Restore(*ds, recNo);
        if (!failure)
            failure = std::current_exception();
    }
    view.EndUpdate();
    Screen().SetCursor(crDefault);
    if (failure)
        std::rethrow_exception(failure);
}

void SetCheckedOnAll(const std::string& value, TDataSource& dataSource) {
    TClientDataSet* ds = dataSource.DataSet();
    if (!ds || !ds->Active())
        return;
    ds->DisableControls();
    int recNo = ds->RecNo();
    Screen().SetCursor(crHourGlass);
    try {
        ds->First();
        while (!ds->Eof()) {
            MarkCurrent(*ds, value);
            ds->Next();
        }
    } catch (...) {
        Restore(*ds, recNo);
        ds->EnableControls();
        Screen().SetCursor(crDefault);
        throw;
    }
    Restore(*ds, recNo);
    ds->EnableControls();
    Screen().SetCursor(crDefault);
}
