#pragma once
// The ground every whole-export test stands on: a demo company with the host over it, the
// framework started, the application object, and an archive path in the test's own folder.

#include "framework/FWCommon.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/ArchiveReader.h"
#include "workbench/Export.Pipeline.h"
#include "workbench/fmARAPSLPHState.h"

#include <filesystem>
#include <string>
#include <vector>

class TExportFixture : public THostFixture {
protected:
    explicit TExportFixture(std::string archiveName = "out.zip") : archiveName_(std::move(archiveName)) {}

    void SetUp() override {
        THostFixture::SetUp();
        InitializeFWCommon();
        app_ = App();
        archive_ = dir_ + "/" + archiveName_;
    }
    void TearDown() override {
        FinalizeFWCommon();
        THostFixture::TearDown();
    }

    // The listing a report gives once a window's parameters are applied to it.
    std::string ReportListing(const std::string& reportName, const std::vector<TReportParam>& params) {
        TAutoObject report = app_.Get("RptObjects").Call("Find", {reportName});
        ApplyReportParams(report, params);
        report.Call("CalculateReport");
        return report.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString();
    }

    TAutoObject app_;
    std::string archive_;

private:
    std::string archiveName_;
};

// Presses the zip box's Cancel as soon as the archive is being written.
inline void CancelWhileZipping(TExportFeedback& feedback) {
    feedback.ZipProgress = [](double, TZipProgressPhase phase, bool& cancel) {
        if (phase == TZipProgressPhase::Process)
            cancel = true;
    };
}

// The files a failed export kept in its folder for the user.
inline int KeptFiles(const std::string& folder) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files += e.is_regular_file();
    return files;
}
