// Each export window as it stands on screen: a screenshot of it goes into the screenshots folder
// beside the test program, and every visible control lies inside its parent, shows its whole
// caption and keeps its caption clear of the others.

#include "tests/workbench/ui/WindowTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::filesystem::path ShotFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
}

// A control by its names from the form down; unnamed levels are left out.
std::string PathOf(const QWidget* w, const QWidget* form) {
    std::string name;
    for (const QWidget* p = w; p && p != form; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = p->objectName().toStdString() + (name.empty() ? "" : "/" + name);
    return name;
}

// The controls the window itself made: named ones, not the inner parts of Qt's own widgets.
std::vector<QWidget*> OwnControls(QWidget* form) {
    std::vector<QWidget*> controls;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && w->isVisibleTo(form))
            controls.push_back(w);
    return controls;
}

QString CaptionOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w); l && !l->pixmap().isNull())
        return {};
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return {};
}

// The room a caption takes: a label's or a check box's own size hint (text, indicator, margins); a
// button's text alone, as a button's hint asks for padding beyond what shows the text.
QSize CaptionSize(const QWidget* w) {
    if (qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->sizeHint();
    QString text = CaptionOf(w);
    text.remove('&');
    return {w->fontMetrics().horizontalAdvance(text), w->fontMetrics().height()};
}

// The faults of the window's layout, one line each; empty when it is sound.
std::vector<std::string> LayoutFaults(QWidget* form) {
    std::vector<std::string> faults;
    std::vector<QWidget*> captions;
    for (QWidget* w : OwnControls(form)) {
        const std::string name = PathOf(w, form);
        if (QWidget* parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            faults.push_back(name + " lies outside its parent");
        if (CaptionOf(w).isEmpty())
            continue;
        captions.push_back(w);
        const QSize wanted = CaptionSize(w);
        if (wanted.width() > w->width() || wanted.height() > w->height())
            faults.push_back(name + " clips its caption \"" + CaptionOf(w).toStdString() + "\": needs " +
                             std::to_string(wanted.width()) + "x" + std::to_string(wanted.height()) +
                             ", has " + std::to_string(w->width()) + "x" + std::to_string(w->height()));
    }
    for (size_t i = 0; i < captions.size(); ++i)
        for (size_t j = i + 1; j < captions.size(); ++j) {
            const QRect a(captions[i]->mapTo(form, QPoint(0, 0)), captions[i]->size());
            const QRect b(captions[j]->mapTo(form, QPoint(0, 0)), captions[j]->size());
            if (a.intersects(b))
                faults.push_back(PathOf(captions[i], form) + " overlaps " + PathOf(captions[j], form));
        }
    return faults;
}

class ExportLayout : public TAllWindowsFixture {
protected:
    // Opens the window, saves its picture under name and checks its layout.
    void Check(void (TfmMain::*command)(), const std::string& name) {
        SCOPED_TRACE(name);
        TForm* fm = OpenBy<TForm>(command);
        ASSERT_NE(fm, nullptr);
        fm->BringToFront();
        QCoreApplication::processEvents();
        QWidget* frame = fm->SubWindow() ? static_cast<QWidget*>(fm->SubWindow()) : fm;
        std::filesystem::create_directories(ShotFolder());
        const std::filesystem::path shot = ShotFolder() / (name + ".png");
        ASSERT_TRUE(frame->grab().save(QString::fromStdString(shot.string()))) << shot;
        EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
        EXPECT_EQ(LayoutFaults(fm), std::vector<std::string>{});
        fm->Close();
        QCoreApplication::processEvents();
    }
};

TEST_F(ExportLayout, EveryWindowFitsItsControls) {
    WriteStore();
    struct TCase {
        void (TfmMain::*command)();
        const char* name;
    } cases[] = {
        {&TfmMain::actARDocExecute, "documents-AR"},
        {&TfmMain::actAPDocExecute, "documents-AP"},
        {&TfmMain::actSLExecute, "documents-SL"},
        {&TfmMain::actPHExecute, "documents-PH"},
        {&TfmMain::actGLExecute, "gl"},
        {&TfmMain::actSTBOMExecute, "stock-bom"},
        {&TfmMain::dxbb_STItemClick, "stock-items"},
        {&TfmMain::actSTMaintainExecute, "master-files-ST"},
        {&TfmMain::actSTDocExecute, "master-files-STDoc"},
        {&TfmMain::actMaintainExecute, "master-files-Tools"},
        {&TfmMain::actARMaintainExecute, "masters-customers"},
        {&TfmMain::actAPMaintainExecute, "masters-suppliers"},
        {&TfmMain::actFastExportExecute, "fast-export"},
    };
    for (const auto& c : cases)
        Check(c.command, c.name);
}

TEST_F(ExportLayout, DocumentsWindowOverADamagedOptionsStore) {
    // The creation steps after the store's read are skipped; one company frame still shows.
    WriteStore("not a data packet");
    Check(&TfmMain::actARDocExecute, "documents-AR-damaged-store");
    Check(&TfmMain::actPHExecute, "documents-PH-damaged-store");
    // Each window tells of the store when it reads it and again when it cannot write it back.
    EXPECT_EQ(script_->Shown().size(), 4u);
}

} // namespace
