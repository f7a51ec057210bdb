/*
 * Base of every export window. FormCreate reads the caption, module code and working date from the
 * main window, gives the working date to every date frame, adds the window to the main window's
 * window list and creates the host automation object. The exporting_ flag, set only while
 * RunExport runs, refuses both closing and a second export. The progress boxes are created once
 * per program and recreated after they are deleted. Maximise commands are turned into sizing to
 * the MDI client area.
 */
#include "workbench/windows/fmExportBaseUnit.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Scope.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Dialogs.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/export/fmProgressBarStatusUnit.h"
#include "workbench/export/fmProgressBarUnit.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmMainUnit.h"

#include "platform/ui/Application.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// QPointer becomes null when its box is deleted, so the next call creates a new one.
QPointer<TfmProgressBar> gProgressBar;
QPointer<TfrmProgress> gZipProgress;

TComponent* BoxOwner() {
    return fmMain();
}

} // namespace

TfmProgressBar& SharedProgressBar() {
    if (!gProgressBar)
        gProgressBar = NewComponent<TfmProgressBar>(BoxOwner());
    return *gProgressBar;
}

TfrmProgress& SharedZipProgress() {
    if (!gZipProgress)
        gZipProgress = NewComponent<TfrmProgress>(BoxOwner());
    return *gZipProgress;
}

TfmExportBase::TfmExportBase(TComponent* owner) : TForm(owner, TFormStyle::fsMDIChild) {
    // Closing is refused while this window's export runs.
    OnCloseQuery = [this] { return !exporting_; };
    // A window that closes is freed.
    OnClose = [](TCloseAction& action) { action = TCloseAction::caFree; };
}

TfmExportBase::~TfmExportBase() {
    RemoveFromWindowList();
}

void TfmExportBase::FormCreate() {
    try {
        // Runs before the main-window check, so the lookups are set up even when the steps below
        // fail.
        DoSetupLookups();
        TfmMain* main = fmMain();
        // Without a main window, the caption, module code, working date, window-list entry and
        // host object are all skipped.
        if (!main)
            throw Exception("The main window is not there.");
        SetCaption(main->ChildCaption());
        // Windows that take no module code keep it empty.
        if (DoUsesModuleCode())
            moduleCode_ = main->ModuleCode();
        workingDate_ = main->WorkingDate();
        // The frames have no meta-object of their own: found by their C++ type.
        for (QWidget* child : findChildren<QWidget*>())
            if (auto* dates = dynamic_cast<TfrDateSelector*>(child))
                dates->SetWorkingDate(workingDate_);
        if (main->dxBarListWindows) {
            main->dxBarListWindows->Items().AddObject(Caption(), this);
            // listed_ is set only after the entry is added, so removal touches the list only for a
            // window that was listed.
            listed_ = true;
        }
        // Created last: a failure here leaves the earlier steps done, including the window-list
        // entry.
        bizApp_ = CreateOleObject("Quorvel.BizApp");
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmExportBase::RemoveFromWindowList() noexcept {
    if (!listed_)
        return;
    // Cleared first, so a second call does nothing.
    listed_ = false;
    try {
        if (TfmMain* main = fmMain(); main && main->dxBarListWindows) {
            TStringList& items = main->dxBarListWindows->Items();
            // The list is searched again after each delete, because indices shift, until no entry
            // points to this window.
            for (int i = items.IndexOfObject(this); i >= 0; i = items.IndexOfObject(this))
                items.Delete(i);
        }
    } catch (...) {
        // Nothing to tell at destruction; the entry cannot outlive the list anyway.
    }
}

std::optional<TExportResult>
TfmExportBase::RunExport(const std::function<std::unique_ptr<TExportRun>()>& prepare,
                         const std::string& initialDir) {
    if (RefuseWhileExporting())
        return std::nullopt;
    exporting_ = true;
    // The flag is reset on every exit from the export, including an exception.
    TScopeExit reset([this] { exporting_ = false; });
    TfmMain* main = fmMain();
    return RunExportRoad(prepare, MakeExportFeedback(SharedProgressBar(), SharedZipProgress()),
                         main ? main->ProfileLine() : std::string(), initialDir, bizApp_);
}

bool TfmExportBase::RefuseWhileExporting() {
    if (!exporting_)
        return false;
    // Pressed again while this window's own export lets messages through: told as any other
    // window's Export is, without waiting for the OK.
    ModalService().ShowNotice(TMsgDlgType::mtInformation, SExportRunning);
    return true;
}

void TfmExportBase::WndProc(const TMsg& msg) {
    if (!MaximiseToClientArea(msg))
        TForm::WndProc(msg);
}

bool TfmExportBase::MaximiseToClientArea(const TMsg& msg) {
    // The low four bits of wParam are reserved by the system, so they are masked before comparing.
    // Every other message goes to TForm::WndProc.
    if (msg.Message != WM_SYSCOMMAND || (msg.WParam & 0xFFF0) != SC_MAXIMIZE)
        return false;
    TfmMain* main = fmMain();
    // Without a main window or an MDI area, the maximise is swallowed.
    if (!main || !main->MDIArea())
        return true;
    QRect area = main->MDIArea()->viewport()->rect();
    QWidget* frame = SubWindow() ? static_cast<QWidget*>(SubWindow()) : static_cast<QWidget*>(this);
    // Once the bounds match, no further message is posted.
    if (frame->geometry() == area)
        return true;
    frame->setGeometry(area);
    // Starting from 0, the counter goes 1, 2, 3, 4 with a post each time, and the return to 0
    // stops the chain.
    maximiseCounter_ = (maximiseCounter_ + 1) % 5;
    if (maximiseCounter_ != 0)
        TApplication::PostMessage(this, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    return true;
}

std::string TfmExportBase::SelectionTextOf(TfrRecordSelector& frame, const std::string& edition) {
    std::string text;
    // The V5 edition takes the frame's selected key lines; every other edition takes a selection
    // packet.
    if (edition == EditionV5)
        frame.GetSelectedKeys(text);
    else
        frame.GetSelectionPacket(text);
    return text;
}

void TfmExportBase::BindSelector(TfrRecordSelector& frame, TGridTableView* view,
                                 const std::string& keyField) {
    frame.SetKeyFieldName(keyField);
    frame.SetLookupView(view);
    // Without a lookup module, the frame gets its view and key field but no dataset.
    if (dmSQL)
        frame.SetLookupDataSet(dmSQL->FindDataSet(frame.LookupName()));
}

void TfmExportBase::SetDesignColor(uint32_t bgr) {
    SetColor(DesignColorToRgb(bgr));
}

TfrRecordSelector* TfmExportBase::PlaceSelector(TfrRecordSelector* frame, const char* name,
                                                const char* caption, int x, int y, int width, int height) {
    frame->setObjectName(name);
    frame->edSelect()->setText(caption);
    frame->setGeometry(x, y, width, height);
    return frame;
}
